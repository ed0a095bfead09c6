/*
 * Builds whole discs in temporary folders and paints window pictures in memory, then checks the
 * results by file, byte and pixel. The disc tests share a fixture that gives each an empty folder
 * of its own; they build into its disc subfolder, and two of them count the folder's entries to
 * show that no working folder is left behind. The picture tests need no disc: they run the
 * painters over a small table and over the reader's and installer's registries, and take the
 * rectangles to look at from those same tables. A change to a table therefore moves the checks
 * with it.
 */
#include "tools/discbuilder/disc_builder.h"
#include "tools/discbuilder/disc_test_support.h"
#include "tools/discbuilder/installer_pictures.h"
#include "tools/discbuilder/pictures.h"
#include "tools/discbuilder/window_pictures.h"

#include "reader/helpers/cp1256.h"
#include "reader/library/fulltext_index.h"
#include "reader/platform/files.h"

#include <QImage>

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace tavorin::disc {
namespace {

// A file that gives no content reads as the text "<missing>", so a comparison fails with a
// readable message and needs no existence check before it.
std::string slurp(const fs::path& p) {
    return readWholeFile(p).value_or(std::string("<missing>"));
}

class DiscTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart, and the test's name
        // keeps apart the tests within one process.
        dir_ = fs::temp_directory_path() / ("disc_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Entries left under the same name by an earlier run would spoil the entry counts below.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// One build checked part by part: the files, their encodings, the picture sizes and the font list.
TEST_F(DiscTest, WritesEveryPartOfTheDisc) {
    fs::path programs = dir_ / "bin";
    fs::create_directories(programs);
    // Only the reader is supplied, and as plain text, so the disc must carry its bytes unchanged
    // as Tavorin.dat and leave out the other programs.
    writeWholeFile(programs / "Tavorin", "reader");
    DiscOptions o;
    o.out = dir_ / "disc";
    o.nodeModules = test::nodeModules();
    o.programs = programs;
    const DiscReport r = buildDisc(o);
    // No manifest is set, so the books are the three of the built-in catalogue.
    EXPECT_EQ(r.books, 3);

    const fs::path cab = o.out / "CAB";
    // The paths are relative to CAB. Each is checked on its own, so one run lists every missing
    // file.
    for (const char* f :
         {"data/LibMain.dbf", "data/LibList.dbf", "data/LibList.fpt", "main.swf",
          "title.txt",        "timer.txt",        "main.ico",         "image/main.ico",
          "back.jpg",         "splash.gif",       "click.wav",        "main.wav",
          "printer.wav",      "inf_xp.bmp",       "excl_xp.bmp",      "quest_xp.bmp",
          "stop_xp.bmp",      "appwiz.ico",       "help/index.htm",   "help/aboutSoftware.htm",
          "help/AboutUs.htm", "help/help1.htm",   "NOTEPAD2.rpt",     "DLL/ruffle/ruffle.js",
          "Tavorin.dat"})
        EXPECT_TRUE(fs::is_regular_file(cab / f)) << f;
    for (const char* d : {"effect", "fish", "FONT", "html"})
        EXPECT_TRUE(fs::is_directory(cab / d)) << d;
    {
        // The search index beside the chapter table fits the table.
        Catalogue c = Catalogue::open(PathResolver(cab));
        // Filled by open with its reason, which is printed if the index is refused.
        std::string why;
        EXPECT_TRUE(fulltext::SearchIndex::open(c.chapters(), cab / "data/LibList.tsi", why)) << why;
    }
    EXPECT_FALSE(fs::exists(cab / "uninstall.dat")); // not built, not shipped
    EXPECT_FALSE(fs::exists(o.out / "setup"));
    EXPECT_EQ(slurp(cab / "Tavorin.dat"), "reader");
    // The whole content is compared, so even a line end after the number would fail.
    EXPECT_EQ(slurp(cab / "timer.txt"), "3000");
    // The source literal is UTF-8 while the disc's title is in code page 1256, so it is converted
    // before comparing.
    EXPECT_EQ(slurp(cab / "title.txt"), cp1256::fromUtf8("کتابخانه ورتاسين"));
    EXPECT_TRUE(fs::is_regular_file(o.out / "System/SYSTEM.TXT"));

    // covers carry the code as stored, padding included (codebook is ten wide)
    EXPECT_TRUE(fs::is_regular_file(cab / "images/bookimage/P01       .png"));
    // Loading the cover also proves that it decodes as a picture. The name is "A01" and seven
    // spaces, filling the ten columns.
    QImage cover(QString::fromStdString((cab / "images/bookimage/A01       .png").string()));
    EXPECT_FALSE(cover.isNull());

    QImage back(QString::fromStdString((cab / "back.jpg").string()));
    EXPECT_EQ(back.size(), QSize(1024, 768));
    QImage stop(QString::fromStdString((cab / "stop_xp.bmp").string()));
    EXPECT_EQ(stop.size(), QSize(32, 32));

    // help pages are cp1256 with the matching meta line
    const std::string about = slurp(cab / "help/AboutUs.htm");
    // The page must declare the code page, hold text really encoded in it, and run right to left;
    // a mismatch between the first two would show garbled text.
    EXPECT_NE(about.find("charset=windows-1256"), std::string::npos);
    EXPECT_NE(about.find(cp1256::fromUtf8("درباره ما")), std::string::npos);
    EXPECT_NE(about.find("dir=\"rtl\""), std::string::npos);

    // FONT.TXT pairs follow the folder's files in name order
    std::vector<std::string> files;
    // A directory iterator gives no fixed order, so the names are collected and sorted before they
    // are compared with the list.
    for (const auto& e : fs::directory_iterator(o.out / "Fonts"))
        if (e.path().filename() != "FONT.TXT") files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    std::string expected;
    const std::string list = slurp(o.out / "Fonts/FONT.TXT");
    size_t pos = 0;
    // Each font takes two lines, its file name and then its value name. With "a.ttf", CRLF, "A
    // (TrueType)", CRLF, the first end is 5, the search resumes at 7, finds the second CRLF at 19
    // and leaves pos at 21, the start of the next pair.
    for (const std::string& f : files) {
        size_t end = list.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(list.substr(pos, end - pos), f);
        pos = list.find("\r\n", end + 2) + 2; // skip the value name
    }
    // Ending exactly at the list's size shows that no line follows the last pair.
    EXPECT_EQ(pos, list.size());
    // Without a lower bound an empty Fonts folder with an empty list would pass the loop.
    EXPECT_GE(files.size(), 4u);

    // nothing but the disc is left beside it
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_))
        ++entries;
    // The two are bin, made by this test, and disc; a leftover working folder would be a third.
    EXPECT_EQ(entries, 2);
}

// The target already holds a disc, here a single marker file, and the build is made to fail by a
// packages folder that does not exist.
TEST_F(DiscTest, AFailureLeavesTheOldDiscAndNoHalfWrittenFolder) {
    const fs::path out = dir_ / "disc";
    fs::create_directories(out);
    writeWholeFile(out / "marker", "old");
    DiscOptions o;
    o.out = out;
    o.nodeModules = dir_ / "no-such-folder";
    try {
        buildDisc(o);
        FAIL() << "no error";
    } catch (const DiscError& e) {
        // The message must name the path that failed, so that a user can tell what to correct.
        EXPECT_NE(std::string(e.what()).find("no-such-folder"), std::string::npos) << e.what();
    }
    // The marker was written by the test alone, so finding it with its old text shows that the
    // target was not replaced.
    EXPECT_EQ(slurp(out / "marker"), "old");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_))
        ++entries;
    // Only the old disc may remain; the fresh folder built beside it has to be gone after a
    // failure too.
    EXPECT_EQ(entries, 1);
}

