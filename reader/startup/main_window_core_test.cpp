/*
 * Feeds menuCommand the command and argument pairs a movie might send and checks what comes back:
 * the action, the failure if there is one, and the texts left in the shared state. The fixture
 * makes a scratch folder that is both the root for resolving paths and the place of the last-book
 * file. Its selectors start out filled, so finding one empty afterwards shows that the call
 * cleared it. The real file reader is in use except at the end, where a throwing one is passed in.
 */
#include "reader/startup/main_window_core.h"

#include "reader/platform/test_support.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace tavorin;
using tavorin::test::ScratchDir;

namespace {

class Menu : public ::testing::Test {
protected:
    // `paths` is built from this folder and members are initialised in the order they are
    // declared, so `dir` has to stay first.
    ScratchDir dir;
    PathResolver paths{dir.path()};
    SharedState state;

    // `lastbook` is just a name here: a test that wants "menu3" to succeed must write the file
    // itself.
    void SetUp() override {
        state.booklink = "old";
        state.BackForwardHelp = "<p>old</p>";
        state.lastbook = (dir.path() / "lastbook.rec").string();
    }
    MenuOutcome run(std::string_view command, std::string_view args) {
        return menuCommand(command, args, state, paths);
    }
};

} // namespace

TEST_F(Menu, BookCommandsBuildTheSelector) {
    struct Case {
        const char* command;
        const char* args;
        const char* booklink;
    };
    // "all12" loses its word, 12 is read, and 1 more makes 13; 3.9 is cut to 3 and gives 4; -0.5
    // is cut to zero and gives 1.
    const Case cases[] = {
        {"all", "0", "idall = 1"},
        {"all", "all12", "idall = 13"},
        {"all", "", "idall = 1"},
        {"all", "3.9", "idall = 4"},
        {"list_all", "  7x", "idall = 8"},
        {"persian", "4", "idpersian = 5"},
        {"ababic", "0", "idarabic = 1"},
        {"ababic", "ababic2ababic", "idarabic = 3"},
        {"persian_all", "persian5", "idall = 1"}, // "all" wins; only "all" is removed, so no number
        {"all", "-0.5", "idall = 1"},
        {"all", "abc", "idall = 1"},
        {"all", "1e999", "idall = 1"},
    };
    for (const Case& c : cases) {
        // Filled again for each case: the previous call emptied it, and the check below would then
        // pass without proving anything.
        state.BackForwardHelp = "x";
        const MenuOutcome out = run(c.command, c.args);
        EXPECT_EQ(out.action, MenuAction::openLibrary) << c.command << " " << c.args;
        EXPECT_EQ(state.booklink, c.booklink) << c.command << " " << c.args;
        EXPECT_TRUE(state.BackForwardHelp.empty());
        EXPECT_FALSE(out.failure);
    }
}

TEST_F(Menu, UnknownCommandsOnlyEmptyTheSelectors) {
    // "Exit", "FSCOMMAND" and "All" miss by letter case, "menu9" is not a listed argument, and
    // "arabic" misses because the table spells the word "ababic".
    for (auto [command, args] : {std::pair{"fscommand", "Exit"},
                                 {"fscommand", "menu9"},
                                 {"FSCOMMAND", "exit"},
                                 {"All", "3"},
                                 {"arabic", "1"},
                                 {"", ""}}) {
        state.booklink = "old";
        state.BackForwardHelp = "old";
        EXPECT_EQ(run(command, args).action, MenuAction::none) << command << " " << args;
        EXPECT_TRUE(state.booklink.empty());
        EXPECT_TRUE(state.BackForwardHelp.empty());
    }
}

