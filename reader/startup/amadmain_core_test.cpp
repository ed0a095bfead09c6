/*
 * Runs the file part of start-up against real files in scratch folders and compares the results
 * byte for byte. The first tests check the text functions alone: splitting settings lines, filling
 * slots, and making the style sheet and the settings text. The Startup fixture then calls
 * amadmainFiles after each test has laid out the folder its own way, and checks the report, the
 * shared state and what is on disk. Two constants hold the expected default files, so a change of
 * the defaults or of the layout has to be made here too.
 */
#include "reader/startup/amadmain_core.h"

#include "reader/helpers/cp1256.h"
#include "reader/platform/files.h"
#include "reader/platform/test_support.h"
#include "reader/startup/main_window_core.h"

#include <gtest/gtest.h>

#include <functional>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace tavorin;
using tavorin::test::readBytes;
using tavorin::test::ScratchDir;
namespace fs = std::filesystem;

namespace {

// What the default settings must give. Headings take the text font with its size plus 2 (18
// becomes 20) and are bold though the text is normal. The mix of blanks and tabs, and of blanks
// after the colon, is part of the comparison.
const std::string kDefaultCss = "body{\r\n"
                                "   background :RGB(255,255,255);\r\n"
                                "   font-family:B Lotus;\r\n"
                                "   font-size:18px;\r\n"
                                "   color:RGB(0,0,0);\r\n"
                                "   text-align:justify;\r\n"
                                "   font-weight:normal;\r\n"
                                "   text-decoration:none;\r\n"
                                "   margin-right:10px;\r\n"
                                "   margin-left:10px;\r\n"
                                "}\r\n"
                                "h2{\r\n"
                                "\tfont-family:B Lotus;\r\n"
                                "\tfont-size:20px;\r\n"
                                "\ttext-align: justify;\r\n"
                                "\tfont-weight:bold;\r\n"
                                "\tcolor: Blue;\r\n"
                                "\ttext-decoration: none;\r\n"
                                "}\r\n"
                                "h3{\r\n"
                                "\tfont-family:B Lotus;\r\n"
                                "\tfont-size:20px;\r\n"
                                "\ttext-align: center;\r\n"
                                "\tfont-weight:bold;\r\n"
                                "\tcolor:red;\r\n"
                                "\ttext-decoration:none;\r\n"
                                "}\r\n"
                                "h6{\r\n"
                                "   font-family:Tahoma;\r\n"
                                "   font-size:12px;\r\n"
                                "   color:RGB(64,0,0);\r\n"
                                "   text-align:right;\r\n"
                                " \ttext-decoration:none;\r\n"
                                "  font-weight:normal;\r\n"
                                "}\r\n";

// One line per slot, 1 to 8. Colours are decimal numbers with red in the lowest byte, so the 64 of
// slot 8 is the RGB(64,0,0) of h6 above.
const std::string kDefaultCfg =
    "B Lotus,14,N\r\n0\r\n12702173\r\nB Lotus,18,N\r\n0\r\n16777215\r\nTahoma,12,N\r\n64\r\n";

#ifndef _WIN32
// The effective user counts, since it decides whether permission bits hold.
bool runningAsRoot() {
    return ::geteuid() == 0;
}
#endif

} // namespace

TEST(SettingsLines, EveryLineEndAndTheLengthLimit) {
    using V = std::vector<std::string>;
    // CR LF counts as one end, so no empty line appears between a and b; d has no end and still
    // counts.
    EXPECT_EQ(readSettingsLines("a\r\nb\rc\nd"), (V{"a", "b", "c", "d"}));
    EXPECT_EQ(readSettingsLines("a\r\n"), (V{"a"}));
    EXPECT_EQ(readSettingsLines("a\n\rb"), (V{"a", "", "b"})); // LF then CR: two line ends
    // Two ends give two empty lines and no third after the last one.
    EXPECT_EQ(readSettingsLines("\r\n\r\n"), (V{"", ""}));
    // No bytes give no lines, not one empty line.
    EXPECT_EQ(readSettingsLines(""), V{});
    const std::string longLine(300, 'x');
    // Of 300 characters 254 stay. The other 46 are skipped up to the line end and do not turn into
    // a line of their own, which would shift the slots after it.
    EXPECT_EQ(readSettingsLines(longLine + "\r\nnext"), (V{std::string(254, 'x'), "next"}));
}

