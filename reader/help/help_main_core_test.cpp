#include "reader/help/help_main_core.h"

#include "reader/helpers/path_text.h"
#include "reader/platform/files.h"
#include "reader/platform/test_support.h"

#include <gtest/gtest.h>

namespace tavorin {
namespace {

namespace fs = std::filesystem;

TEST(HelpPages, AddressAndCleanUp) {
    test::ScratchDir tmp;
    SharedState s;
    EXPECT_EQ(helpAddress(s, "D:\\Lib"), "D:/Lib/help/index.htm");
    EXPECT_EQ(s.help_n, "D:\\Lib\\help\\index.htm");
    s.help_n.clear();
    EXPECT_EQ(helpAddress(s, "D:\\"), "D:/help/index.htm");

    struct Case {
        bool backForward;
        bool inTemp;
        bool erased;
    };
    for (const Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        test::ScratchDir other;
        const fs::path file = (c.inTemp ? tmp.path() : other.path()) / "1234567890.htm";
        writeWholeFile(file, "x");
        s.help_n = file.string();
        s.BackForwardHelp = c.backForward ? "<body></body>" : "";
        helpClose(s, tmp.path());
        EXPECT_EQ(!fs::exists(file), c.erased);
        EXPECT_TRUE(s.help_n.empty());
        EXPECT_TRUE(s.BackForwardHelp.empty());
    }
    // A temporary folder named in Persian (its yeh is not in the code page): help_n holds the page as
    // the reader's text, and the page is still found and erased.
    const fs::path persian = tmp.path() / std::u8string(u8"موقت فارسی");
    fs::create_directories(persian);
    writeWholeFile(persian / "1234567890.htm", "x");
    s.help_n = pathText(persian / "1234567890.htm");
    s.BackForwardHelp = "x";
    helpClose(s, persian);
    EXPECT_FALSE(fs::exists(persian / "1234567890.htm"));

    // An address, not a path of the temporary folder, is never erased.
    s.help_n = "file://" + tmp.path().string() + "/x.htm#top";
    s.BackForwardHelp = "x";
    helpClose(s, tmp.path());
    EXPECT_TRUE(s.help_n.empty());
}

} // namespace
} // namespace tavorin
