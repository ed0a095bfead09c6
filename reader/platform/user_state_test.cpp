/*
 * Takes a state file through its life in a scratch folder: missing, written, replaced, read back
 * and set aside. A second test checks how the folder is chosen from the environment, which it
 * changes for the whole process and puts back afterwards.
 */
#include "reader/platform/test_support.h"
#include "reader/platform/user_state.h"

#include <gtest/gtest.h>

using namespace tavorin;
using tavorin::test::readBytes;
using tavorin::test::ScratchDir;
namespace fs = std::filesystem;

TEST(UserState, WrittenWholeReadBackAndSetAsideWhenDamaged) {
    ScratchDir dir;
    const fs::path folder = dir.path() / "config" / "tavorin"; // made on the first write
    EXPECT_EQ(readUserState(folder, "positions"), std::nullopt);
    ASSERT_TRUE(writeUserState(folder, "positions", "one"));
    // Shorter than the first content, so bytes left over from "one" would show up in the read
    // below.
    ASSERT_TRUE(writeUserState(folder, "positions", "2"));
    EXPECT_EQ(readUserState(folder, "positions"), "2");
#ifndef _WIN32
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
#endif

    const auto aside = setAsideUserState(folder, "positions", "cut short");
    ASSERT_TRUE(aside);
    EXPECT_EQ(readBytes(*aside), "2");
    EXPECT_EQ(readUserState(folder, "positions"), std::nullopt);
    EXPECT_EQ(setAsideUserState(folder, "positions", "again"), std::nullopt); // nothing left to move

    EXPECT_FALSE(writeUserState({}, "positions", "x")); // no folder to be had
    EXPECT_EQ(readUserState({}, "positions"), std::nullopt);
}

#ifndef _WIN32
TEST(UserState, FolderFollowsTheConfigHome) {
    // The value is copied because setenv may invalidate the pointer getenv returned; hadConfig
    // tells an unset variable from an empty one, so that the end can restore either.
    const std::string oldConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    const bool hadConfig = std::getenv("XDG_CONFIG_HOME") != nullptr;
    setenv("XDG_CONFIG_HOME", "/x/config", 1);
    EXPECT_EQ(userStateFolder(), fs::path("/x/config/tavorin"));
    setenv("XDG_CONFIG_HOME", "relative", 1); // not absolute: ignored, as XDG says
    EXPECT_EQ(userStateFolder(), fs::path(std::getenv("HOME")) / ".config" / "tavorin");
    if (hadConfig)
        setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}
#endif