// Whole texts are compared, so order, indentation and line ends are fixed as well as the values.
TEST(StyleSheet, DefaultsByteForByte) {
    EXPECT_EQ(styleSheetText(defaultPrinterSettings()), kDefaultCss);
    EXPECT_EQ(settingsFileText(defaultPrinterSettings()), kDefaultCfg);
}

TEST(StyleSheet, ValuesFromTheSlots) {
    // Index 3 is slot 4 (text font), 4 the text colour, 5 the page background, 6 the footnote font
    // and 7 its colour. Slots 1 to 3 belong to the tree and leave no trace in the style sheet.
    std::vector<std::string> p = {"Tree,10,B", "0",        "1",         "Nazanin, 16 ,bi",
                                  "256",       "12702173", "Mitra,9,B", "8404992"};
    const std::string css = styleSheetText(p);
    // 12702173 = 193 * 65536 + 209 * 256 + 221, and the lowest byte comes first: 221,209,193.
    EXPECT_NE(css.find("   background :RGB(221,209,193);\r\n"), std::string::npos);
    EXPECT_NE(css.find("   font-family:Nazanin;\r\n"), std::string::npos);
    EXPECT_NE(css.find("   font-size: 16 px;\r\n"), std::string::npos); // written as the font text holds it
    // 256 is 1 in the second byte, so green is 1. The weight is bold because the style "bi" holds
    // a b; lower case is enough.
    EXPECT_NE(css.find("   color:RGB(0,1,0);\r\n   text-align:justify;\r\n   font-weight:bold;\r\n"),
              std::string::npos);
    // The heading size is worked out as a number: the blanks around 16 are ignored, and 16 + 2 =
    // 18 is written without them.
    EXPECT_NE(css.find("\tfont-size:18px;\r\n\ttext-align: justify;"), std::string::npos);
    // 8404992 = 128 * 65536 + 64 * 256 + 0, hence 0,64,128.
    EXPECT_NE(css.find("   font-family:Mitra;\r\n   font-size:9px;\r\n   color:RGB(0,64,128);"),
              std::string::npos);
    // Two blanks before the weight and a brace right after it occur in h6 alone, so this checks
    // the B of the footnote font and not the bold of the headings.
    EXPECT_NE(css.find("  font-weight:bold;\r\n}\r\n"), std::string::npos);
}

// The fourth entry has no comma and is a font slot, so it is replaced; entries 5 to 8 are missing
// and are appended. The first three are valid and stay.
TEST(PrinterSettings, CompletionKeepsWhatExistsAndFillsTheRest) {
    std::vector<std::string> p = {"Tahoma,10,B", "5", "7", "broken font"};
    EXPECT_TRUE(completePrinterSettings(p));
    auto expected = defaultPrinterSettings();
    expected[0] = "Tahoma,10,B";
    expected[1] = "5";
    expected[2] = "7";
    EXPECT_EQ(p, expected);

    // Eight complete slots and two more: nothing to fill, so the result is false and the list
    // keeps its length.
    std::vector<std::string> ten = defaultPrinterSettings();
    ten.push_back("nine");
    ten.push_back("ten");
    EXPECT_FALSE(completePrinterSettings(ten));
    EXPECT_EQ(ten.size(), 10u);
    EXPECT_EQ(settingsFileText(ten), kDefaultCfg); // slots beyond 8 are not written back
}

// Gives each test an empty folder, a resolver on it and a fresh state. The members are built in
// the order written, and paths needs dir to exist first.
class Startup : public ::testing::Test {
protected:
    ScratchDir dir;
    PathResolver paths{dir.path()};
    SharedState state;
    // Month and day are padded with a blank to two places. A fixed date keeps the tests
    // independent of the clock.
    const std::string today = "1387/ 1/ 5";
};

