// Memory of the reader as a user runs it, and the waits a user sees, measured from outside.
//
//   memory_bench [--runs N] [--reader BIN] [--disc CAB] [--scratch DIR] [--settle MS] [--shots DIR]
//                [--starts-only] [--keep]
//
// Starts the reader (without the splash's wait) on a copy of the sample disc on an Xvfb display of its
// own with openbox, and drives it with xdotool as a user does: the menu, the library, a chapter
// (سورة البقرة), a full-text search, back to the menu. A second start runs on a catalogue of one book
// whose second chapter holds 1 MiB of text, and opens that chapter. In each state, once the screen has
// been still for the settling time, it reports the union of the resident physical pages of the
// reader's whole process tree (each page once, from /proc/PID/pagemap: needs root), the PSS of the tree
// and of each process, and the CPU the tree used over two seconds at rest after it. Times are from the click
// (xdotool's own start included) to the pixels on the screen, from repeated screen grabs. Medians over N runs
// (default 3); the processes are those of the median run. When kiwix-desktop is on the PATH it is measured at
// its start page in the same way.

#include "bench/bench_support.h"
#include "reader/helpers/window_test_support.h"
#include "reader/library/test_support.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tavorin::bench::Clock;
using tavorin::bench::msSince;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
// The application window's top left corner on the test display (1280x1024, the window centred).
constexpr int kAppX = 128, kAppY = 128;

// ---- memory of a process tree

struct ProcessFigures {
    pid_t pid = 0;
    std::string kind;
    double rss = 0, pss = 0; // MiB
};

struct TreeFigures {
    double unionMiB = -1; // -1: the page frames are hidden (not root)
    double pss = 0;
    double idleCpu = 0; // % of one core the whole tree used while the screen stood still
    std::vector<ProcessFigures> processes;
};

