// Continue reading, timed from outside as the user waits for it: the real reader on a display of its
// own (Xvfb and openbox), its menu's continue-reading button clicked through XTest, the screen grabbed
// until the reading view shows the chapter last read at the place it was left (the view's pixels
// without its scroll bar, as an untimed opening shows them: its first frame with the text, and the page
// settled). From the click to the browser shown, to the text at its place and to the page settled, over
// the runs: median, least and most, in milliseconds. Two libraries: the sample disc (its longest
// chapter, left near its middle) and the sample disc with one chapter of 1 MiB of its text (the same).
//
//   continue_reading_bench [--runs N] [--reader BIN] [--disc CAB] [--keep DIR]
//       --keep: the pictures of a run that did not reach its place (and the reader's log) go there

#include "reader/helpers/text.h"
#include "reader/library/catalogue.h"
#include "reader/library/reading_places.h"
#include "reader/library/test_support.h"
#include "reader/platform/files.h"
#include "reader/platform/paths.h"
#include "tests/scratch_folder.h"
#include "tests/window_manager_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace tavorin;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The application window lies centred on the 1280 x 1024 screen; the reading view's text (without its
// scroll bar on the right, which shows how much of the page is in) and the menu's continue-reading
// button in its coordinates.
constexpr int kAppX = (1280 - 1024) / 2, kAppY = (1024 - 768) / 2;
constexpr int kViewX = kAppX + 12, kViewY = kAppY + 110, kViewW = 720 - 20, kViewH = 600;
constexpr int kContinueX = kAppX + 700, kContinueY = kAppY + 697;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}
void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The view's pixels, row after row.
std::vector<char> grab(Display* d) {
    XImage* img = XGetImage(d, DefaultRootWindow(d), kViewX, kViewY, kViewW, kViewH, AllPlanes, ZPixmap);
    if (!img) return {};
    std::vector<char> out(size_t(img->bytes_per_line) * size_t(img->height));
    std::memcpy(out.data(), img->data, out.size());
    XDestroyImage(img);
    return out;
}

// The view's pixels as a picture file (PPM), for a look at a run that did not reach its place.
void save(const std::vector<char>& pixels, const fs::path& file) {
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << kViewW << " " << kViewH << "\n255\n";
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        out << pixels[i + 2] << pixels[i + 1] << pixels[i];
}

// The browser's tree is white where the menu shows one of its buttons.
bool browserShown(Display* d) {
    XImage* img = XGetImage(d, DefaultRootWindow(d), kAppX + 780, kAppY + 700, 1, 1, AllPlanes, ZPixmap);
    if (!img) return false;
    const unsigned long p = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return (p & 0xFFFFFF) == 0xFFFFFF;
}

void move(Display* d, int x, int y) {
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    XSync(d, False);
}
// The menu's movie takes a click whose button is held a moment, as a hand holds it.
void click(Display* d) {
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XSync(d, False);
    sleepMs(20);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
}
void wheelDown(Display* d) {
    XTestFakeButtonEvent(d, 5, True, CurrentTime);
    XTestFakeButtonEvent(d, 5, False, CurrentTime);
    XSync(d, False);
    sleepMs(100);
}

// The browser closed with Escape (its tree has the keys; in the menu Escape would end the reader).
void closeBrowser(Display* d) {
    if (browserShown(d)) {
        const KeyCode code = XKeysymToKeycode(d, XK_Escape);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XSync(d, False);
    }
    for (int k = 0; k < 100 && browserShown(d); ++k)
        sleepMs(50);
    sleepMs(1000);
}

// The reader started in its installation folder, with the state folder given; stopped when it goes.
class Reader {
public:
    Reader(const fs::path& program, const fs::path& install, const fs::path& config, const fs::path& log)
        : log_(log) {
        std::fflush(stdout); // the child's streams must not write the parent's buffer again
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(install.c_str()) != 0) _exit(127);
            setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            setenv("TAVORIN_NO_SPLASH", "1", 1);
            setenv("TAVORIN_REPORT_READY", "1", 1);
            // Without a session bus D-Bus would start a launcher; the reader needs none.
            setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
            if (!freopen(log.c_str(), "w", stderr) || !freopen("/dev/null", "w", stdout)) _exit(127);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Reader() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    // Waits for the menu's first frame (and a little more: the movie takes clicks a moment later).
    bool ready() const {
        for (int i = 0; i < 600; ++i) {
            std::ifstream in(log_);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (text.find("tavorin: menu ready") != std::string::npos) {
                sleepMs(2000);
                return true;
            }
            sleepMs(50);
        }
        return false;
    }

private:
    fs::path log_;
    pid_t pid_ = -1;
};