TEST_F(Startup, NoSettingsFileCreatesItAndTheStyleSheet) {
    // The folder must exist for the settings to be created, and it is found whatever the case of
    // its name: the file lands in Font, with no second folder FONT beside it.
    fs::create_directory(dir.path() / "Font");
    // Leftovers that amadmainFiles has to clear; the last check of this test looks for them.
    state.booklink = "idall = 3";
    state.addam = true;
    const auto report = amadmainFiles(paths, state, today);
    EXPECT_EQ(report.settings, StartupFilesReport::Settings::Created);
    EXPECT_EQ(readBytes(dir.path() / "Font/PRINTER.CFG"), kDefaultCfg);
    EXPECT_EQ(report.styleSheet, StartupFilesReport::StyleSheet::Written);
    EXPECT_EQ(readBytes(dir.path() / "html/main.css"), kDefaultCss);
    EXPECT_FALSE(report.message);
    EXPECT_EQ(state._printer, defaultPrinterSettings());
    EXPECT_EQ(state.tar, today);
    EXPECT_EQ(state.lastbook, (dir.path() / "lastbook.rec").string());
    // Naming the place also creates the file when it was missing.
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "lastbook.rec"));
    EXPECT_FALSE(report.lastbookInTemp);
    EXPECT_TRUE(state.booklink.empty() && state.help_n.empty() && state.fishtext.empty() && !state.addam);
}

// A missing FONT folder stops only the saving of the settings. The style sheet is still made from
// the defaults, in a folder html that start-up creates itself.
TEST_F(Startup, NoFontFolderKeepsDefaultsInMemoryOnly) {
    const auto report = amadmainFiles(paths, state, today);
    EXPECT_EQ(report.settings, StartupFilesReport::Settings::NotCreated);
    EXPECT_FALSE(fs::exists(dir.path() / "FONT"));
    EXPECT_EQ(state._printer, defaultPrinterSettings());
    EXPECT_EQ(report.styleSheet, StartupFilesReport::StyleSheet::Written);
}

TEST_F(Startup, ExistingSettingsAreReadAndNotRewritten) {
    // Line feeds alone, no end after the last line and two lines beyond slot 8: all ten must reach
    // _printer and none may be written back.
    const std::string tenLines = "Tahoma,11,B\n1\n2\nMitra,20,I\n3\n4\nArial,8,N\n5\nnine\nten";
    dir.write("FONT/printer.cfg", tenLines);
    const auto report = amadmainFiles(paths, state, today);
    EXPECT_EQ(report.settings, StartupFilesReport::Settings::Read);
    // The font slots 1, 4 and 7 have two commas each, so nothing needs a default.
    EXPECT_FALSE(report.settingsCompleted);
    ASSERT_EQ(state._printer.size(), 10u);
    EXPECT_EQ(state._printer[3], "Mitra,20,I");
    EXPECT_EQ(state._printer[9], "ten");
    EXPECT_EQ(readBytes(dir.path() / "FONT/printer.cfg"), tenLines);
    // The text size 20 of slot 4 gives headings of 22.
    EXPECT_NE(readBytes(dir.path() / "html/main.css").find("\tfont-size:22px;"), std::string::npos);
}

// The report tells that slots were filled, but the file keeps its four lines, so the next start
// fills them again.
TEST_F(Startup, ShortOrMalformedSettingsAreFilledInMemory) {
    dir.write("FONT/PRINTER.CFG", "Tahoma,11,B\r\n1\r\n2\r\nno commas\r\n");
    const auto report = amadmainFiles(paths, state, today);
    EXPECT_TRUE(report.settingsCompleted);
    ASSERT_EQ(state._printer.size(), 8u);
    EXPECT_EQ(state._printer[0], "Tahoma,11,B");
    EXPECT_EQ(state._printer[3], "B Lotus,18,N");
    EXPECT_EQ(state._printer[7], "64");
    EXPECT_EQ(readBytes(dir.path() / "FONT/PRINTER.CFG"), "Tahoma,11,B\r\n1\r\n2\r\nno commas\r\n");
}

TEST_F(Startup, AnExistingStyleSheetIsNotTouched) {
    dir.write("FONT/PRINTER.CFG", kDefaultCfg);
    // Folder and file differ in case from html\main.css and must still count as the existing style
    // sheet.
    dir.write("HTML/Main.CSS", "mine");
    const auto report = amadmainFiles(paths, state, today);
    EXPECT_EQ(report.styleSheet, StartupFilesReport::StyleSheet::Existing);
    EXPECT_EQ(readBytes(dir.path() / "HTML/Main.CSS"), "mine");
#ifndef _WIN32
    EXPECT_FALSE(fs::exists(dir.path() / "html")); // on Windows the same folder
#endif
}