// The second build meets an existing target. The extra file belongs to neither build, so it
// survives only if the new disc is merged into the old folder instead of replacing it.
TEST_F(DiscTest, ARebuildReplacesTheDiscWhole) {
    DiscOptions o;
    o.out = dir_ / "disc";
    o.nodeModules = test::nodeModules();
    buildDisc(o);
    writeWholeFile(o.out / "stale", "x");
    buildDisc(o);
    EXPECT_FALSE(fs::exists(o.out / "stale"));
    EXPECT_TRUE(fs::is_regular_file(o.out / "CAB/main.swf"));
}

// How many sections of a 64-bit ELF file carry debug information (".debug_..." names).
int debugSections(const std::string& elf) {
    // Reads a little-endian number of the given width: the bytes 40 01 give 0x0140. Bytes past the
    // end count as zero, so a text too short to hold an ELF header yields a section count of 0.
    auto at = [&](size_t offset, size_t width) {
        uint64_t v = 0;
        for (size_t i = 0; i < width && offset + i < elf.size(); ++i)
            v |= uint64_t(uint8_t(elf[offset + i])) << (8 * i);
        return v;
    };
    // From the ELF header: where the section table starts, the size of one entry, the number of
    // entries, and which entry describes the section names.
    const uint64_t table = at(0x28, 8), size = at(0x3A, 2), count = at(0x3C, 2), names = at(0x3E, 2);
    // The file offset of the name strings, read from that entry. With a table at 1000, entries of
    // 64 bytes and index 30, the field lies at 1000 + 1920 + 24 = 2944.
    const uint64_t strings = at(table + names * size + 0x18, 8);
    int found = 0;
    // An entry begins with the offset of its name within the strings. Comparing just seven
    // characters accepts any ending, such as ".debug_info" and ".debug_line".
    for (uint64_t i = 0; i < count; ++i)
        found += elf.compare(strings + at(table + i * size, 4), 7, ".debug_") == 0;
    return found;
}

