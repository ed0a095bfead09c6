// The settings window's logic: pickers from the slots, OK rewriting both files, failures.

#include "reader/helpers/cp1256.h"
#include "reader/platform/test_support.h"
#include "reader/settings/setting_core.h"
#include "reader/startup/amadmain_core.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tavorin;
namespace fs = std::filesystem;

namespace tavorin::test {
namespace {

struct Install {
    // Declared before paths, which is built from it; members are initialised in this order.
    ScratchDir dir;
    PathResolver paths{dir.path()};
    SharedState state;

    // FONT is made before start-up runs, because start-up writes a default settings file only into
    // an existing folder. Without an argument the test therefore begins with the eight defaults on
    // disk and in memory.
    explicit Install(const std::string& settings = "") {
        fs::create_directories(dir.path() / "FONT");
        if (!settings.empty()) dir.write("FONT/PRINTER.CFG", settings);
        amadmainFiles(paths, state, "1388/ 5/ 3");
    }
    std::string settings() const { return readBytes(dir.path() / "FONT/PRINTER.CFG"); }
    std::string sheet() const { return readBytes(dir.path() / "html/main.css"); }
};

// Ends every line with CR LF, the last one too, just as settingsFileText does.
std::string crlf(std::initializer_list<const char*> lines) {
    std::string out;
    for (const char* l : lines)
        out += std::string(l) + "\r\n";
    return out;
}

// The cases cover blanks around the size, a missing style or size, empty parts and a size out of
// range. ",,B" gives an empty name and size 0 but is still bold, since the style is read
// independently of the size.
TEST(SettingPickers, FontTextsReadByTheWindowsRule) {
    struct Case {
        const char* text;
        const char* name;
        int size;
        bool bold, italic;
    } cases[] = {
        {"B Lotus,14,N", "B Lotus", 14, false, false}, // the B of the name is no style letter
        {"Tahoma,12,bi", "Tahoma", 12, true, true},
        {"Tahoma, 9 ,I", "Tahoma", 9, false, true},
        {"Nazanin,11", "Nazanin", 11, false, false},
        {"Mitra", "Mitra", 0, false, false},
        {",,B", "", 0, true, false},
        {"Arial,x,B", "Arial", 0, true, false},
        {"Arial,99999,N", "Arial", 0, false, false},
    };
    for (const Case& c : cases) {
        const PickerFont f = pickerFont(c.text);
        EXPECT_EQ(f.name, c.name) << c.text;
        EXPECT_EQ(f.size, c.size) << c.text;
        EXPECT_EQ(f.bold, c.bold) << c.text;
        EXPECT_EQ(f.italic, c.italic) << c.text;
    }
    EXPECT_EQ(dialogFontText("Tahoma", 14, true, false), "Tahoma,14,B");
    // A plain font is "N" in the stored text but an empty string as the dialog's preset, as the
    // last check here shows.
    EXPECT_EQ(dialogFontText("Tahoma", 14, false, false), "Tahoma,14,N");
    EXPECT_EQ(dialogFontText("Tahoma", 14, true, true), "Tahoma,14,BI");
    EXPECT_EQ(presetStyle(pickerFont("A,1,BI")), "BI");
    EXPECT_EQ(presetStyle(pickerFont("A,1,N")), "");
}

// Starts from ten lines. Slot 2 goes from "255" to "0", the other seven of the first eight keep
// their text, and "x" and "y" drop out of the file only.
TEST(SettingOk, UntouchedKeepsTheValuesButSlotTwoAndCutsTheFileToEight) {
    Install in(crlf({"Mitra,13,B", "255", "111", "Nazanin,20,N", "5", "222", "Tahoma,10,I", "77", "x", "y"}));
    // Shows that start-up kept both extra lines; otherwise the later check of index 8 would read
    // past the end.
    ASSERT_EQ(in.state._printer.size(), 10u);
    const auto messages = saveSettings(in.paths, in.state, openPickers(in.state._printer));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(in.settings(),
              crlf({"Mitra,13,B", "0", "111", "Nazanin,20,N", "5", "222", "Tahoma,10,I", "77"}));
    EXPECT_EQ(in.state._printer[1], "0");
    EXPECT_EQ(in.state._printer[8], "x"); // held in memory, never written
    EXPECT_EQ(in.sheet(), styleSheetText(in.state._printer));
}

// Follows chosen values through memory, the style sheet and the settings file in one pass. The
// tree font is cancelled, so its default must come through unchanged.
TEST(SettingOk, ChosenFontAndColoursReachTheStyleSheet) {
    Install in;
    SettingPickers p = openPickers(in.state._printer);
    EXPECT_EQ(p.textFont.text, "B Lotus,18,N");
    chooseFont(p.textFont, "Tahoma,14,B");
    chooseFont(p.noteFont, "Tahoma,12,I");
    chooseFont(p.treeFont, ""); // cancelled: nothing changes
    p.textColour = 255;        // red
    ASSERT_TRUE(saveSettings(in.paths, in.state, p).empty());
    EXPECT_EQ(in.state._printer[3], "Tahoma,14,B");
    EXPECT_EQ(in.state._printer[0], "B Lotus,14,N");
    const std::string css = in.sheet();
    EXPECT_NE(css.find("body{\r\n   background :RGB(255,255,255);\r\n   font-family:Tahoma;\r\n"
                       "   font-size:14px;\r\n   color:RGB(255,0,0);\r\n   text-align:justify;\r\n"
                       "   font-weight:bold;\r\n"),
              std::string::npos);
    // Both headings use the text font's family with their own larger size: 16px here for a text
    // size of 14.
    EXPECT_NE(css.find("h2{\r\n\tfont-family:Tahoma;\r\n\tfont-size:16px;"), std::string::npos);
    EXPECT_NE(css.find("h3{\r\n\tfont-family:Tahoma;\r\n\tfont-size:16px;"), std::string::npos);
    // The footnote font was chosen italic, yet the sheet writes only family, size and weight. The
    // italic survives in the settings file alone.
    EXPECT_EQ(css.find("italic"), std::string::npos);
    EXPECT_EQ(in.settings(),
              crlf({"B Lotus,14,N", "0", "12702173", "Tahoma,14,B", "255", "16777215", "Tahoma,12,I", "64"}));
}

// The two writers treat an empty font slot differently. The settings file keeps the empty line,
// while the sheet is built from a completed copy and names the default family.
TEST(SettingOk, EmptySlotKeepsTheDesignFontAndWritesAnEmptyLine) {
    Install in(crlf({"B Lotus,14,N", "0", "12702173", "", "0", "16777215", "Tahoma,12,N", "64"}));
    in.state._printer[3] = ""; // start-up completed it in memory; the window sees the slot as it stands
    const SettingPickers p = openPickers(in.state._printer);
    EXPECT_TRUE(p.textFont.designFont);
    EXPECT_EQ(p.textFont.text, "");
    ASSERT_TRUE(saveSettings(in.paths, in.state, p).empty());
    EXPECT_EQ(in.settings(), crlf({"B Lotus,14,N", "0", "12702173", "", "0", "16777215", "Tahoma,12,N", "64"}));
    EXPECT_NE(in.sheet().find("font-family:B Lotus;"), std::string::npos); // the sheet takes the default
}

// With three slots held, index 0 comes from the array and the fonts and colours at 3, 4, 6 and 7
// come from the defaults. Storing also fills index 5, which no picker covers, and so returns eight
// slots.
TEST(SettingOk, SlotsTheArrayDoesNotHoldShowTheirDefaults) {
    const std::vector<std::string> three = {"Mitra,13,N", "0", "1"};
    const SettingPickers p = openPickers(three);
    EXPECT_EQ(p.treeFont.text, "Mitra,13,N");
    EXPECT_EQ(p.textFont.text, "B Lotus,18,N");
    EXPECT_EQ(p.noteFont.text, "Tahoma,12,N");
    EXPECT_EQ(p.noteColour, 64);
    EXPECT_EQ(storePickers(three, p),
              (std::vector<std::string>{"Mitra,13,N", "0", "1", "B Lotus,18,N", "0", "16777215", "Tahoma,12,N", "64"}));
}

// Start-up leaves a missing FONT folder alone and keeps its defaults in memory; OK creates the
// folder instead, which this test relies on.
TEST(SettingOk, DeletedStyleSheetIsRecreatedAndMissingFontFolderMade) {
    Install in;
    fs::remove(in.dir.path() / "html/main.css");
    fs::remove_all(in.dir.path() / "FONT");
    ASSERT_TRUE(saveSettings(in.paths, in.state, openPickers(in.state._printer)).empty());
    EXPECT_EQ(in.sheet(), styleSheetText(in.state._printer));
    EXPECT_TRUE(fs::exists(in.dir.path() / "font/PRINTER.CFG"));
}

// Each half blocks one of the two files and expects exactly one message, naming that file, while
// the other file is still written.
TEST(SettingOk, FailuresAreReportedAndTheOtherFileStillWritten) {
    Install in;
    // Kept for comparison: the changed text font makes the new sheet differ from this one, so the
    // later inequality proves that it was rewritten.
    const std::string oldSheet = in.sheet();
    // FONT is a file: the settings cannot be written; the sheet still is.
    fs::remove_all(in.dir.path() / "FONT");
    // A plain file under the folder's name keeps the folder from being created, so the settings
    // step fails.
    in.dir.write("FONT", "not a folder");
    SettingPickers p = openPickers(in.state._printer);
    chooseFont(p.textFont, "Tahoma,14,B");
    auto messages = saveSettings(in.paths, in.state, p);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, cp1256::fromUtf8("سيستم قادر به ايجاد فايل printer.cfg در شاخه font نمي باشد"));
    EXPECT_EQ(messages[0].type, 16);
    EXPECT_EQ(messages[0].caption, cp1256::fromUtf8("اخطار"));
    EXPECT_NE(in.sheet(), oldSheet);
    EXPECT_EQ(in.state._printer[3], "Tahoma,14,B"); // the values in memory stand

    // A folder where the sheet should be: it cannot be replaced, and the settings file is written.
    Install in2;
    fs::remove(in2.dir.path() / "html/main.css");
    // The inner folder x keeps main.css from being an empty directory, and a file cannot be
    // renamed over a directory that has contents.
    fs::create_directories(in2.dir.path() / "html/main.css/x");
    // The pickers of the first installation are used again. Their text font is the chosen Tahoma
    // and the rest are defaults, which explains the expected lines below.
    messages = saveSettings(in2.paths, in2.state, p);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, cp1256::fromUtf8("سيستم قادر به ايجاد فايل main.css در شاخه html نمي باشد"));
    EXPECT_EQ(in2.settings(),
              crlf({"B Lotus,14,N", "0", "12702173", "Tahoma,14,B", "0", "16777215", "Tahoma,12,N", "64"}));
}

} // namespace
} // namespace tavorin::test
