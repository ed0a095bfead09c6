// The volumes setup offers and their figures: every mounted file system a user can write to, each
// with its own free space and size.
#include "installkit/test_home.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavorin::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::IsSupersetOf;
using ::testing::Not;

// Keeps the order of list(), so the tests can check which root comes first.
std::vector<std::string> roots(installkit::Volumes& volumes) {
    std::vector<std::string> out;
    for (const installkit::Volume& v : volumes.list())
        out.push_back(v.root);
    return out;
}

TEST(Volumes, AFileSystemMountedOnAFolderIsListedWithItsOwnFigures) {
    ScratchHome h;
    const std::size_t size = 5 * 1024 * 1024;
    // Declared after the scratch home and so destroyed before it: the tmpfs is detached before the
    // home's folders are deleted.
    TmpfsMount small(h.home() / "small", size);
    if (!small.failure().empty()) GTEST_SKIP() << small.failure();
    // Made after the mount, so that Apps lies inside the tmpfs; Tavorin/data below it is left
    // missing for the loop.
    fs::create_directories(small.path() / "Apps");
    auto p = h.platform();
    const auto listed = roots(*p.volumes);
    // An assertion that ends the test, because front() on an empty vector is undefined.
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.front(), "/");
    EXPECT_THAT(listed, Contains(small.path().string()));
    // A folder not made yet counts as the nearest one there: the target of an installation.
    for (const fs::path& folder : {small.path(), small.path() / "Apps", small.path() / "Apps/Tavorin/data"}) {
        EXPECT_EQ(p.volumes->totalSize(folder.string()), int64_t(size)) << folder;
        // The lower bound leaves room for what the file system itself uses: of 5242880 bytes, more
        // than 4718592 must be free.
        EXPECT_GT(p.volumes->freeSpace(folder.string()), int64_t(size) * 9 / 10) << folder;
        EXPECT_LE(p.volumes->freeSpace(folder.string()), int64_t(size)) << folder;
    }
    // The home is the parent of the mount point, so an answer taken from the wrong side of the
    // mount would show here.
    EXPECT_NE(p.volumes->totalSize(h.home().string()), int64_t(size)) << "the home's own file system";
}

TEST(Volumes, TheMountTableGivesWritableFoldersAndLeavesTheSystemsMountsOut) {
    ScratchHome h;
    const fs::path data = h.root() / "data", blank = h.root() / "with blank", ro = h.root() / "read-only";
    for (const fs::path& d : {data, blank, ro})
        fs::create_directories(d);
    // Both get rw entries below, so only what is at the path can rule them out: a regular file,
    // and nothing at all.
    const fs::path file = h.write("a-file", "x"), gone = h.root() / "gone";
    // Blanks in mount points are written as \040.
    std::string table = "proc /proc proc rw 0 0\n"
                        "sysfs /sys sysfs rw 0 0\n"
                        "tmpfs /sys/fs/cgroup tmpfs rw 0 0\n"
                        "udev /dev devtmpfs rw 0 0\n"
                        "tmpfs /dev/shm tmpfs rw 0 0\n"
                        "tmpfs /run tmpfs rw 0 0\n"
                        "tmpfs /run/user/0 tmpfs rw 0 0\n"
                        "/dev/vda1 / ext4 rw,relatime 0 0\n";
    table += "tmpfs " + data.string() + " tmpfs rw,size=5120k 0 0\n";
    // The doubled backslash puts the four characters \040 into the table; a single one would be
    // C++'s octal escape for a blank and would split the field.
    table += "/dev/vdb1 " + h.root().string() + "/with\\040blank ext4 rw 0 0\n";
    // The folder itself is an ordinary one in the scratch home; only the ro option marks it as
    // read-only.
    table += "tmpfs " + ro.string() + " tmpfs ro 0 0\n";
    table += "/dev/vdc1 " + file.string() + " ext4 rw 0 0\n"; // a file bound over a file
    table += "overlay " + gone.string() + " overlay rw 0 0\n";
    auto env = h.env();
    // env is a copy, so the scratch home's own environment keeps its mount table setting.
    env.mountTable = h.write("mounts", table).string();
    auto p = installkit::linuxos::makePlatform(env);
    const auto listed = roots(*p.volumes);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.front(), "/");
    EXPECT_THAT(listed, IsSupersetOf({data.string(), blank.string()}));
    for (const std::string& left :
         std::vector<std::string>{"/proc", "/sys", "/sys/fs/cgroup", "/dev", "/dev/shm", "/run",
                                  "/run/user/0", ro.string(), file.string(), gone.string()})
        EXPECT_THAT(listed, Not(Contains(left)));
}

} // namespace
} // namespace tavorin::test