// With a Qt runtime the disc carries it under CAB/qt (hard links to the runtime's files), a qt.conf
// beside each program and the helper process, and its ELF programs stripped, finding the runtime from
// their own folders; a runtime missing a piece writes no disc.
TEST_F(DiscTest, CarriesTheQtRuntimeAndProgramsWithoutDebugInformation) {
    const fs::path programs = dir_ / "bin";
    fs::create_directories(programs);
    // The running test program stands in for the built programs, since stripping and setting a
    // library path need a real ELF file.
    const fs::path self = fs::read_symlink("/proc/self/exe"); // an ELF file with debug information
    for (const char* name : {"Tavorin", "setup"})
        fs::copy_file(self, programs / name);
    // A script is not ELF, so it has to pass through the same build unchanged.
    writeWholeFile(programs / "tavorin-cli", "#!/bin/sh\n");
    const fs::path runtime = dir_ / "runtime";
    // Each file holds its own path as content, so a file put in the wrong place shows up when it
    // is read back.
    for (const char* f : {"lib/libQt6Core.so.6", "plugins/platforms/libqxcb.so", "libexec/QtWebEngineProcess",
                          "resources/qtwebengine_resources.pak", "translations/qtbase_fa.qm"}) {
        fs::create_directories((runtime / f).parent_path());
        writeWholeFile(runtime / f, f);
    }
    DiscOptions o;
    o.out = dir_ / "disc";
    o.nodeModules = test::nodeModules();
    o.programs = programs;
    o.qtRuntime = runtime;
    buildDisc(o);

    const fs::path cab = o.out / "CAB";
    // The premise of the stripping checks: if the source had no debug sections, finding none on
    // the disc would prove nothing.
    ASSERT_GT(debugSections(slurp(self)), 0);
    // True only when both names lead to the same file, so a copy with equal bytes would fail. Both
    // lie under dir_, where a hard link can be made if the volume allows it.
    EXPECT_TRUE(fs::equivalent(cab / "qt/lib/libQt6Core.so.6", runtime / "lib/libQt6Core.so.6"));
    EXPECT_EQ(slurp(cab / "qt/plugins/platforms/libqxcb.so"), "plugins/platforms/libqxcb.so");
    // The prefix is relative to the folder of each qt.conf: Tavorin.dat in CAB finds qt, setup at
    // the top finds CAB/qt, and the helper in qt/libexec goes up one level.
    EXPECT_EQ(slurp(cab / "qt.conf"), qtConf("qt"));
    EXPECT_EQ(slurp(o.out / "qt.conf"), qtConf("CAB/qt"));
    EXPECT_EQ(slurp(cab / "qt/libexec/qt.conf"), qtConf(".."));
    EXPECT_NE(qtConf("CAB/qt").find("[Paths]\nPrefix=CAB/qt\n"), std::string::npos);
    // The loader replaces $ORIGIN with the program's own folder, so the two programs need
    // different paths to reach the same libraries, wherever the disc is mounted.
    for (const auto& [shipped, runpath] : {std::pair{cab / "Tavorin.dat", "$ORIGIN/qt/lib"},
                                           std::pair{o.out / "setup", "$ORIGIN/CAB/qt/lib"}}) {
        const std::string bytes = slurp(shipped);
        EXPECT_LT(bytes.size(), fs::file_size(self)) << shipped;
        EXPECT_EQ(debugSections(bytes), 0) << shipped;
        EXPECT_NE(bytes.find(runpath), std::string::npos) << shipped;
        // Rewriting a program must not lose its execute permission, or it could not be started
        // from the disc.
        EXPECT_NE(fs::status(shipped).permissions() & fs::perms::owner_exec, fs::perms::none) << shipped;
    }
    EXPECT_EQ(slurp(cab / "tavorin-cli"), "#!/bin/sh\n");

    // This removes only the runtime's name for the file. The disc's hard link still holds the
    // content, so the last check can tell whether the failed rebuild left the old disc in place.
    fs::remove(runtime / "libexec/QtWebEngineProcess");
    try {
        buildDisc(o);
        FAIL() << "no error";
    } catch (const DiscError& e) {
        EXPECT_NE(std::string(e.what()).find("libexec/QtWebEngineProcess"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_regular_file(cab / "qt/libexec/QtWebEngineProcess")) << "the old disc stays";
}

// A small window: two variants, a panel, a field and hot spots, one with a hover picture.
const layout::Background backs[] = {{"image\\back_t.jpg", 0, "عنوان"}, {"image\\back_t2.jpg", 1}};
// Rectangles are x, y, width, height in window pixels. The last value of "only2" is a bit set of
// variants: 2u has bit 1 set and bit 0 clear, so the item belongs to variant 1 and not to variant
// 0.
const layout::Item items[] = {
    {"frame", layout::Kind::Panel, {20, 60, 200, 150}, "فهرست"},
    {"tree", layout::Kind::Tree, {30, 100, 180, 100}},
    {"save",
     layout::Kind::HotSpot,
     {240, 60, 120, 32},
     "ذخیره",
     "ذخیره",
     "save1",
     "image\\save-over.jpg",
     layout::Glyph::Note},
    {"only2",
     layout::Kind::HotSpot,
     {240, 120, 120, 32},
     "دوم",
     nullptr,
     nullptr,
     nullptr,
     layout::Glyph::None,
     2u},
};
const layout::Window window{"t", 400, 240, backs, items};

// Probes single pixels at places known from the small table above, so moving an item there means
// moving the coordinates here.
TEST(WindowPictures, HotSpotsLieOverTheirPaintedButtonsAndHoversMatchTheirRects) {
    const std::vector<Picture> pics = paintWindow(window);
    // Two backgrounds in table order, then the one hover picture, that of "save"; "only2" has
    // none.
    ASSERT_EQ(pics.size(), 3u);
    EXPECT_EQ(pics[0].readerPath, QStringLiteral("image\\back_t.jpg"));
    EXPECT_EQ(pics[0].image.size(), QSize(400, 240));
    EXPECT_EQ(pics[2].readerPath, QStringLiteral("image\\save-over.jpg"));
    EXPECT_EQ(pics[2].image.size(), QSize(120, 32));

    const QImage& first = pics[0].image;
    const QImage& second = pics[1].image;
    // This point lies right of and below every item, so it shows the bare background.
    const QRgb paper = first.pixel(380, 220);
    // the button is painted under its hot spot: its face differs from the paper
    EXPECT_NE(first.pixel(245, 90), paper);
    // Both probes are near the edges of "save", away from its glyph and caption, so they meet the
    // button's face.
    EXPECT_NE(first.pixel(300, 64), paper);
    // an item of variant 1 only is on the second picture and not on the first
    EXPECT_EQ(first.pixel(250, 125), paper);
    // The point lies inside the rectangle of "only2", which starts at 240, 120.
    EXPECT_NE(second.pixel(250, 125), paper);
    // the hover picture is the lit button: it differs from the calm one at the same place
    const QImage calm = first.copy(240, 60, 120, 32);
    int differing = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 120; ++x)
            differing += calm.pixel(x, y) != pics[2].image.pixel(x, y);
    // The button has 120 × 32 = 3840 pixels, and more than 1920 must change, so a lit outline
    // alone is not enough.
    EXPECT_GT(differing, 120 * 32 / 2);
}

TEST(WindowPictures, AnItemOutsideItsWindowIsNamed) {
    // The item overhangs on both sides: 380 + 40 = 420 passes the width of 400, and 200 + 60 = 260
    // passes the height of 240.
    const layout::Item outside[] = {{"far", layout::Kind::HotSpot, {380, 200, 40, 60}, "x"}};
    const layout::Window bad{"bad", 400, 240, backs, outside};
    try {
        paintWindow(bad);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The message has to carry the item's name, which is what lets someone find the wrong row
        // in a long table.
        EXPECT_NE(std::string(e.what()).find("far"), std::string::npos) << e.what();
    }
}

// Every table in the registry: each hot spot lies over a painted button on every variant it belongs
// to, each hover picture has its item's size, and a picture named twice has one size.
TEST(WindowPictures, EveryRegisteredTablePaintsItsHotSpots) {
    // Kept outside the loop over windows, so a hover picture shared by several windows is compared
    // across all of them.
    std::map<std::string, QSize> sizes;
    for (const layout::Window* w : layoutRegistry()) {
        SCOPED_TRACE(w->name);
        const std::vector<Picture> pics = paintWindow(*w);
        // Finds a painted picture by its path in the table; the end iterator means the painter did
        // not produce it.
        auto named = [&](const char* path) {
            return std::find_if(pics.begin(), pics.end(),
                                [&](const Picture& p) { return p.readerPath == QString::fromUtf8(path); });
        };
        // An empty sheet of the same size and tone. A pixel equal to it counts as unpainted.
        const QImage plain = canvas(w->width, w->height, tone::parchment);
        for (const layout::Background& b : w->backgrounds) {
            const auto pic = named(b.picture);
            ASSERT_NE(pic, pics.end());
            for (const layout::Item& i : w->items) {
                // The bit for the background's page decides whether the item is on it; other items
                // would rightly show bare paper there.
                if (i.kind != layout::Kind::HotSpot || !((i.pages >> b.page) & 1u)) continue;
                // Most of the rectangle is button, whatever lies at its centre (a light glyph or
                // caption may have the background's tone).
                int painted = 0;
                for (int y = i.rect.y; y < i.rect.y + i.rect.h; ++y)
                    for (int x = i.rect.x; x < i.rect.x + i.rect.w; ++x)
                        painted += pic->image.pixel(x, y) != plain.pixel(x, y);
                EXPECT_GT(painted, i.rect.w * i.rect.h / 2) << i.name << " on " << b.picture;
            }
        }
        for (const layout::Item& i : w->items) {
            if (!i.hoverPicture) continue;
            const auto pic = named(i.hoverPicture);
            ASSERT_NE(pic, pics.end());
            EXPECT_EQ(pic->image.size(), QSize(i.rect.w, i.rect.h)) << i.name;
            std::string key = i.hoverPicture;
            // Spellings that differ only in case count as one picture.
            std::transform(key.begin(), key.end(), key.begin(), ::tolower);
            // emplace keeps an entry that is already there, so the iterator gives the size first
            // recorded under this name. For a new name the comparison holds by itself.
            auto [it, fresh] = sizes.emplace(key, pic->image.size());
            EXPECT_EQ(it->second, pic->image.size()) << i.hoverPicture << " named at two sizes";
        }
    }
}

// The installer's tables: each picture is the window's size, silver at its corners (the see-through
// colour), and every control and hot spot lies whole inside the shape, so the mask cuts none of them;
// each hot spot lies over a painted button.
TEST(WindowPictures, InstallerWindowsKeepTheirControlsInsideTheirShape) {
    namespace il = installkit::layout;
    for (const InstallerTable& t : installerLayoutRegistry()) {
        const il::Window& w = *t.window;
        SCOPED_TRACE(w.name);
        const std::vector<Picture> pics = paintInstallerWindow(w);
        // The pictures must come in table order, because the same index k is used below for the
        // picture and for its row.
        ASSERT_EQ(pics.size(), w.pictures.size());
        for (size_t k = 0; k < pics.size(); ++k) {
            const QImage& img = pics[k].image;
            ASSERT_EQ(img.size(), QSize(w.width, w.height));
            // The mask drops the alpha byte, so only red, green and blue are compared with the key
            // colour.
            EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, il::kColourKey);
            EXPECT_EQ(img.pixel(w.width - 1, w.height - 1) & 0xFFFFFF, il::kColourKey);
            for (const il::Item& i : w.items) {
                // The kinds that a user reads or operates. Items of other kinds are not checked
                // here and may cross the edge of the shape.
                const bool control = i.kind == il::Kind::HotSpot || i.kind == il::Kind::Label ||
                                     i.kind == il::Kind::Gauge || i.kind == il::Kind::DriveList ||
                                     i.kind == il::Kind::FolderList;
                if (!control || !((i.pictures >> w.pictures[k].index) & 1u)) continue;
                // Holes are pixels in the key colour, which the window's mask would cut out of the
                // control; button counts the dark pixels of a painted face.
                int holes = 0, button = 0;
                for (int y = i.rect.y; y < i.rect.y + i.rect.h; ++y)
                    for (int x = i.rect.x; x < i.rect.x + i.rect.w; ++x) {
                        const QRgb c = img.pixel(x, y);
                        holes += (c & 0xFFFFFF) == il::kColourKey;
                        button += qGray(c) < 110;
                    }
                EXPECT_EQ(holes, 0) << i.name << " on " << w.pictures[k].name;
                // On a dimmed picture only the holes are checked, not the darkness of the button.
                if (i.kind == il::Kind::HotSpot && !w.pictures[k].dimmed) {
                    EXPECT_GT(button, i.rect.w * i.rect.h / 2) << i.name << " on " << w.pictures[k].name;
                }
            }
        }
    }
}