TEST_F(Startup, StyleSheetThatCannotBeCreatedIsReported) {
    // A file of that name prevents the folder from being created, so the style sheet cannot be
    // written.
    dir.write("html", "a file where the folder should be");
    const auto report = amadmainFiles(paths, state, today);
    EXPECT_EQ(report.styleSheet, StartupFilesReport::StyleSheet::Failed);
    ASSERT_TRUE(report.message);
    EXPECT_EQ(report.message->type, 16);
    // The message is held in code page 1256 and these literals are UTF-8, so it is converted
    // before comparing.
    EXPECT_EQ(cp1256::toUtf8(report.message->caption), "اخطار");
    EXPECT_EQ(cp1256::toUtf8(report.message->text),
              "سيستم قادر به ايجاد فايل main.css در شاخه html نمي باشد");
}

TEST_F(Startup, ReadOnlyDirectorySendsTheLastBookFileToTemp) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows folders have no permission bits that keep files out";
#else
    // Root may write despite the mode bits, and the case under test would not arise.
    if (runningAsRoot()) GTEST_SKIP() << "permissions do not bind root";
    ::chmod(dir.path().c_str(), 0555);
    // The mode is put back straight after this call, before any check, so the folder is writable
    // again when they run.
    const auto report = amadmainFiles(paths, state, today);
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_TRUE(report.lastbookInTemp);
    EXPECT_EQ(state.lastbook, (tempDirectory() / "lastbook.rec").string());
    EXPECT_FALSE(fs::exists(dir.path() / "lastbook.rec"));
#endif
}

TEST_F(Startup, UnusableLastBookPlaceSendsItToTemp) {
    // The name differs in case as well: the lookup has to find this folder rather than create
    // lastbook.rec beside it.
    fs::create_directory(dir.path() / "LASTBOOK.REC"); // a folder cannot be opened as the file
    const auto report = amadmainFiles(paths, state, today);
    EXPECT_TRUE(report.lastbookInTemp);
    EXPECT_EQ(state.lastbook, (tempDirectory() / "lastbook.rec").string());
}

// Trying whether the file can be opened must not empty it.
TEST_F(Startup, ExistingLastBookFileKeepsItsContent) {
    dir.write("lastbook.rec", "1234");
    amadmainFiles(paths, state, today);
    EXPECT_EQ(state.lastbook, (dir.path() / "lastbook.rec").string());
    EXPECT_EQ(readBytes(dir.path() / "lastbook.rec"), "1234");
}

// In a folder named in Persian, with a yeh that code page 1256 lacks: lastbook is the reader's text
// of the path, and the last-book file is still read and found by it.
TEST(StartupInAPersianFolder, LastbookIsTheReadersTextAndStillNamesTheFile) {
    test::ScratchDir scratch;
    const fs::path dir = scratch.path() / std::u8string(u8"کتابخانه فارسی");
    fs::create_directories(dir);
    SharedState state;
    amadmainFiles(PathResolver(dir), state, "1403/ 1/ 5");
    const std::string sep(1, kPathSeparator);
    // Only the Persian part goes through the conversion; scratch path, separators and file name
    // are compared as they are.
    EXPECT_EQ(state.lastbook,
              scratch.path().string() + sep + cp1256::fromUtf8("کتابخانه فارسی") + sep + "lastbook.rec");
    // Written through the real path and read back through the text in lastbook. As one letter is
    // not in the code page, the text alone does not spell the name on disk, so the read has to
    // find the folder from it.
    writeWholeFile(dir / "lastbook.rec", "1234");
    EXPECT_EQ(readLastBookFile(state.lastbook), "1234");
}

TEST_F(Startup, SettingsThatCannotBeReadGiveTheDefaultsAndStay) {
    // Something of that name exists, so the result is Unreadable and not Created, and it must not
    // be replaced by a new file.
    fs::create_directories(dir.path() / "FONT/PRINTER.CFG"); // there, but no file to read
    const auto report = amadmainFiles(paths, state, today);
    EXPECT_EQ(report.settings, StartupFilesReport::Settings::Unreadable);
    EXPECT_EQ(state._printer, defaultPrinterSettings());
    EXPECT_TRUE(fs::is_directory(dir.path() / "FONT/PRINTER.CFG"));
}

