// Starting programs on Windows, under Wine: each argument arrives whole whatever it holds, a run ends
// at its limit while the caller keeps painting, and batch files are no programs.
#include "reader/platform/programs.h"
#include "reader/platform/test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace tavorin;
namespace fs = std::filesystem;

namespace {

// The test program writes into its working directory: this test's own folder.
struct InFolder {
    // The folder is made before it is entered, and the destructor's body goes back before the
    // members are destroyed: Windows does not remove a directory that is some process's current
    // one.
    test::ScratchDir dir;
    fs::path before = fs::current_path();
    InFolder() { fs::current_path(dir.path()); }
    ~InFolder() { fs::current_path(before); }
};

TEST(Win32Programs, EveryArgumentArrivesWholeAndTheExitCodeComesBack) {
    InFolder f;
    const fs::path exe = f.dir.path() / "tool.exe";
    fs::copy_file(TEST_PROGRAM, exe);
    // The hard cases for quoting: spaces, inner quotes, backslashes at the end (one that would
    // otherwise escape the closing quote), a backslash before a quote, an empty argument, and
    // characters the command interpreter would act on. The second argument, 7, is also the exit
    // code expected back.
    const std::vector<std::string> args = {"0",        "7",      "two words", "a \"quoted\" word", "back\\",
                                           "tail\\\\", "x\\\"y", "",          "& | > %PATH%"};
    const RunOutcome r = runProgram(exe.string(), args, std::chrono::seconds(20));
    ASSERT_TRUE(r.started);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 7);
    std::string want = f.dir.path().string();
    // The first argument is left out of the expected text; the empty one must still show as an
    // empty line.
    for (size_t i = 1; i < args.size(); ++i)
        want += "\n" + args[i];
    EXPECT_EQ(test::readBytes(f.dir.path() / "started"), want);
}

TEST(Win32Programs, ARunEndsAtItsLimitWhileTheCallerPaints) {
    InFolder f;
    const fs::path exe = f.dir.path() / "slow.exe";
    fs::copy_file(TEST_PROGRAM, exe);
    int painted = 0;
    const auto start = std::chrono::steady_clock::now();
    // The wait is cut into slices of 10 ms with a callback after each, so 300 ms allows about 30
    // calls; asking for more than 5 leaves slack for a slow machine.
    const RunOutcome r =
        runProgram(exe.string(), {"30000"}, std::chrono::milliseconds(300), [&] { ++painted; });
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    // At the limit the loop ends without reading an exit code.
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_GT(painted, 5);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(startProgram(exe.string(), {"0"})) << "started without waiting";
    EXPECT_FALSE(startProgram((f.dir.path() / "missing.exe").string(), {}));
}

TEST(Win32Programs, FoundAlongPathWithOrWithoutTheirExtensionButNoBatchFiles) {
    InFolder f;
    fs::copy_file(TEST_PROGRAM, f.dir.path() / "tool.exe");
    test::ScratchDir other;
    other.write("script.bat", "@echo off\r\n");
    // The batch file's folder comes first, so the search has to pass over it to reach the tool.
    const std::string path = other.path().string() + ";" + f.dir.path().string();
    const char* old = std::getenv("PATH");
    // Copied, because changing the variable may invalidate the pointer from getenv.
    const std::string saved = old ? old : "";
    _putenv_s("PATH", path.c_str());
    EXPECT_EQ(findProgram("tool"), f.dir.path() / "tool.exe");
    EXPECT_EQ(findProgram("tool.exe"), f.dir.path() / "tool.exe");
    EXPECT_EQ(findProgram("script"), std::nullopt);
    EXPECT_EQ(findProgram("script.bat"), std::nullopt);
    EXPECT_FALSE(isExecutableFile(other.path() / "script.bat"));
    EXPECT_TRUE(isExecutableFile(f.dir.path() / "tool.exe"));
    _putenv_s("PATH", saved.c_str());
    // A name holding a separator is tested as it stands, without PATH, which is restored by now.
    EXPECT_EQ(findProgram((f.dir.path() / "tool.exe").string()), f.dir.path() / "tool.exe") << "a path";
}

} // namespace