// A picture painted at 200 % shows what the one at 100 % shows, where it shows it: halved, it differs
// from it by little on the whole and nowhere by much (a button, caption or hover picture out of place
// would).
TEST(WindowPictures, PicturesAt200PercentShowTheSameWindow) {
    // Takes a picture at single and at double size. A failed ASSERT leaves only this lambda, so
    // the loops below go on to the next picture.
    auto compare = [](const QImage& one, const QImage& two, const QString& name) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(two.size(), one.size() * 2);
        // With the ratio set, Qt lays the doubled picture out at its single size with finer
        // detail.
        EXPECT_EQ(two.devicePixelRatio(), 2.0);
        const QImage a = one.convertToFormat(QImage::Format_RGB32);
        const QImage b = two.scaled(one.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGB32);
        // Averaging over blocks of 8 × 8 pixels evens out small differences in the smoothing of
        // edges, while a misplaced button changes whole blocks.
        const int block = 8;
        double total = 0, worst = 0;
        for (int by = 0; by < a.height(); by += block)
            for (int bx = 0; bx < a.width(); bx += block) {
                double sum = 0;
                int n = 0;
                // Blocks at the right and bottom edges may be cut short: a width of 20 gives
                // blocks of 8, 8 and 4. Hence n counts the pixels really visited.
                for (int y = by; y < std::min(by + block, a.height()); ++y)
                    for (int x = bx; x < std::min(bx + block, a.width()); ++x, ++n) {
                        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                        // The mean difference of the three channels, from 0 to 255. For (10, 20,
                        // 30) against (16, 20, 24) it is (6 + 0 + 6) / 3 = 4.
                        sum += (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                                std::abs(qBlue(p) - qBlue(q))) /
                               3.0;
                    }
                total += sum;
                worst = std::max(worst, sum / n);
            }
        // The first limit catches a shift of the whole picture, the second a single part out of
        // place, which the overall mean would hide.
        EXPECT_LT(total / (a.width() * a.height()), 6.0);
        EXPECT_LT(worst, 60.0);
    };
    for (const layout::Window* w : layoutRegistry()) {
        const std::vector<Picture> one = paintWindow(*w), two = paintWindow(*w, 2);
        // Pictures are paired by index, so the painter must return the same pictures in the same
        // order at either scale.
        ASSERT_EQ(one.size(), two.size());
        for (size_t k = 0; k < one.size(); ++k)
            compare(one[k].image, two[k].image, one[k].readerPath);
    }
    for (const InstallerTable& t : installerLayoutRegistry()) {
        const std::vector<Picture> one = paintInstallerWindow(*t.window),
                                   two = paintInstallerWindow(*t.window, 2);
        ASSERT_EQ(one.size(), two.size());
        for (size_t k = 0; k < one.size(); ++k)
            compare(one[k].image, two[k].image, one[k].readerPath);
    }
    compare(paintSplash(), paintSplash(2), "splash");
    compare(paintBackground(), paintBackground(2), "back");
    compare(paintMessageIcon(MessageIcon::Stop), paintMessageIcon(MessageIcon::Stop, 2), "stop");
    // The suffix goes before the extension and the folder stays as it is, with either kind of
    // slash.
    EXPECT_EQ(scaledName("image\\back_lib.jpg", 2), "image\\back_lib@2x.jpg");
    EXPECT_EQ(scaledName("CAB/main.swf", 2), "CAB/main@2x.swf");
}

// No programs are supplied, so the pictures must be written whether or not setup and the
// uninstaller are on the disc.
TEST_F(DiscTest, InstallerPicturesLieBesideSetupAndInCabForTheUninstaller) {
    DiscOptions o;
    o.out = dir_ / "disc";
    o.nodeModules = test::nodeModules();
    buildDisc(o);
    for (const char* f : {"SetupImages/form1.gif", "SetupImages/form3.gif", "SetupImages/toz.gif",
                          "SetupImages/toz2.gif", "SetupImages/tozlinux.gif", "SetupImages/form4.gif",
                          "SetupImages/form5.gif", "CAB/UninstallImages/form1.gif"}) {
        const QImage img(QString::fromStdString((o.out / f).string()));
        ASSERT_FALSE(img.isNull()) << f;
        // A GIF holds at most 256 colours, so the key colour must keep an exact palette entry; a
        // near silver would not match the key.
        EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, installkit::layout::kColourKey) << f << ": silver kept exactly";
    }
}

} // namespace
} // namespace tavorin::disc