TEST_F(Menu, FscommandActions) {
    EXPECT_EQ(run("fscommand", "exit").action, MenuAction::exit);
    EXPECT_EQ(run("fscommand ", "exit  ").action, MenuAction::exit); // trailing blanks aside
    EXPECT_EQ(run("fscommand", "mini").action, MenuAction::minimize);
    EXPECT_EQ(run("fscommand", "menu2").action, MenuAction::openSettings);
    EXPECT_EQ(run("fscommand", "mainlib").action, MenuAction::openLibrary);
    // "mainlib" opens the library as the book commands do, but without a selector.
    EXPECT_TRUE(state.booklink.empty());

    EXPECT_EQ(run("fscommand", "menu1").action, MenuAction::openHelp);
    EXPECT_EQ(state.help_n, (dir.path() / "help" / "aboutSoftware.htm").string());
    // The code asks for help\AboutUs.htm; this file differs in letter case, so the path expected
    // below, off Windows, is the spelling on disk.
    dir.write("Help/ABOUTUS.HTM", "x");
    EXPECT_EQ(run("fscommand", "aboutus").action, MenuAction::openHelp);
#ifdef _WIN32
    // Windows finds the file in any letter case: the path stays as the reader writes it.
    EXPECT_EQ(state.help_n, (dir.path() / "help\\AboutUs.htm").string());
#else
    EXPECT_EQ(state.help_n, (dir.path() / "Help/ABOUTUS.HTM").string());
#endif
}

TEST_F(Menu, ContinueReadingUsesTheLastBookFile) {
    dir.write("lastbook.rec", "1234");
    MenuOutcome out = run("fscommand", "menu3");
    EXPECT_EQ(out.action, MenuAction::openLibrary);
    EXPECT_EQ(state.booklink, "###1234");
    EXPECT_FALSE(out.failure);

    // An empty file still counts as read: the selector is the bare "###", whereas a failed read
    // leaves it empty.
    dir.write("lastbook.rec", "");
    out = run("fscommand", "menu3");
    EXPECT_EQ(state.booklink, "###");
    EXPECT_FALSE(out.failure);
}

TEST_F(Menu, ContinueReadingWithoutTheFileReportsTheFailure) {
    const MenuOutcome out = run("fscommand", "menu3");
    EXPECT_EQ(out.action, MenuAction::openLibrary);
    // The reader throws before `booklink` is assigned, so it stays as cleared, while the action is
    // set after the catch blocks.
    EXPECT_TRUE(state.booklink.empty());
    ASSERT_TRUE(out.failure);
    EXPECT_EQ(out.failure->code(), errc::FileNotFound);

#ifndef _WIN32
    // What others may have put in its place in the shared temporary folder is not read: a pipe would
    // hold the menu forever, a link could name anything.
    ASSERT_EQ(::mkfifo(state.lastbook.c_str(), 0600), 0);
    EXPECT_EQ(run("fscommand", "menu3").failure->code(), errc::FileNotFound);
    std::filesystem::remove(state.lastbook);
    // The link's target exists and is readable, so it is the link itself that gets refused.
    std::filesystem::create_symlink(dir.write("elsewhere", "99"), state.lastbook);
    EXPECT_EQ(run("fscommand", "menu3").failure->code(), errc::FileNotFound);
    EXPECT_TRUE(state.booklink.empty());
    // Nor is a planted flood (3 GiB, sparse): it is no record number.
    std::filesystem::remove(state.lastbook);
    dir.write("lastbook.rec", "12");
    // Far above the 4096 bytes readLastBookFile allows; the ull suffix keeps the shift from
    // overflowing an int.
    std::filesystem::resize_file(state.lastbook, 3ull << 30);
    EXPECT_EQ(run("fscommand", "menu3").failure->code(), errc::FileNotFound);
    EXPECT_TRUE(state.booklink.empty());
#endif

    // A ReaderError keeps its own code on the way out; other standard exceptions would become
    // IoFailed.
    const MenuOutcome other =
        menuCommand("fscommand", "menu3", state, paths,
                    [](const std::string&) -> std::string { throw ReaderError(errc::FileInUse, "busy"); });
    ASSERT_TRUE(other.failure);
    EXPECT_EQ(other.failure->code(), errc::FileInUse);
    EXPECT_TRUE(state.booklink.empty());
}