std::string readText(const fs::path& file) {
    std::ifstream f(file, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<pid_t> processTree(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        const std::string stat = readText(e.path() / "stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        std::string state;
        pid_t parent = 0;
        rest >> state >> parent;
        children.emplace(parent, pid_t(std::stol(name)));
    }
    std::vector<pid_t> out{root};
    for (size_t i = 0; i < out.size(); ++i) {
        auto [a, b] = children.equal_range(out[i]);
        for (auto it = a; it != b; ++it)
            out.push_back(it->second);
    }
    return out;
}

// The engine's helpers rewrite their command line into one line; their kind is its --type.
std::string processKind(pid_t pid) {
    std::string cmd = readText("/proc/" + std::to_string(pid) + "/cmdline");
    std::replace(cmd.begin(), cmd.end(), '\0', ' ');
    auto value = [&](const std::string& key) -> std::string {
        const size_t at = cmd.find(key);
        if (at == std::string::npos) return {};
        const size_t from = at + key.size();
        return cmd.substr(from, cmd.find(' ', from) - from);
    };
    std::string kind = value("--type=");
    if (kind.empty()) return fs::path(cmd.substr(0, cmd.find(' '))).filename().string();
    if (const std::string sub = value("--utility-sub-type="); !sub.empty()) kind += " " + sub;
    return kind;
}

// Resident pages of one process (page frame numbers, flagged with whether the page is of a file) from
// its mappings with resident pages; adds its figures.
void residentPages(pid_t pid, std::vector<uint64_t>& frames, ProcessFigures& figures) {
    const std::string dir = "/proc/" + std::to_string(pid);
    std::ifstream smaps(dir + "/smaps");
    const int pagemap = ::open((dir + "/pagemap").c_str(), O_RDONLY);
    if (pagemap < 0) return;
    std::string line;
    uint64_t from = 0, to = 0;
    std::vector<uint64_t> entries;
    long rssKb = 0, pssKb = 0;
    while (std::getline(smaps, line)) {
        if (line.empty()) continue;
        if (std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
            const bool vsyscall = line.find("[vsyscall]") != std::string::npos;
            from = vsyscall ? 0 : std::stoull(line.substr(0, line.find('-')), nullptr, 16);
            to = vsyscall ? 0 : std::stoull(line.substr(line.find('-') + 1), nullptr, 16);
        } else if (line.rfind("Rss:", 0) == 0) {
            const long kb = std::stol(line.substr(4));
            rssKb += kb;
            if (kb == 0 || to <= from) continue;
            const size_t pages = (to - from) / 4096;
            entries.resize(pages);
            const ssize_t got = ::pread(pagemap, entries.data(), pages * 8, off_t(from / 4096 * 8));
            for (ssize_t i = 0; i < got / 8; ++i) {
                const uint64_t e = entries[size_t(i)];
                if (e >> 63) frames.push_back((e & ((1ull << 55) - 1)) | (((e >> 61) & 1) << 60));
            }
        } else if (line.rfind("Pss:", 0) == 0) {
            pssKb += std::stol(line.substr(4));
        }
    }
    ::close(pagemap);
    figures.rss = double(rssKb) / 1024;
    figures.pss = double(pssKb) / 1024;
}

// CPU time (user and system, in clock ticks) of the whole process tree.
long treeTicks(pid_t root) {
    long ticks = 0;
    for (pid_t pid : processTree(root)) {
        const std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string f;
        for (int i = 3; i <= 13 && fields >> f; ++i) {
        }
        long utime = 0, stime = 0;
        fields >> utime >> stime;
        ticks += utime + stime;
    }
    return ticks;
}

// The tree's CPU use over a window in which nothing is asked of it: a reader at rest should cost the
// machine next to nothing.
double idleCpuPercent(pid_t root, int ms) {
    const long before = treeTicks(root);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return double(treeTicks(root) - before) / double(::sysconf(_SC_CLK_TCK)) / seconds * 100;
}

TreeFigures measureTree(pid_t root) {
    TreeFigures t;
    std::vector<uint64_t> frames;
    for (pid_t pid : processTree(root)) {
        ProcessFigures p{pid, processKind(pid)};
        residentPages(pid, frames, p);
        t.pss += p.pss;
        t.processes.push_back(p);
    }
    const bool hidden =
        std::all_of(frames.begin(), frames.end(), [](uint64_t f) { return (f & ((1ull << 55) - 1)) == 0; });
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    if (!hidden) t.unionMiB = double(frames.size()) * 4096 / kMiB;
    return t;
}

// ---- programs

struct Child {
    pid_t pid = -1;
    std::vector<std::pair<Clock::time_point, std::string>> lines; // its standard error, timed
    std::mutex mutex;
    std::thread reader;
    int fd = -1;

    ~Child() { stop(); }
    void stop() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            for (int i = 0; i < 100 && ::waitpid(pid, nullptr, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(100ms);
            if (::kill(pid, 0) == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
            pid = -1;
        }
        if (reader.joinable()) reader.join();
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    // Times of the lines holding text, in order.
    std::vector<Clock::time_point> linesWith(const std::string& text) {
        std::lock_guard lock(mutex);
        std::vector<Clock::time_point> out;
        for (auto& [t, l] : lines)
            if (l.find(text) != std::string::npos) out.push_back(t);
        return out;
    }
};

// Starts a program in a folder with extra environment; its standard error is read line by line.
bool start(Child& c, const std::vector<std::string>& args, const fs::path& dir,
           const std::vector<std::string>& extraEnv) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const int rc = posix_spawnp(&c.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        c.pid = -1;
        return false;
    }
    c.fd = fds[0];
    c.reader = std::thread([&c] {
        std::string pending;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(c.fd, buf, sizeof buf)) > 0) {
            const auto now = Clock::now();
            pending.append(buf, size_t(n));
            size_t eol;
            while ((eol = pending.find('\n')) != std::string::npos) {
                std::lock_guard lock(c.mutex);
                c.lines.emplace_back(now, pending.substr(0, eol));
                pending.erase(0, eol + 1);
            }
        }
    });
    return true;
}

bool xdotool(const std::vector<std::string>& args) {
    return tavorin::test::xdotool(args);
}

// ---- the screen

QColor pixel(int x, int y) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, kAppX + x, kAppY + y, 1, 1)
        .toImage()
        .pixelColor(0, 0);
}

