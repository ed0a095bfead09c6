/*
 * Tests the installation engine on real files: the tests build a disc folder in a scratch home,
 * run the engine or one of its steps and compare the resulting files, keys and launchers. A
 * RecordingView stands in for the window and keeps the engine's calls as strings in their order,
 * with the message processing counted apart, so the order of steps is checked as well. Where a
 * result depends on free space or on time, the test puts in its own volume or clock.
 */
#include "setup/form1_core.h"
#include "setup/test_disc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>

namespace tavorin::test {
namespace {

namespace fs = std::filesystem;
using installkit::Root;
using setup::FatalError;
using setup::Installer;

const std::string kKey = std::string(setup::kUninstallKey) + "Tavorin";

std::string sizes(const setup::SourceTables& t) {
    std::string out;
    for (size_t i = 0; i < t.files.size(); ++i)
        out += t.files[i] + "=" + std::to_string(t.sizes[i]) + " ";
    return out;
}

// The expected order comes from walking each folder's entries by name and going into a folder
// where it is met: a.txt, then b with c.txt and d/e.txt, then f and z.txt. The sizes 1 + 2 + 5 + 3
// give 11. The empty folder f is listed, because empty folders are created in the target, while
// the empty file, the pipe and both dot entries are missing.
TEST(ScanSource, DepthFirstInNameOrderSkippingHiddenSystemAndEmptyFiles) {
    ScratchHome h;
    const fs::path disc = writeDisc(h, {{"CAB/b/d/e.txt", "eeeee"},
                                        {"CAB/b/c.txt", "cc"},
                                        {"CAB/a.txt", "a"},
                                        {"CAB/f/", ""},
                                        {"CAB/empty.txt", ""},
                                        {"CAB/.hidden", "h"},
                                        {"CAB/.cache/x.txt", "x"},
                                        {"CAB/z.txt", "zzz"}});
    ::mkfifo((disc / "CAB/pipe").c_str(), 0600);
    fs::permissions(disc / "CAB/b", fs::perms::owner_read | fs::perms::owner_exec); // read-only folder
    auto p = h.platform();
    Installer engine(p, disc.string());
    engine.ScanSource("");
    fs::permissions(disc / "CAB/b", fs::perms::owner_all);
    const auto& t = engine.tables();
    EXPECT_EQ(t.directories, (std::vector<std::string>{"b", "b/d", "f"}));
    EXPECT_EQ(sizes(t), "a.txt=1 b/c.txt=2 b/d/e.txt=5 z.txt=3 ");
    EXPECT_EQ(t.totalSize, 11);
}

// Checks both sides of a half, and the half itself above even and odd quotients: 500 and 2500
// round down to 0 and 2, 1500 and 3500 up to 2 and 4. The last case, 2 to the power of 30, has
// remainder 824 and goes up from 1,073,741.
TEST(Gauge, UnitsOfAThousandBytesRoundHalfToEven) {
    const std::pair<int64_t, int64_t> cases[] = {{0, 0},
                                                 {499, 0},
                                                 {500, 0},
                                                 {501, 1},
                                                 {1499, 1},
                                                 {1500, 2},
                                                 {2500, 2},
                                                 {2501, 3},
                                                 {3500, 4},
                                                 {5000, 5},
                                                 {1'073'741'824, 1'073'742}};
    for (const auto& [bytes, units] : cases)
        EXPECT_EQ(setup::gaugeUnits(bytes), units) << bytes;
}

TEST(Engine, InstallsTheTreeAndTiesItIntoTheSystem) {
    ScratchHome h;
    const fs::path disc = writeDisc(h, smallDisc());
    h.write("disc/CAB/empty.txt", "");
    auto p = h.platform();
    Installer engine(p, disc.string());
    engine.progressEvery = {}; // every file shown
    const std::string target = h.env().home + "/Lib/Tavorin";
    RecordingView view;
    engine.run(target, view);

    const std::string end = p.folders->platformMajorVersion() >= 6 ? "end ImageToz" : "end ImageToz2";
    // Each position includes the file about to be copied. The first file has at most 500 bytes and
    // shows 0; with the 2500 bytes of LibList.dbf the sum passes 2500 and rounds to 3, with the
    // 1500 of LibMain.dbf it rounds to 4, and the small files after it leave it there.
    EXPECT_EQ(view.events, (std::vector<std::string>{
                               "hide", "max 4", "pos 0", "File: CAB/Tavorin.dat", "pos 3",
                               "File: CAB/data/LibList.dbf", "pos 4", "File: CAB/data/LibMain.dbf", "pos 4",
                               "File: CAB/help/index.htm", "pos 4", "File: CAB/uninstall.dat", end}));
    EXPECT_EQ(view.processed, 1 + 5) << "once at the start, once per file";
    EXPECT_EQ(readBytes(target + "/data/LibList.dbf"), std::string(2500, 'l'));
    EXPECT_TRUE(fs::is_directory(target + "/effect")) << "an empty folder is created";
    EXPECT_FALSE(fs::exists(target + "/empty.txt")) << "a zero-length file is not copied";
    EXPECT_FALSE(fs::exists(target + "/Tavorin.dat"));
    EXPECT_EQ(readBytes(target + "/Tavorin.EXE"), kFakeReader);
    EXPECT_EQ(readBytes(target + "/Uninstall.EXE"), kFakeUninstaller);
    EXPECT_TRUE(fs::status(target + "/Tavorin.EXE").permissions() >= fs::perms::owner_exec);
    EXPECT_EQ(readBytes(target + "/INSTALL.CFG"),
              "nilvarast\r\n\r\nTavorin\r\nTavorin\r\n"
              "\x98\xCA\xC7\xC8\xCE\xC7\xE4\xE5 \xE6\xD1\xCA\xC7\xD3\xED\xE4\r\nKelvarin Publisher\r\n");

    // The uninstall key: five values in order, MainProgram with the Windows spelling.
    EXPECT_EQ(readBytes(h.env().machineKeys +
                        "/Software/Microsoft/windows/CurrentVersion/uninstall/Tavorin/key.ini"),
              "[Software\\Microsoft\\windows\\CurrentVersion\\uninstall\\Tavorin]\n"
              "UninstallString=" +
                  target + "/Uninstall.exe\nMainProgram=" + target +
                  "/Tavorin.exe\n"
                  "DisplayName=Tavorin\nPublisher=Velmorad Organization\nAuthor=Orvandel\n");

    // Both launchers start the reader in the installation directory.
    const std::string launcher = "کتابخانه ورتاسين.desktop";
    const std::string entry = "[Desktop Entry]\nType=Application\nName=کتابخانه ورتاسين\nExec=\"" + target +
                              "/Tavorin.EXE\"\nPath=" + target + "\nTerminal=false\n";
    EXPECT_EQ(readBytes(h.env().home + "/Desktop/" + launcher), entry);
    EXPECT_EQ(readBytes(h.env().home + "/.local/share/applications/Barzand/" + launcher), entry);

    // A second run of setup finds the installed reader and starts it in its own folder.
    const auto installed = setup::installedProgram(p);
    ASSERT_TRUE(installed);
    // The key spells the program Tavorin.exe while the file is Tavorin.EXE, so this also shows
    // that the lookup ignores letter case and returns the name found on the disk.
    EXPECT_EQ(*installed, target + "/Tavorin.EXE");
    ASSERT_TRUE(setup::startInstalled(p, *installed));
    // The script makes its file before it writes into it: wait for the whole line.
    waitFor([&] { return readBytes(target + "/reader-started").find('\n') != std::string::npos; }, 5);
    EXPECT_EQ(readBytes(target + "/reader-started"), target + "\n");
    fs::remove(target + "/Tavorin.EXE");
    EXPECT_FALSE(setup::installedProgram(p)) << "a key naming a deleted file lets setup run";
}

// Four files are there before the run. The user's table and the help page are kept, the page
// because INDEX.HTM and index.htm are equal once lowered. The two programs are replaced all the
// same: the disc carries them under .dat names, so the copy finds no match, and the renaming then
// deletes the old EXE files.
TEST(Engine, OverAnInstallationWithoutKeyExistingFilesStayAndTheProgramsAreReplaced) {
    ScratchHome h;
    const fs::path disc = writeDisc(h, smallDisc());
    const std::string target = h.env().home + "/Tavorin";
    h.write("home/Tavorin/data/LibMain.dbf", "the user's own table");
    h.write("home/Tavorin/help/INDEX.HTM", "the same file in another letter case");
    h.write("home/Tavorin/Tavorin.EXE", "old reader");
    h.write("home/Tavorin/Uninstall.EXE", "old uninstaller");
    auto p = h.platform();
    Installer engine(p, disc.string());
    RecordingView view;
    engine.run(target, view);
    EXPECT_EQ(readBytes(target + "/data/LibMain.dbf"), "the user's own table");
    EXPECT_FALSE(fs::exists(target + "/help/index.htm"));
    EXPECT_EQ(readBytes(target + "/Tavorin.EXE"), kFakeReader);
    EXPECT_EQ(readBytes(target + "/Uninstall.EXE"), kFakeUninstaller);
    engine.run(target, view);
    EXPECT_EQ(std::count(view.events.begin(), view.events.end(), "hide"), 1) << "the engine runs once";
}

// Without uninstall.dat the engine skips both the renaming and the record file, while the key is
// still written and names Uninstall.exe all the same.
TEST(Engine, ADiscWithoutUninstallerWritesNoRecordFileButTheKey) {
    ScratchHome h;
    auto files = smallDisc();
    files.erase("CAB/uninstall.dat");
    const fs::path disc = writeDisc(h, files);
    auto p = h.platform();
    Installer engine(p, disc.string());
    RecordingView view;
    const std::string target = h.env().home + "/Tavorin";
    engine.run(target, view);
    EXPECT_FALSE(fs::exists(target + "/Uninstall.EXE"));
    EXPECT_FALSE(fs::exists(target + "/INSTALL.CFG"));
    EXPECT_EQ(p.registry->read(Root::LocalMachine, kKey, "UninstallString"), target + "/Uninstall.exe");
}

TEST(Engine, SpaceCheckLetsEqualFreeSpacePassAndStopsAtOneByteLess) {
    ScratchHome h;
    const fs::path disc = writeDisc(h, {{"CAB/a.bin", std::string(300, 'a')}, {"CAB/b.bin", "bb"}});
    // The disc holds 300 + 2 = 302 bytes. Negative answers lose their sign, so -400 passes as 400,
    // while -1 becomes 1 and is refused like 1 itself.
    struct Case {
        int64_t free;
        bool passes;
    } cases[] = {{302, true}, {301, false}, {-1, false}, {1, false}, {-400, true}, {0, false}};
    for (const Case& c : cases) {
        auto p = h.platform();
        p.volumes = std::make_unique<FixedVolumes>(c.free);
        Installer engine(p, disc.string());
        RecordingView view;
        // A folder of its own for each case keeps the check that nothing was written apart from
        // what an earlier case installed.
        const std::string target = h.env().home + "/T" + std::to_string(c.free);
        try {
            engine.run(target, view);
            EXPECT_TRUE(c.passes) << c.free;
            EXPECT_EQ(view.events.at(1), "max 0") << "a CAB under 500 bytes gives a gauge maximum of 0";
        } catch (const FatalError& e) {
            EXPECT_FALSE(c.passes) << c.free;
            EXPECT_EQ(e.message, setup::kNoSpaceMessage);
            // The space check comes before hideStartButtons, so the view has nothing to record
            // yet.
            EXPECT_TRUE(view.events.empty());
            EXPECT_FALSE(fs::exists(target)) << "nothing is written";
        }
    }
}

// The first disc has only a System folder and stops at the search for CAB. The second is complete,
// but its target lies below a plain file, where no folder can be created; that step follows the
// space check, and its error carries the warning icon. FAIL catches a run that returns without
// throwing.
TEST(Engine, FatalConditionsBeforeAnythingIsWritten) {
    ScratchHome h;
    auto p = h.platform();
    RecordingView view;
    Installer noCab(p, writeDisc(h, {{"System/SYSTEM.TXT", ""}}, "nocab").string());
    try {
        noCab.run(h.env().home + "/Tavorin", view);
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message, setup::kNoCabMessage);
    }
    h.write("home/plain-file", "x");
    Installer blocked(p, writeDisc(h, smallDisc()).string());
    try {
        blocked.run(h.env().home + "/plain-file/Tavorin", view);
        FAIL() << "no error";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.message, setup::kNoTargetMessage);
        EXPECT_EQ(e.icon, FatalError::Icon::Warning);
    }
}

// The plain file named help keeps that folder from being created, which the engine passes over;
// the error comes when index.htm is copied into it. Tavorin.dat, already copied, still has its
// shipped name, because the renaming waits for the whole copy, and the key comes later still.
TEST(Engine, AFileThatCannotBeCopiedStopsTheRunNamingIt) {
    ScratchHome h;
    const fs::path disc = writeDisc(h, smallDisc());
    const std::string target = h.env().home + "/Tavorin";
    h.write("home/Tavorin/help", "a file where the disc has a folder");
    auto p = h.platform();
    Installer engine(p, disc.string());
    RecordingView view;
    try {
        engine.run(target, view);
        FAIL() << "no error";
    } catch (const installkit::InstallError& e) {
        EXPECT_NE(std::string(e.what()).find(target + "/help/index.htm"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Not a directory"), std::string::npos) << e.what();
    }
    EXPECT_EQ(view.events.back(), "File: CAB/help/index.htm");
    EXPECT_TRUE(fs::exists(target + "/Tavorin.dat")) << "no later step ran";
    EXPECT_FALSE(p.registry->keyExists(Root::LocalMachine, kKey));
}

// Files copied faster than the screen could show them move the gauge together: shown, with window
// messages processed, are the first file, a file whose copy takes a while at the speed so far, a file
// after a while without one, and the last, which brings the gauge to its maximum.
TEST(Engine, TheWindowFollowsTheCopyAsCloselyAsAScreenCanShowIt) {
    ScratchHome h;
    auto files = smallDisc();
    files["CAB/data/big.fpt"] = std::string(size_t(2) << 20, 'b');
    const fs::path disc = writeDisc(h, files);
    auto p = h.platform();
    Installer engine(p, disc.string());
    engine.progressEvery = std::chrono::milliseconds(10);
    // Ten microseconds a file, then a pause of 50 ms before the help page.
    using namespace std::chrono_literals;
    // One reading for the start and one for each of the six files. At 30 us some 4000 bytes are
    // done, so 2 MiB would take about 15 ms, over the limit of 10, and big.fpt is shown. The two
    // tables before it are small and come too soon. At 50 ms the help page is shown for the time
    // that has passed, and uninstall.dat because it is the last.
    const std::chrono::nanoseconds times[] = {0us, 0us, 10us, 20us, 30us, 50ms, 50010us};
    size_t next = 0;
    engine.clock = [&] {
        return std::chrono::steady_clock::time_point(times[std::min(next++, std::size(times) - 1)]);
    };
    RecordingView view;
    engine.run(h.env().home + "/Tavorin", view);
    // The last event, the end screen, is left out because it differs with the system.
    EXPECT_EQ(std::vector<std::string>(view.events.begin(), view.events.end() - 1),
              (std::vector<std::string>{"hide", "max 2101", "pos 0", "File: CAB/Tavorin.dat", "pos 2101",
                                        "File: CAB/data/big.fpt", "pos 2101", "File: CAB/help/index.htm",
                                        "pos 2101", "File: CAB/uninstall.dat"}));
    EXPECT_EQ(view.processed, 1 + 4);
    EXPECT_EQ(readBytes(h.env().home + "/Tavorin/data/LibMain.dbf"), std::string(1500, 'm'));
}

// The disc's own modes tell nothing: a Joliet disc shows every file as 0555, a plain ISO 9660 one as
// 0444. The programs among the installed files (ELF files, scripts) can be run, nothing else can, and
// every installed file and folder stays the user's to change and remove.
TEST(Engine, ProgramsCanBeRunOnceInstalledWhateverTheModesOfTheDisc) {
    // 0555 sets the execute bit on every file and 0444 on none; the same expectations for both
    // show that the disc's bits are not carried over.
    for (const fs::perms discFiles : {fs::perms(0555), fs::perms(0444)}) {
        ScratchHome h;
        auto files = smallDisc();
        files["CAB/qt/libexec/QtWebEngineProcess"] = kElfHead;
        files["CAB/qt/lib/libQt6Core.so.6"] = kElfHead;
        files["CAB/tavorin-cli"] = kElfHead;
        files["CAB/tools/start.sh"] = "#!/bin/sh\n";
        files["CAB/data/notes.txt"] = "# a comment, not a script";
        files["CAB/data/E"] = "\x7f\x45"; // too short for an ELF file
        const fs::path disc = writeDisc(h, files);
        // Folders and files alike lose their write permission here, so the one found in the target
        // cannot have come from the disc.
        for (const auto& e : fs::recursive_directory_iterator(disc))
            fs::permissions(e.path(), e.is_directory() ? fs::perms(0555) : discFiles);
        auto p = h.platform();
        Installer engine(p, disc.string());
        const std::string target = h.env().home + "/Tavorin";
        RecordingView view;
        engine.run(target, view);

        auto runnable = [&](const std::string& rel) {
            return (fs::status(target + "/" + rel).permissions() & fs::perms::owner_exec) != fs::perms::none;
        };
        for (const char* program : {"qt/libexec/QtWebEngineProcess", "qt/lib/libQt6Core.so.6", "tavorin-cli",
                                    "tools/start.sh", "Tavorin.EXE", "Uninstall.EXE"})
            EXPECT_TRUE(runnable(program)) << program << " from files " << int(discFiles);
        for (const char* data : {"data/LibMain.dbf", "data/notes.txt", "data/E", "help/index.htm"})
            EXPECT_FALSE(runnable(data)) << data << " from files " << int(discFiles);
        for (const auto& e : fs::recursive_directory_iterator(target))
            EXPECT_NE(e.status().permissions() & fs::perms::owner_write, fs::perms::none) << e.path();
        EXPECT_EQ(readBytes(target + "/qt/lib/libQt6Core.so.6"), kElfHead);
    }
}

TEST(CopyOneFile, CopiesAllBytesAndLeavesNoHalfFileBehind) {
    ScratchHome h;
    std::string big(3 * 1024 * 1024 + 17, '\0');
    // The values repeat every 251 bytes, a prime length that fits no power-of-two block, so a
    // block written in its neighbour's place would differ. The 17 extra bytes leave a short piece
    // at the end.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7919 % 251);
    const fs::path src = h.write("src.bin", big);
    auto p = h.platform();
    // CopyOneFile takes whole paths and needs neither a scan nor a target.
    Installer engine(p, h.root().string());
    engine.CopyOneFile(src.string(), (h.root() / "dst.bin").string());
    EXPECT_EQ(readBytes(h.root() / "dst.bin"), big);
    EXPECT_THROW(engine.CopyOneFile((h.root() / "missing").string(), (h.root() / "x").string()),
                 installkit::InstallError);
    // A source that cannot be read to its end (a folder) leaves no destination file.
    fs::create_directories(h.root() / "folder");
    EXPECT_THROW(engine.CopyOneFile((h.root() / "folder").string(), (h.root() / "y").string()),
                 installkit::InstallError);
    EXPECT_FALSE(fs::exists(h.root() / "y"));
}

} // namespace
} // namespace tavorin::test
