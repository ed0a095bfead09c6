#include "reader/platform/files.h"
#include "reader/platform/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace tavorin;
using tavorin::test::readBytes;
using tavorin::test::ScratchDir;
namespace fs = std::filesystem;

TEST(Files, CreateNewFileNeverWritesThroughWhatExists) {
    ScratchDir dir;
    const fs::path p = dir.path() / "a.txt";
    EXPECT_EQ(createNewFile(p, "one"), CreateResult::Created);
    EXPECT_EQ(createNewFile(p, "two"), CreateResult::Exists);
    EXPECT_EQ(readBytes(p), "one");
#ifndef _WIN32
    const fs::path target = dir.path() / "target";
    fs::create_symlink(target, dir.path() / "link");
    EXPECT_EQ(createNewFile(dir.path() / "link", "x"), CreateResult::Exists);
    EXPECT_FALSE(fs::exists(target));
#endif
    EXPECT_EQ(createNewFile(dir.path() / "no/such/folder.txt", "x"), CreateResult::Failed);
}

TEST(Files, AppendReadReplace) {
    ScratchDir dir;
    const fs::path p = dir.path() / "log";
    EXPECT_TRUE(appendToFile(p, "a\r\n"));
    EXPECT_TRUE(appendToFile(p, "b\r\n"));
    EXPECT_EQ(readWholeFile(p), "a\r\nb\r\n");
    EXPECT_TRUE(writeWholeFile(p, "c"));
    EXPECT_EQ(readWholeFile(p), "c");
    EXPECT_EQ(readWholeFile(dir.path() / "missing"), std::nullopt);
    EXPECT_EQ(readWholeFile(dir.path()), std::nullopt); // a folder has no text
    EXPECT_FALSE(appendToFile(dir.path() / "no/such", "x"));
    EXPECT_TRUE(canOpenOrCreate(dir.path() / "new"));
    EXPECT_EQ(readWholeFile(dir.path() / "new"), "");
    EXPECT_FALSE(canOpenOrCreate(dir.path()));
}

TEST(Files, ReplaceWholeFileSwapsTheFileAndNeverFollowsALink) {
    ScratchDir dir;
    const fs::path p = dir.path() / "lastbook.rec";
    EXPECT_TRUE(replaceWholeFile(p, "12")); // missing: made
    EXPECT_TRUE(replaceWholeFile(p, "3"));  // shorter content leaves nothing of the old
    EXPECT_EQ(readWholeFile(p), "3");
#ifndef _WIN32
    const fs::path target = dir.path() / "target";
    ASSERT_EQ(createNewFile(target, "keep"), CreateResult::Created);
    fs::remove(p);
    fs::create_symlink(target, p);
    EXPECT_TRUE(replaceWholeFile(p, "4"));
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(p)));
    EXPECT_EQ(readWholeFile(p), "4");
    EXPECT_EQ(readWholeFile(target), "keep");
#endif
    // A folder in the way cannot be replaced: false, and no new file is left beside it.
    fs::create_directory(dir.path() / "folder");
    EXPECT_FALSE(replaceWholeFile(dir.path() / "folder", "x"));
    EXPECT_FALSE(replaceWholeFile(dir.path() / "no" / "such", "x"));
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_NE(e.path().extension(), ".new") << e.path();
}

#ifndef _WIN32
using tavorin::test::PipeUnblocker;

// Pipes, devices, links and floods planted in place of the reader's small files: nothing hangs, nothing
// grows without bound, nothing is written where a link points.
TEST(Files, PlantedFilesNeitherHangNorFloodNorRedirect) {
    ScratchDir dir;
    const fs::path fifo = dir.path() / "PRINTER.CFG";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path zero = dir.path() / "zero";
    fs::create_symlink("/dev/zero", zero);
    const fs::path big = dir.path() / "lastbook.rec";
    {
        std::ofstream(big, std::ios::binary) << "12";
        fs::resize_file(big, 3ull << 30); // sparse: costs nothing on disk
    }
    const fs::path target = dir.path() / "outside";
    ASSERT_EQ(createNewFile(target, "keep"), CreateResult::Created);
    const fs::path link = dir.path() / "link";
    fs::create_symlink(target, link);

    {
        PipeUnblocker unblock(fifo);
        EXPECT_EQ(readWholeFile(fifo), std::nullopt);
        EXPECT_FALSE(appendToFile(fifo, "log line\r\n"));
        EXPECT_FALSE(canOpenOrCreate(fifo));
    }
    EXPECT_EQ(readWholeFile(zero, 4096), std::nullopt);
    EXPECT_EQ(readWholeFile(big, 4096), std::nullopt);
    // A file of exactly the limit is read; one byte more is not.
    const fs::path four = dir.path() / "four";
    ASSERT_EQ(createNewFile(four, "1234"), CreateResult::Created);
    EXPECT_EQ(readWholeFile(four, 4), "1234");
    EXPECT_EQ(readWholeFile(four, 3), std::nullopt);

    // A link is followed to a regular file unless refused; writes never go through it.
    EXPECT_EQ(readWholeFile(link), "keep");
    EXPECT_EQ(readWholeFile(link, kWholeFileLimit, Links::Refuse), std::nullopt);
    EXPECT_FALSE(appendToFile(link, "log line\r\n"));
    EXPECT_EQ(readBytes(target), "keep");
    const fs::path dangling = dir.path() / "dangling";
    fs::create_symlink(dir.path() / "created-outside", dangling);
    EXPECT_FALSE(canOpenOrCreate(dangling));
    EXPECT_FALSE(fs::exists(dir.path() / "created-outside"));
}
#endif