// Start-up files planted as pipes, devices, floods or links: start-up goes on at once with the
// defaults, reads nothing without bound and creates nothing where a link points.
TEST_F(Startup, PlantedStartUpFilesNeitherHangNorFloodNorRedirect) {
    const fs::path cfg = dir.path() / "FONT" / "PRINTER.CFG";
    // One thing to put in place of the settings file, with a name for the failure output. An
    // ASSERT inside plant leaves only that function, not the test.
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const Case cases[] = {
#ifndef _WIN32
        {"pipe", [&] { ASSERT_EQ(::mkfifo(cfg.c_str(), 0600), 0); }},
        {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", cfg); }},
#endif
        {"70 KiB file", [&] { dir.write("FONT/PRINTER.CFG", std::string(70 * 1024, 'x')); }},
    };
    for (const Case& c : cases) {
        // Each round starts without the last one's folders; a style sheet left over would count as
        // existing and would not be written again.
        fs::remove_all(dir.path() / "FONT");
        fs::remove_all(dir.path() / "html");
        fs::create_directories(dir.path() / "FONT");
        c.plant();
#ifndef _WIN32
        // Made once the file is in place and kept to the end of the round, so it spans the
        // start-up call.
        test::PipeUnblocker unblock(cfg);
#endif
        const auto report = amadmainFiles(paths, state, today);
        // 70 KiB is an ordinary file but over the size accepted: it is refused whole, not read in
        // part.
        EXPECT_EQ(report.settings, StartupFilesReport::Settings::Unreadable) << c.what;
        EXPECT_EQ(state._printer, defaultPrinterSettings()) << c.what;
        EXPECT_EQ(readBytes(dir.path() / "html/main.css"), kDefaultCss) << c.what;
    }

#ifndef _WIN32
    // lastbook.rec as a pipe or as a link to nowhere: the file moves to the temporary folder and
    // nothing is created where the link points.
    const fs::path lastbook = dir.path() / "lastbook.rec";
    // The rounds above left a real lastbook.rec, and mkfifo fails when the name is taken.
    fs::remove(lastbook);
    ASSERT_EQ(::mkfifo(lastbook.c_str(), 0600), 0);
    {
        // The inner block ends this before the pipe is removed and the link takes its name.
        test::PipeUnblocker unblock(lastbook);
        EXPECT_TRUE(amadmainFiles(paths, state, today).lastbookInTemp);
    }
    fs::remove(lastbook);
    // The target does not exist. Opening the link for creation would make it, which the last check
    // rules out.
    fs::create_symlink(dir.path() / "outside.rec", lastbook);
    EXPECT_TRUE(amadmainFiles(paths, state, today).lastbookInTemp);
    EXPECT_EQ(state.lastbook, (tempDirectory() / "lastbook.rec").string());
    EXPECT_FALSE(fs::exists(dir.path() / "outside.rec"));
#endif
}

// A font name from the settings file cannot add rules to the style sheet; ordinary names (Persian
// ones, with blanks and digits) are written byte for byte.
TEST(StyleSheet, FontNamesAndSizesCannotEndTheirDeclaration) {
    std::vector<std::string> printer = defaultPrinterSettings();
    // Semicolons, braces, angle brackets and the control character are dropped, while colon,
    // slashes and parentheses stay, so the rest is one long font name. The size "18;}" becomes 18
    // in the same way. The comma after \x01 also ends the escape.
    printer[3] = "x;}body{background:url(http://e/)}<style>\x01,18;},N";
    printer[6] = cp1256::fromUtf8("B Nazanin 2") + ",12,N";
    const std::string css = styleSheetText(printer);
    EXPECT_NE(css.find("   font-family:xbodybackground:url(http://e/)style;\r\n"), std::string::npos) << css;
    EXPECT_NE(css.find("   font-size:18px;\r\n"), std::string::npos) << css;
    EXPECT_NE(css.find("   font-family:" + cp1256::fromUtf8("B Nazanin 2") + ";\r\n"), std::string::npos);
    // Each rule opens with one brace, so four braces mean that no name added a rule.
    size_t rules = 0;
    for (char c : css)
        rules += c == '{';
    EXPECT_EQ(rules, 4u); // body, h2, h3, h6
}