// Whether the view shows text: one pixel in three hundred is dark (the blank page before has none).
bool inked(const std::vector<char>& v) {
    size_t dark = 0;
    for (size_t i = 0; i + 3 < v.size(); i += 4)
        dark += (unsigned char)v[i] < 128 && (unsigned char)v[i + 1] < 128 && (unsigned char)v[i + 2] < 128;
    return dark * 300 > v.size() / 4;
}

// Whether two views are the same: at most one pixel in a hundred differs (the caret-free page draws
// the same pixels each time; the marks of the line above may reach into the top row).
bool same(const std::vector<char>& a, const std::vector<char>& b) {
    if (a.size() != b.size() || a.empty()) return false;
    const size_t limit = a.size() / 4 / 100;
    size_t differ = 0;
    for (size_t i = 0; i + 3 < a.size() && differ <= limit; i += 4)
        differ += std::memcmp(&a[i], &b[i], 3) != 0;
    return differ <= limit;
}

// What the view shows of the chapter at its place: its first frame with the text (the text from the
// place on, laid out before the text above it) and the page as it settles (all of it laid out; the
// engine may draw a line or two a pixel apart, where it shapes the long paragraph in other runs).
struct AtPlace {
    std::vector<char> first, settled;
};

// Grabs until the view has not changed for two seconds, noting its first frame with text once the
// browser is shown (and no longer the menu's pixels, the frame before the click).
AtPlace watch(Display* d, const std::vector<char>& before) {
    AtPlace out;
    const auto text = [&](const std::vector<char>& v) {
        return browserShown(d) && inked(v) && !same(v, before);
    };
    std::vector<char> last = grab(d);
    if (text(last)) out.first = last;
    const auto start = Clock::now();
    auto unchanged = Clock::now();
    while (msSince(start) < 30000) {
        std::vector<char> now = grab(d);
        if (now != last) {
            if (out.first.empty() && text(now)) out.first = now;
            last = std::move(now);
            unchanged = Clock::now();
        } else if (msSince(unchanged) >= 2000) {
            break;
        }
        sleepMs(2);
    }
    out.settled = last;
    if (out.first.empty()) out.first = last;
    return out;
}

struct Run {
    double shown = 0, atPlace = 0, settled = 0;
};

// One continue reading: the click on the menu's button, then grabs until the view shows its text at
// its place and until it has settled (without references: until the browser is shown). The movie may
// let a click go by: after three seconds without the browser it is clicked again.
std::optional<Run> continueReading(Display* d, const AtPlace* place, const fs::path& keep,
                                   std::vector<char>* before = nullptr) {
    std::vector<char> now;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The movie's buttons take a click once the pointer has moved over them.
        move(d, kContinueX - 10, kContinueY - 7);
        sleepMs(150);
        move(d, kContinueX, kContinueY);
        sleepMs(150);
        const std::vector<char> menu = grab(d);
        if (before) *before = menu;
        const auto t0 = Clock::now();
        click(d);
        move(d, 5, 5); // out of the view's pixels
        Run r;
        while (msSince(t0) < 10000) {
            now = grab(d);
            const double t = msSince(t0);
            if (!r.shown && browserShown(d)) r.shown = t;
            if (!place) {
                if (r.shown) return r;
            } else {
                const bool settled = same(now, place->settled);
                if (!r.atPlace && r.shown && !same(now, menu) && (settled || same(now, place->first)))
                    r.atPlace = t;
                if (settled) {
                    r.settled = t;
                    return r;
                }
            }
            if (!r.shown && t > 3000) break;
        }
        if (r.shown) break; // shown, but never at its place
    }
    if (!keep.empty()) {
        if (place) save(place->first, keep / "first.ppm");
        if (place) save(place->settled, keep / "settled.ppm");
        save(now, keep / "last.ppm");
    }
    return std::nullopt;
}

struct Case {
    std::string name;
    fs::path install, config;
    uint32_t recno = 0;
    int64_t textLength = 0;
};

// The text of every chapter of the library, joined, to at least n bytes.
std::string libraryText(Catalogue& cat, size_t n) {
    std::string text;
    const ChapterTable& ch = cat.chapters();
    while (text.size() < n)
        for (uint32_t r : ch.physicalOrder()) {
            text += std::string(ch.table().memo(r, ch.dscField())) + "\r";
            if (text.size() >= n) break;
        }
    return text;
}

