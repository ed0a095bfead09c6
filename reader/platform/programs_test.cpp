// What programs the reader starts inherit of it.

#include "reader/platform/files.h"
#include "reader/platform/programs.h"
#include "reader/platform/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace tavorin;
namespace fs = std::filesystem;

// They keep none of its own files: a program left running after the reader (the office suite showing
// a note, the user's browser) would otherwise hold the sockets of the HTML engine's helper processes
// open, and those helpers would outlive the reader.
TEST(Programs, StartedProgramsInheritNoFileOfTheReader) {
    tavorin::test::ScratchDir dir;
    // A descriptor the system would hand on: no close-on-exec, as the HTML engine's sockets have.
    const int opened = ::open(dir.write("held", "x").c_str(), O_RDONLY);
    const int held = ::fcntl(opened, F_DUPFD, 100); // clear of what the shell opens for itself
    ASSERT_GT(held, 2);
    const auto fdsOf = [&](const std::string& name) {
        return "ls /proc/$$/fd > " + (dir.path() / name).string() + ".tmp && mv " +
               (dir.path() / name).string() + ".tmp " + (dir.path() / name).string();
    };
    ASSERT_TRUE(startProgram("/bin/sh", {"-c", fdsOf("detached")}));
    const RunOutcome run = runProgram("/bin/sh", {"-c", fdsOf("waited")}, std::chrono::seconds(20));
    EXPECT_EQ(run.exitCode, 0);
    for (const char* name : {"detached", "waited"}) {
        std::optional<std::string> fds;
        for (int i = 0; i < 200 && !(fds = readRegularFile(dir.path() / name)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(fds) << name;
        EXPECT_EQ(("\n" + *fds).find("\n" + std::to_string(held) + "\n"), std::string::npos)
            << name << ": " << *fds;
    }
    ::close(held);
    ::close(opened);
}

// What the reader changed for itself and its engine reaches the programs it starts as it was.
TEST(OutsideEnvironment, ProgramsGetTheVariablesAsTheUserHadThem) {
    setOutsideEnvironment({{"TAVORIN_TEST_CHANGED", "users"}, {"TAVORIN_TEST_ADDED", std::nullopt}});
    EXPECT_EQ(
        detail::outsideEnvironment({"PATH=/bin", "TAVORIN_TEST_CHANGED=readers", "TAVORIN_TEST_ADDED=1"}),
        (std::vector<std::string>{"PATH=/bin", "TAVORIN_TEST_CHANGED=users"}));

    ::setenv("TAVORIN_TEST_CHANGED", "readers", 1);
    ::setenv("TAVORIN_TEST_ADDED", "1", 1);
    const RunOutcome run = runProgram(
        "sh", {"-c", "test \"$TAVORIN_TEST_CHANGED\" = users && test -z \"${TAVORIN_TEST_ADDED+set}\""},
        std::chrono::seconds(10));
    EXPECT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 0);
    setOutsideEnvironment({});
}