QImage grab(QRect r) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, kAppX + r.x(), kAppY + r.y(), r.width(), r.height())
        .toImage();
}

bool near(QColor c, int r, int g, int b) {
    return std::abs(c.red() - r) <= 3 && std::abs(c.green() - g) <= 3 && std::abs(c.blue() - b) <= 3;
}

// The menu's art: the cream of two of its book lists.
bool menuDrawn() {
    return near(pixel(512, 500), 251, 247, 236) && near(pixel(200, 500), 251, 247, 236);
}

// The library: its tree white where the menu has a button, its title bar dark.
bool libraryShown() {
    return near(pixel(780, 700), 255, 255, 255) && !near(pixel(300, 8), 255, 255, 255);
}

// Polls until the condition holds; the milliseconds since t0, or nullopt after the time limit.
template <class F> std::optional<double> until(Clock::time_point t0, F condition, double limitMs = 30000) {
    while (msSince(t0) < limitMs) {
        if (condition()) return msSince(t0);
        std::this_thread::sleep_for(1ms);
    }
    return std::nullopt;
}

// Waits until the screen has been still for ms milliseconds (at most limitMs).
void settle(int ms, double limitMs = 20000) {
    const auto t0 = Clock::now();
    QImage last = grab({0, 0, 1024, 768});
    auto still = Clock::now();
    while (msSince(t0) < limitMs && msSince(still) < ms) {
        std::this_thread::sleep_for(100ms);
        QImage now = grab({0, 0, 1024, 768});
        if (now != last) still = Clock::now();
        last = std::move(now);
    }
}

void moveTo(int x, int y) {
    xdotool({"mousemove", "--sync", std::to_string(kAppX + x), std::to_string(kAppY + y)});
}

// A quick click as a user makes it: the pointer moved onto the place (the movie's buttons take a
// click after the pointer has come over them), pressed, and released 10 ms later (a click of xdotool
// itself holds the button for some 100 ms). The time of the press: the tree acts on it, the buttons
// on the release.
Clock::time_point clickAt(int x, int y) {
    moveTo(x - 12, y - 6);
    std::this_thread::sleep_for(100ms);
    moveTo(x, y);
    std::this_thread::sleep_for(100ms);
    const auto t0 = Clock::now();
    xdotool({"mousedown", "1"});
    std::this_thread::sleep_for(10ms);
    xdotool({"mouseup", "1"});
    return t0;
}

// Clicks at a place until the condition holds (a movie that is not taking clicks yet gets another).
std::optional<double> clickUntil(int x, int y, const std::function<bool()>& condition, int tries = 6) {
    for (int i = 0; i < tries; ++i) {
        const auto t0 = clickAt(x, y);
        if (auto ms = until(t0, condition, 10000)) return ms;
    }
    return std::nullopt;
}

// The reading view's area changed from what it showed before: its first text is there. The frame
// that differed is saved as `shot` when that is given.
std::optional<double> readingViewChanges(const std::function<Clock::time_point()>& act,
                                         const fs::path& shot) {
    const QRect view(12, 110, 720, 600);
    const QImage before = grab(view);
    const auto t0 = act();
    QImage now;
    const auto ms = until(t0, [&] { return (now = grab(view)) != before; });
    if (ms && !shot.empty()) now.save(QString::fromStdString(shot.string()));
    return ms;
}

// ---- the libraries

