/*
 * Exercises the Linux shell, folder, file and clean-up services, mostly through the platform of a
 * ScratchHome, and calls desktopEntry and shellQuoted directly for their text. Results are checked
 * where they take effect: in the launcher saved, in the files that a started program or a
 * registered library leaves, and in what a real shell makes of a quoted word. Where settings or
 * files matter, the tests put them in place before the call that reads them.
 */
#include "installkit/test_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tavorin::test {
namespace {

namespace fs = std::filesystem;
using installkit::linuxos::desktopEntry;

// The Persian title in code page 1256: "کتابخانه ورتاسين".
const std::string kTitle = "\x98\xCA\xC7\xC8\xCE\xC7\xE4\xE5 \xE6\xD1\xCA\xC7\xD3\xED\xE4";

// Two layers of escaping apply. Inside the quotes a backslash goes before '"', '$', '`' and '\',
// and then the desktop file's own string rules double every backslash. So a quote ends up behind
// two backslashes and one backslash becomes four. '%' is doubled because %f would otherwise be a
// field code.
TEST(Launchers, ExecAndPathAreQuotedSoAnyFolderNameStaysOneArgument) {
    struct Case {
        const char* target;
        const char* exec;
    } cases[] = {
        {"/home/u/Tavorin/Tavorin.EXE", "Exec=\"/home/u/Tavorin/Tavorin.EXE\""},
        {"/home/u/My Books/Tavorin.EXE", "Exec=\"/home/u/My Books/Tavorin.EXE\""},
        {"/h/a\"b/T", "Exec=\"/h/a\\\\\"b/T\""},
        {"/h/$HOME`id`/T", "Exec=\"/h/\\\\$HOME\\\\`id\\\\`/T\""},
        {"/h/back\\slash/T", "Exec=\"/h/back\\\\\\\\slash/T\""},
        {"/h/100%/T %f", "Exec=\"/h/100%%/T %%f\""},
        {"/h/line\nbreak/T", "Exec=\"/h/line\\nbreak/T\""},
    };
    for (const Case& c : cases) {
        const std::string entry = desktopEntry("Name", c.target, "/w");
        // The line feeds on both sides make this a match of the whole line.
        EXPECT_NE(entry.find(std::string("\n") + c.exec + "\n"), std::string::npos) << entry;
    }
    // Path is a plain string and not a command line, so it gets no quotes and just one layer: the
    // leading space becomes \s and the backslash is doubled.
    EXPECT_EQ(desktopEntry("کتابخانه", "/a b/T", " /lead\\x"),
              "[Desktop Entry]\nType=Application\nName=کتابخانه\nExec=\"/a b/T\"\nPath=\\s/lead\\\\x\n"
              "Terminal=false\n");
}

TEST(Launchers, SavedUnderThePersianTitleAsAnExecutableFile) {
    ScratchHome h;
    auto p = h.platform();
    const std::string name = p.shell->shortcutFileName(kTitle);
    // The title goes in as code page 1256 bytes and must come out as UTF-8, with .desktop added.
    EXPECT_EQ(name, "کتابخانه ورتاسين.desktop");
    const std::string desktop = p.folders->shellFolders().desktop;
    // This test writes no user-dirs.dirs, so the desktop is the Desktop folder in the home.
    EXPECT_EQ(desktop, h.env().home + "/Desktop");
    p.shell->saveShortcut(desktop + "/" + name, "/x/Tavorin.EXE", "/x", kTitle);
    struct stat st {};
    ASSERT_EQ(::stat((desktop + "/" + name).c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    EXPECT_EQ(readBytes(desktop + "/" + name), desktopEntry("کتابخانه ورتاسين", "/x/Tavorin.EXE", "/x"));
    // No folder can be created below /proc, not even by root, so this save fails under any
    // account.
    EXPECT_THROW(p.shell->saveShortcut("/proc/no/such/launcher.desktop", "/x", "/x", kTitle),
                 installkit::InstallError);
}

TEST(ShellFolders, DesktopFromXdgUserDirsAndStartMenuInApplications) {
    ScratchHome h;
    // The comment and the download entry must be passed over, $HOME replaced by the home folder,
    // and the space inside the quotes kept.
    h.write("home/.config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                           "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                                           "XDG_DESKTOP_DIR=\"$HOME/Schreib tisch\"\n");
    auto p = h.platform();
    EXPECT_EQ(p.folders->shellFolders().desktop, h.env().home + "/Schreib tisch");
    EXPECT_EQ(p.folders->shellFolders().programs, h.env().home + "/.local/share/applications");
    EXPECT_EQ(p.folders->fontsDirectory(), h.env().home + "/.local/share/fonts");
    // The home folder answers for the Windows directory, and with a slash at its end for the
    // default install parent.
    EXPECT_EQ(p.folders->windowsDirectory(), h.env().home);
    EXPECT_EQ(p.folders->defaultInstallParent(), h.env().home + "/");
    EXPECT_GT(p.folders->platformMajorVersion(), 0);
}

TEST(Files, WindowsSpellingFindsTheFileInAnyLetterCase) {
    ScratchHome h;
    h.write("disc/CAB/Data/LibMain.dbf", "x");
    h.write("disc/cab2/Tavorin.EXE", "x");
    auto p = h.platform();
    const std::string d = (h.root() / "disc").string();
    EXPECT_EQ(p.files->resolve(d + "/cab2/Tavorin.exe"), d + "/cab2/Tavorin.EXE");
    // Backslashes count as separators here, and "cab" has to find CAB although cab2 lies beside
    // it.
    EXPECT_EQ(p.files->resolve(d + "\\cab\\DATA\\libmain.DBF"), d + "/CAB/Data/LibMain.dbf");
    // Only Cab has a match on disk. From the first name that is missing on, the path keeps the
    // spelling it was given.
    EXPECT_EQ(p.files->resolve(d + "/Cab/new/File.txt"), d + "/CAB/new/File.txt") << "the rest as given";
}

TEST(Files, ListingInNameOrderWithHiddenAndSystemEntriesMarked) {
    ScratchHome h;
    h.write("d/b.txt", "12345");
    h.write("d/a.txt", "");
    h.write("d/.hidden", "x");
    fs::create_directories(h.root() / "d/sub");
    // A link back to its own parent: the listing has to show it as one entry and not go down into
    // it.
    fs::create_directory_symlink(h.root() / "d", h.root() / "d/loop");
    ::mkfifo((h.root() / "d/pipe").c_str(), 0600);
    auto p = h.platform();
    std::string got;
    for (const auto& e : p.files->list((h.root() / "d").string()))
        got += e.name + ":" + std::to_string(e.size) + (e.directory ? "d" : "") + (e.hidden ? "h" : "") +
               (e.system ? "s" : "") + " ";
    // The order is by bytes, so '.' comes before the letters. The link and the pipe are marked as
    // system entries with size 0, and the link still counts as a directory because it leads to
    // one.
    EXPECT_EQ(got, ".hidden:1h a.txt:0 b.txt:5 loop:0ds pipe:0s sub:0d ");
    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(p.files->list((h.root() / "none").string()).empty());
}

TEST(RegisterServer, CallsTheEntryOfALibraryAndPassesOverOtherFiles) {
    ScratchHome h;
    const fs::path lib = h.root() / "sys/server.so";
    fs::create_directories(lib.parent_path());
    fs::copy_file(TEST_SERVER, lib);
    const std::string mark = (h.root() / "mark").string();
    // The variable carries the path of the mark file to the library, which runs inside this
    // process.
    setenv("TAVORIN_TEST_SERVER_MARK", mark.c_str(), 1);
    auto p = h.platform();
    p.shell->registerServer(lib.string());
    // A text file and a missing path must both be passed over without an exception.
    p.shell->registerServer(h.write("sys/text.dll", "not a library").string());
    p.shell->registerServer((h.root() / "sys/missing.dll").string());
    // The environment belongs to the whole process, so the variable is removed before later tests
    // run.
    unsetenv("TAVORIN_TEST_SERVER_MARK");
    // One line exactly: the library's entry ran once, and the other two calls added nothing.
    EXPECT_EQ(readBytes(mark), "registered\n");
}

TEST(StartProgram, RunsInItsOwnFolderAndReturnsAtOnce) {
    ScratchHome h;
    const fs::path dir = h.root() / "My Lib";
    // The script writes to a relative path, so the file turns up in dir only if the program was
    // started there, and pwd records the folder as well.
    const fs::path prog = h.write("My Lib/Tavorin.EXE", "#!/bin/sh\nsleep 0.2\npwd > started\n");
    // The script can only be executed once its owner has the execute permission.
    fs::permissions(prog, fs::perms::owner_all);
    auto p = h.platform();
    ASSERT_TRUE(p.shell->startProgram(prog.string(), dir.string()));
    EXPECT_FALSE(p.shell->startProgram((dir / "missing").string(), dir.string()));
    // startProgram does not wait for the script, which sleeps first, so the file is polled for up
    // to 100 times 50 ms, five seconds in all.
    for (int i = 0; i < 100 && readBytes(dir / "started").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(readBytes(dir / "started"), dir.string() + "\n");
}

TEST(CleanUpFiles, UniqueFileIsNewAndEmptyAndTheScriptNameFree) {
    ScratchHome h;
    auto p = h.platform();
    const std::string dir = h.env().tempDir;
    const std::string a = p.cleanUp->uniqueTempFile(dir, "uis");
    const std::string b = p.cleanUp->uniqueTempFile(dir, "uis");
    // Both calls use the same folder and prefix, so the names can differ only in the part between
    // "uis" and ".tmp".
    EXPECT_NE(a, b);
    for (const std::string& f : {a, b}) {
        // rfind with position 0 can match only at the start, so this tests the prefix.
        EXPECT_EQ(f.rfind(dir + "/uis", 0), 0u) << f;
        EXPECT_EQ(f.substr(f.size() - 4), ".tmp");
        EXPECT_TRUE(fs::is_regular_file(f));
        EXPECT_EQ(fs::file_size(f), 0u);
    }
    const std::string script = p.cleanUp->scriptPathFor(a);
    // The four characters of ".tmp" give way to ".sh", so the script shares the unique part of the
    // temporary file's name.
    EXPECT_EQ(script, a.substr(0, a.size() - 4) + ".sh");
    p.cleanUp->writeScript(script, "echo\n");
    // The script now exists, so a second write to the same path has to throw.
    EXPECT_THROW(p.cleanUp->writeScript(script, "again"), installkit::InstallError) << "never over a file";
}

TEST(ShellQuoting, EveryByteComesBackAsOneWord) {
    ScratchHome h;
    // Words that a shell would split, expand or end early, among them a lone quote, a command
    // substitution, a pattern and something that looks like an option.
    const std::string nasty[] = {"plain",       "a b",         "it's", "'", "$HOME `id` $(id)",
                                 "line\nbreak", "back\\slash", "-n",   "*"};
    for (const std::string& s : nasty) {
        const std::string out = (h.root() / "out").string();
        // The word is quoted once for the inner /bin/sh and again as part of cmd for the shell
        // that std::system starts, so shellQuoted must also hold for its own output. printf '%s'
        // adds no line feed, which lets the file be compared with s directly.
        const std::string cmd = "printf '%s' " + installkit::linuxos::shellQuoted(s) + " > " +
                                installkit::linuxos::shellQuoted(out);
        ASSERT_EQ(std::system(("/bin/sh -c " + installkit::linuxos::shellQuoted(cmd)).c_str()), 0) << s;
        EXPECT_EQ(readBytes(out), s);
    }
}

} // namespace
} // namespace tavorin::test