// A copy of the disc installed, with the chapter's place left in its middle and the chapter as the
// one last read.
Case prepare(const fs::path& disc, const fs::path& root, const std::string& name, bool oneMiB) {
    Case c{name, root / name / "install", root / name / "config"};
    fs::create_directories(c.install);
    fs::copy(disc, c.install, fs::copy_options::recursive);
    PathResolver paths(c.install);
    std::string code;
    {
        Catalogue cat = Catalogue::open(paths);
        ChapterTable& ch = cat.chapters();
        if (oneMiB) {
            BookTable& books = cat.books();
            books.goTop();
            code = std::string(rtrim(books.codebook()));
            const std::string text = libraryText(cat, 1u << 20);
            const std::string bookName(books.name()), chapterName = test::cp("يک مگابايت");
            schema::Widths widths = test::kTestWidths;
            widths.bookName = widths.chapterName = 120;
            const fs::path data = c.install / "data";
            fs::remove_all(data);
            test::writeCatalogue(c.install,
                                 {{code, bookName, "", "", std::to_string(books.lan()), "1", "1", "1"}},
                                 {{code, chapterName, text, ""}}, widths);
            c.recno = 1;
            c.textLength = htmlTextLength(text);
        } else {
            // The longest chapter.
            for (uint32_t r : ch.physicalOrder()) {
                const int64_t n = htmlTextLength(ch.table().memo(r, ch.dscField()));
                if (n > c.textLength)
                    c.textLength = n, c.recno = r, code = std::string(rtrim(ch.codebookOf(r)));
            }
        }
    }
    ReadingPositions p;
    p.remember(placeKey(code, c.recno), c.textLength / 2);
    p.save(c.config / "tavorin");
    writeWholeFile(c.install / "lastbook.rec", std::to_string(c.recno));
    return c;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    int runs = 7;
    fs::path build = TAVORIN_BUILD_DIR;
    fs::path reader = build / "bin" / "Tavorin", disc = build / "disc" / "CAB", keep;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--reader" && i + 1 < argc)
            reader = argv[++i];
        else if (a == "--disc" && i + 1 < argc)
            disc = argv[++i];
        else if (a == "--keep" && i + 1 < argc)
            keep = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--reader BIN] [--disc CAB] [--keep DIR]\n", argv[0]);
            return 2;
        }
    }
    if (!fs::exists(reader) || !fs::exists(disc / "data")) {
        std::fprintf(stderr, "no %s or %s: build first\n", reader.c_str(), disc.c_str());
        return 1;
    }
    test::ScratchFolder scratch("tavorin-continue-bench-");
    test::WindowManagerDisplay display;
    if (!display.failure().empty()) {
        std::fprintf(stderr, "%s\n", display.failure().c_str());
        return 1;
    }
    Display* d = XOpenDisplay(display.display().c_str());
    if (!d) return 1;

    std::printf("continue reading: from the click to the browser shown, to the chapter's text at its place "
                "and to the page settled there; %d runs, median (least-most), ms\n",
                runs);
    std::printf("%-16s %9s %18s %22s %20s\n", "library", "text", "browser shown", "text at its place",
                "page settled");
    int failed = 0;
    for (const bool oneMiB : {false, true}) {
        const Case c = prepare(disc, scratch.path(), oneMiB ? "1 MiB chapter" : "sample disc", oneMiB);
        Reader r(reader, c.install, c.config, scratch.path() / (c.name + ".log"));
        if (!r.ready()) {
            std::fprintf(stderr, "%s: the menu never became ready\n", c.name.c_str());
            return 1;
        }
        // Two openings, untimed: in the first the user scrolls a little further (the place left is the
        // start of the line then on top, as when reading), the second gives the view's pixels at it.
        if (!continueReading(d, nullptr, keep)) {
            std::fprintf(stderr, "%s: the browser did not open\n", c.name.c_str());
            return 1;
        }
        std::vector<char> menu;
        watch(d, menu);
        move(d, kViewX + kViewW / 2, kViewY + kViewH / 2);
        for (int k = 0; k < 3; ++k)
            wheelDown(d);
        move(d, 5, 5);
        watch(d, menu);
        closeBrowser(d);
        if (!continueReading(d, nullptr, keep, &menu)) return 1;
        const AtPlace place = watch(d, menu);
        std::vector<double> shown, atPlace, settled;
        for (int i = 0; i < runs; ++i) {
            closeBrowser(d);
            const std::optional<Run> run = continueReading(d, &place, keep);
            if (!run) {
                ++failed;
                continue;
            }
            shown.push_back(run->shown);
            atPlace.push_back(run->atPlace);
            settled.push_back(run->settled);
            sleepMs(500);
        }
        if (!keep.empty())
            fs::copy_file(scratch.path() / (c.name + ".log"), keep / (c.name + ".log"),
                          fs::copy_options::overwrite_existing);
        if (atPlace.empty()) {
            std::printf("%-34s %10lld   no run reached the place\n", c.name.c_str(), (long long)c.textLength);
            continue;
        }
        const auto column = [](const std::vector<double>& v) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.0f (%.0f-%.0f)", median(v),
                          *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
            return std::string(buf);
        };
        std::printf("%-16s %9lld %18s %22s %20s\n", c.name.c_str(), (long long)c.textLength,
                    column(shown).c_str(), column(atPlace).c_str(), column(settled).c_str());
    }
    if (failed) std::printf("%d runs did not reach the place within 10 s\n", failed);
    std::printf("goal: the text at its place within 150 ms\n");
    XCloseDisplay(d);
    return 0;
}