fs::path copyDisc(const fs::path& cab, const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(cab, dir, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    return dir;
}

// Prose as the library's books hold it: words, stops, and a line end now and then (which the page
// shows as a blank: a chapter is one running paragraph).
std::string persianChapter(size_t bytes) {
    using tavorin::test::cp;
    const std::vector<std::string> words = {cp("در"),   cp("اين"), cp("كتاب"), cp("سخن"),   cp("از"),
                                            cp("دانش"), cp("و"),   cp("حكمت"), cp("رساله"), cp("مهم")};
    std::mt19937 rng(1);
    std::string t;
    while (t.size() < bytes) {
        t += words[rng() % words.size()];
        t += rng() % 15 ? "" : ".";
        t += rng() % 60 ? " " : "\r";
    }
    t.resize(bytes);
    return t;
}

// The sample disc with its catalogue replaced by one book: a short chapter, then one of 1 MiB, each
// placed in the tree where the sample's first two chapters are.
fs::path longChapterLibrary(const fs::path& cab, const fs::path& dir) {
    copyDisc(cab, dir);
    fs::remove_all(dir / "data");
    using tavorin::test::cp;
    tavorin::test::writeCatalogue(dir,
                                  {{.code = "B1", .name = cp("كتاب آزمون"), .idall = "1", .idpersian = "1"}},
                                  {{"B1", cp("فصل كوتاه آغاز"), persianChapter(2048), ""},
                                   {"B1", cp("فصل بلند يك مگابايت"), persianChapter(1u << 20), ""}},
                                  tavorin::test::kSearchTestWidths);
    return dir;
}

// ---- one run

struct State {
    std::string name;
    TreeFigures memory;
};

struct Run {
    std::vector<State> states;
    std::map<std::string, double> times; // ms
    std::string failure;
};

struct Options {
    fs::path reader, disc, scratch;
    int runs = 3;
    int settleMs = 3000;
    bool keep = false;
    fs::path shots; // where the screen of each state is saved (empty: nowhere)
    bool startsOnly = false;
};

const char* const kReaderEnv[] = {"TAVORIN_NO_SPLASH=1", "TAVORIN_REPORT_READY=1",
                                  // Without a session bus (the reader needs none).
                                  "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};

std::vector<std::string> readerEnv() {
    return {std::begin(kReaderEnv), std::end(kReaderEnv)};
}

// Starts the reader in dir and waits for the menu's first frame.
bool startReader(Child& reader, const Options& o, const fs::path& dir, Run& run) {
    const auto t0 = Clock::now();
    if (!start(reader, {o.reader.string()}, dir, readerEnv()))
        return run.failure = "the reader did not start", false;
    const auto ms = until(t0, menuDrawn, 60000);
    if (!ms) return run.failure = "the menu was never drawn", false;
    run.times["start to the menu's first frame"] = *ms;
    return true;
}

fs::path shot(const Options& o, std::string name) {
    if (o.shots.empty()) return {};
    std::replace(name.begin(), name.end(), ' ', '-');
    return o.shots / (name + ".png");
}

void record(Run& run, const char* name, pid_t pid, const Options& o) {
    settle(o.settleMs);
    run.states.push_back({name, measureTree(pid)});
    run.states.back().memory.idleCpu = idleCpuPercent(pid, 2000);
    if (const fs::path file = shot(o, name); !file.empty())
        grab({-kAppX, -kAppY, 1280, 1024}).save(QString::fromStdString(file.string()));
}

Run sampleRun(const Options& o) {
    Run run;
    const fs::path dir = copyDisc(o.disc, o.scratch / "sample");
    Child reader;
    if (!startReader(reader, o, dir, run)) return run;
    record(run, "menu", reader.pid, o);

    const auto opened = clickUntil(880, 699, libraryShown);
    if (!opened) return run.failure = "the library did not open", run;
    run.times["library open"] = *opened;
    record(run, "library", reader.pid, o);

    if (auto ms = readingViewChanges([] { return clickAt(901, 287); }, shot(o, "chapter-first-text")))
        run.times["chapter (al-Baqara) first text"] = *ms;
    else
        return run.failure = "the chapter did not show", run;
    record(run, "chapter open", reader.pid, o);

    clickAt(812, 82); // the search page
    std::this_thread::sleep_for(500ms);
    clickAt(900, 134);
    xdotool({"type", "--delay", "40", "الله"});
    xdotool({"key", "Return"});
    std::this_thread::sleep_for(1s);
    record(run, "after a full-text search", reader.pid, o);

    const size_t readyBefore = reader.linesWith("menu ready").size();
    const auto t0 = clickAt(30, 30); // the library's close button
    const auto back = until(t0, menuDrawn);
    if (!back) return run.failure = "the menu did not come back", run;
    run.times["menu back (drawn)"] = *back;
    // The picture gives way to the movie: the menu stays on the screen meanwhile (grabs that miss it
    // are counted), and the movie is live again.
    int missed = 0;
    std::optional<Clock::time_point> live;
    while (msSince(t0) < 10000 && (!live || msSince(*live) < 300)) {
        if (!live && reader.linesWith("menu ready").size() > readyBefore)
            live = reader.linesWith("menu ready").back();
        missed += !menuDrawn();
        std::this_thread::sleep_for(2ms);
    }
    if (live)
        run.times["menu back (movie live)"] = std::chrono::duration<double, std::milli>(*live - t0).count();
    run.times["menu back: grabs without the menu"] = missed;
    record(run, "back at the menu", reader.pid, o);
    return run;
}

Run longChapterRun(const Options& o) {
    Run run;
    const fs::path dir = longChapterLibrary(o.disc, o.scratch / "long-chapter");
    Child reader;
    if (!startReader(reader, o, dir, run)) return run;
    run.times.clear(); // the sample run times the start
    if (!clickUntil(880, 699, libraryShown)) return run.failure = "the library did not open", run;
    settle(1000);
    if (auto ms = readingViewChanges([] { return clickAt(901, 287); }, shot(o, "1-MiB-chapter-first-text")))
        run.times["1 MiB chapter first text"] = *ms;
    else
        return run.failure = "the 1 MiB chapter did not show", run;
    record(run, "1 MiB chapter open", reader.pid, o);
    return run;
}

std::optional<TreeFigures> kiwix(const Options& o) {
    if (std::system("command -v kiwix-desktop >/dev/null 2>&1") != 0) return std::nullopt;
    Child k;
    if (!start(k, {"kiwix-desktop"}, o.scratch, {})) return std::nullopt;
    std::this_thread::sleep_for(10s);
    settle(o.settleMs);
    return measureTree(k.pid);
}

// ---- report

double medianOr(std::vector<double> v) {
    return v.empty() ? -1 : tavorin::bench::median(std::move(v));
}

std::string processLine(const TreeFigures& t) {
    std::string out;
    for (const auto& p : t.processes) {
        char b[96];
        std::snprintf(b, sizeof b, "%s%s %.0f", out.empty() ? "" : ", ", p.kind.c_str(), p.pss);
        out += b;
    }
    return out;
}

void report(const std::vector<Run>& runs, const std::optional<TreeFigures>& kiwixFigures) {
    std::vector<std::string> names;
    for (const Run& r : runs)
        for (const State& s : r.states)
            if (std::find(names.begin(), names.end(), s.name) == names.end()) names.push_back(s.name);
    bool hidden = false;
    std::printf("\n%-26s %8s %8s %9s   %s\n", "state (MiB, medians)", "union", "PSS", "idle CPU",
                "PSS of each process (median run)");
    for (const std::string& name : names) {
        std::vector<const TreeFigures*> figures;
        for (const Run& r : runs)
            for (const State& s : r.states)
                if (s.name == name) figures.push_back(&s.memory);
        std::sort(figures.begin(), figures.end(),
                  [](auto a, auto b) { return a->unionMiB + a->pss < b->unionMiB + b->pss; });
        std::vector<double> unions, psss, cpus;
        for (auto* f : figures) {
            unions.push_back(f->unionMiB);
            psss.push_back(f->pss);
            cpus.push_back(f->idleCpu);
        }
        const double u = medianOr(unions);
        hidden = hidden || u < 0;
        char unionText[32];
        std::snprintf(unionText, sizeof unionText, u < 0 ? "n/a" : "%.1f", u);
        std::printf("%-26s %8s %8.1f %8.1f%%   %s\n", name.c_str(), unionText, medianOr(psss), medianOr(cpus),
                    processLine(*figures[figures.size() / 2]).c_str());
    }
    if (hidden) std::printf("union n/a: the kernel shows page frame numbers to root only; run as root\n");
    std::printf("\nKiwix desktop 2.3 at its start page: ");
    if (kiwixFigures && kiwixFigures->unionMiB >= 0)
        std::printf("%.1f MiB union, %.1f MiB PSS (measured now)\n", kiwixFigures->unionMiB,
                    kiwixFigures->pss);
    else
        std::printf(
            "295-296 MiB union (measured beside the reader in an earlier session; not installed here)\n");
    std::printf(
        "goals: union <= 0.9 x Kiwix (about 265 MiB) in every state, <= 300 MiB with a 1 MiB chapter open\n");

    std::map<std::string, std::vector<double>> times;
    for (const Run& r : runs)
        for (auto& [k, v] : r.times)
            times[k].push_back(v);
    std::printf("\ntimes from the click to the screen (ms, median [min-max]; xdotool's start included)\n");
    for (auto& [k, v] : times) {
        std::sort(v.begin(), v.end());
        std::printf("  %-34s %7.0f [%.0f-%.0f]\n", k.c_str(), medianOr(v), v.front(), v.back());
    }
    std::printf("goal: menu back (drawn) <= 100 ms; none slower than before\n");
}

} // namespace

int main(int argc, char** argv) {
    Options o;
#ifdef TAVORIN_BUILD_DIR
    o.reader = fs::path(TAVORIN_BUILD_DIR) / "bin" / "Tavorin";
    o.disc = fs::path(TAVORIN_BUILD_DIR) / "disc" / "CAB";
#endif
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--runs")
            o.runs = std::max(1, std::atoi(next().c_str()));
        else if (a == "--reader")
            o.reader = next();
        else if (a == "--disc")
            o.disc = next();
        else if (a == "--scratch")
            o.scratch = next();
        else if (a == "--settle")
            o.settleMs = std::atoi(next().c_str());
        else if (a == "--keep")
            o.keep = true;
        else if (a == "--shots")
            o.shots = next();
        else if (a == "--starts-only")
            o.startsOnly = true;
        else {
            std::printf(
                "usage: memory_bench [--runs N] [--reader BIN] [--disc CAB] [--scratch DIR] [--settle MS] "
                "[--shots DIR] [--starts-only] [--keep]\n");
            return a == "--help" ? 0 : 2;
        }
    }
    // The reader starts in its installation folder.
    o.reader = fs::absolute(o.reader);
    if (!fs::exists(o.reader) || !fs::exists(o.disc / "main.swf")) {
        std::fprintf(stderr, "no reader %s or disc %s: build first\n", o.reader.c_str(), o.disc.c_str());
        return 1;
    }
    const bool ownScratch = o.scratch.empty();
    if (ownScratch)
        o.scratch = fs::temp_directory_path() / ("tavorin-memory-bench-" + std::to_string(::getpid()));
    fs::create_directories(o.scratch);
    if (!o.shots.empty()) fs::create_directories(o.shots);
    if (::geteuid() != 0) std::printf("not root: the union of pages cannot be read (PSS only)\n");

    tavorin::test::WindowManagerDisplay display;
    if (!display.failure().empty()) {
        std::fprintf(stderr, "%s\n", display.failure().c_str());
        return 1;
    }
    tavorin::test::windowManager() = &display;
    qputenv("QT_QPA_PLATFORM", "xcb");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    std::vector<Run> runs;
    if (o.startsOnly) {
        // Only the start: N starts of the reader on the sample disc, to its menu's first frame.
        const fs::path dir = copyDisc(o.disc, o.scratch / "sample");
        for (int i = 0; i < o.runs; ++i) {
            Run r;
            Child reader;
            startReader(reader, o, dir, r);
            runs.push_back(std::move(r));
        }
        report(runs, std::nullopt);
        tavorin::test::windowManager() = nullptr;
        if (ownScratch && !o.keep) fs::remove_all(o.scratch);
        return 0;
    }
    for (int i = 0; i < o.runs; ++i) {
        for (auto* make : {&sampleRun, &longChapterRun}) {
            Run r = make(o);
            if (!r.failure.empty()) std::printf("run %d: %s\n", i + 1, r.failure.c_str());
            runs.push_back(std::move(r));
        }
        std::printf("run %d of %d done\n", i + 1, o.runs);
        std::fflush(stdout);
    }
    const auto kiwixFigures = kiwix(o);
    report(runs, kiwixFigures);
    tavorin::test::windowManager() = nullptr;
    if (ownScratch && !o.keep) fs::remove_all(o.scratch);
    return 0;
}
