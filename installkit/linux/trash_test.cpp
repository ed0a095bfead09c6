/*
 * Moves files and a folder from a scratch home into its trash and checks both halves of each
 * entry: the content under files/ and the matching record under info/. The second test makes sure
 * that a failed move returns a message and leaves no record behind. An empty string from
 * moveToTrash means success.
 */
#include "installkit/test_home.h"

#include <gtest/gtest.h>

#include <regex>

namespace tavorin::test {
namespace {

namespace fs = std::filesystem;

TEST(Trash, EntriesMoveIntoTheHomeTrashWithWhereTheyCameFrom) {
    ScratchHome h;
    h.write("home/My Lib/book.txt", "text");
    h.write("home/My Lib/data/LibMain.dbf", "table");
    h.write("home/Other/book.txt", "other");
    auto p = h.platform();
    const fs::path trash = h.home() / ".local/share/Trash";
    EXPECT_EQ(p.shell->moveToTrash((h.home() / "My Lib/book.txt").string()), "");
    EXPECT_EQ(p.shell->moveToTrash((h.home() / "My Lib/data").string()), "") << "a folder goes whole";
    EXPECT_EQ(p.shell->moveToTrash((h.home() / "Other/book.txt").string()), "") << "same name, new entry";

    EXPECT_FALSE(fs::exists(h.home() / "My Lib/book.txt"));
    EXPECT_EQ(readBytes(trash / "files/book.txt"), "text");
    EXPECT_EQ(readBytes(trash / "files/data/LibMain.dbf"), "table");
    // book.txt is already taken in the trash, so the second file of that name gets the suffix .2,
    // and its record follows suit.
    EXPECT_EQ(readBytes(trash / "files/book.txt.2"), "other");
    const std::string info = readBytes(trash / "info/book.txt.trashinfo");
    // regex_match has to cover the whole text, so a missing, extra or reordered line fails the
    // test.
    const std::regex form(
        "\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(info, m, form)) << info;
    // The home trash records absolute paths, with the space written as %20.
    EXPECT_EQ(m[1].str(), h.env().home + "/My%20Lib/book.txt");
    const std::string second = readBytes(trash / "info/book.txt.2.trashinfo");
    ASSERT_TRUE(std::regex_match(second, m, form)) << second;
    EXPECT_EQ(m[1].str(), h.env().home + "/Other/book.txt");
    EXPECT_TRUE(fs::exists(trash / "info/data.trashinfo"));
}

TEST(Trash, AnEntryThatIsNotThereIsReportedAndLeavesNoInfo) {
    ScratchHome h;
    auto p = h.platform();
    EXPECT_NE(p.shell->moveToTrash((h.home() / "gone").string()), "");
    EXPECT_FALSE(fs::exists(h.home() / ".local/share/Trash/info/gone.trashinfo"));
}

} // namespace
} // namespace tavorin::test
