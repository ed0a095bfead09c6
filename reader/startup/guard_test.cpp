/*
 * Checks how classify, guard and report turn exceptions into trap codes and messages, and how the
 * trap's answer steers what follows: carry on, run the step again or end the program. A recording
 * trap and a recording end handler take the place of the real ones, so a test sets `answer`,
 * provokes a failure and then reads `calls` and `ended`. The fixture resets this shared state and
 * installs both handlers before each test; a test that needs another trap replaces it in its own
 * body.
 */
#include "reader/startup/guard.h"

#include "reader/helpers/cp1256.h"
#include "reader/platform/paths.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <new>
#include <system_error>
#include <vector>

namespace tavorin {
namespace {

struct Call {
    int code;
    std::string routine;
    int line;
    std::string message;
};
std::vector<Call> calls;
TrapNext answer = TrapNext::GoOn;
std::vector<int> ended;

// Copies the routine name and message, so the records outlast the failed call. The retry policy is
// ignored: with the answer Retry nothing here bounds the repeats, and the step itself has to stop
// failing.
TrapNext recordingTrap(const CaughtError& e, std::string_view routine, int line, RetryPolicy&) {
    calls.push_back({e.code, std::string(routine), line, e.message});
    return answer;
}

class GuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        ended.clear();
        answer = TrapNext::GoOn;
        setTrapHandler(&recordingTrap);
        // Records the status instead of exiting, so control returns to the test after an End.
        setEndHandler([](int status) { ended.push_back(status); });
    }
    void TearDown() override {
        setTrapHandler(nullptr);
        setEndHandler(nullptr);
    }
};

int codeOf(std::exception_ptr e) {
    return classify(e).code;
}

TEST_F(GuardTest, FailuresMapOntoTheTrapCodes) {
    using std::filesystem::filesystem_error;
    // make_error_code on std::errc yields the generic category, so the cases name portable
    // conditions.
    auto fs = [](std::errc c) {
        return std::make_exception_ptr(filesystem_error("op", std::make_error_code(c)));
    };
    EXPECT_EQ(codeOf(std::make_exception_ptr(ReaderError(114, "index"))), 114);
    EXPECT_EQ(codeOf(std::make_exception_ptr(std::bad_alloc())), 43);
    EXPECT_EQ(codeOf(fs(std::errc::no_space_on_device)), 29);
    EXPECT_EQ(codeOf(fs(std::errc::io_error)), 1002);
    EXPECT_EQ(codeOf(fs(std::errc::permission_denied)), 1002);
    EXPECT_EQ(codeOf(fs(std::errc::device_or_resource_busy)), 3);
    EXPECT_EQ(codeOf(fs(std::errc::no_such_file_or_directory)), 1);
    // A system_error that carries no path gets the same code for a full disk as the
    // filesystem_error above.
    EXPECT_EQ(codeOf(std::make_exception_ptr(
                  std::system_error(std::make_error_code(std::errc::no_space_on_device)))),
              29);
    EXPECT_EQ(codeOf(std::make_exception_ptr(std::runtime_error("x"))), kOtherError);
    // An int is not a std::exception, so classify has to cope with thrown objects that have no
    // what().
    EXPECT_EQ(codeOf(std::make_exception_ptr(42)), kOtherError);
    EXPECT_EQ(classify(std::make_exception_ptr(ReaderError(5, "out of range"))).message, "out of range");
}

// The log is in the reader's code page: a path in a message, as the system spells it, is converted.
TEST_F(GuardTest, MessagesNamingFilesBecomeTheReadersText) {
    const std::string folder = "/home/u/کتابخانه فارسی";
    const std::string inCp1256 = "/home/u/" + cp1256::fromUtf8("کتابخانه فارسی");
    EXPECT_EQ(classify(std::make_exception_ptr(ReaderError(1002, "cannot write " + folder))).message,
              "cannot write " + inCp1256);
    // The layout of what() differs between standard libraries, so the checks below search for the
    // path instead of comparing the whole message.
    const std::filesystem::filesystem_error e("open", pathFromText(folder),
                                              std::make_error_code(std::errc::io_error));
    const std::string m = classify(std::make_exception_ptr(e)).message;
    EXPECT_NE(m.find(inCp1256), std::string::npos) << m;
    EXPECT_EQ(m.find(folder), std::string::npos);
    // A failure dealt with on the spot reaches the trap the same way.
    report(ReaderError(2091, folder + "/data/LibList.fpt: damaged"), "SEARCHMAIN");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].message, inCp1256 + "/data/LibList.fpt: damaged");
}

TEST_F(GuardTest, GoesOnAfterTheTrapWithRoutineAndLine) {
    int after = 0;
    // The guarded call must stay on the very next line: the expected number is this line plus one,
    // and even a comment between them breaks the test.
    const int line = __LINE__ + 1;
    const bool ok = guard("MENU3", [] { throw ReaderError(1, "missing"); });
    ++after;
    EXPECT_FALSE(ok);
    EXPECT_EQ(after, 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, 1);
    EXPECT_EQ(calls[0].routine, "MENU3");
    EXPECT_EQ(calls[0].line, line);
    // A step that succeeds returns true without entering the trap, so the count stays at 1.
    EXPECT_TRUE(guard("OK", [] {}));
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(GuardTest, ReportHandsAFailureDealtWithToTheTrapOnce) {
    answer = TrapNext::Retry; // no step to run again: reported once all the same
    const int line = __LINE__ + 1;
    report(ReaderError(2091, "record 144: damaged"), "SEARCHMAIN");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, 2091);
    EXPECT_EQ(calls[0].routine, "SEARCHMAIN");
    EXPECT_EQ(calls[0].line, line);
    answer = TrapNext::End;
    report(ReaderError(43, "memory"), "X");
    // A single entry shows that the first report, answered with Retry, did not end the program.
    EXPECT_EQ(ended, (std::vector<int>{1}));
}

TEST_F(GuardTest, RetryRunsTheStepAgainUntilItSucceeds) {
    answer = TrapNext::Retry;
    int runs = 0;
    EXPECT_TRUE(guard("OPEN", [&] {
        // Runs 1 and 2 throw and run 3 succeeds, which makes three runs but two trap calls.
        if (++runs < 3) throw ReaderError(1707, "no cdx");
    }));
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(GuardTest, TheRealTrapCoreBoundsAStepThatAlwaysFailsWith1707) {
    setTrapHandler([](const CaughtError& e, std::string_view, int, RetryPolicy& retries) {
        // The state is new on each call, so it cannot count the attempts; the bound has to come
        // from `retries`, which guard hands to the trap.
        SharedState state;
        return retries.decide(trapAction(e.code), true, state) == TrapThen::retry ? TrapNext::Retry
                                                                                  : TrapNext::GoOn;
    });
    int runs = 0;
    EXPECT_FALSE(guard("OPEN", [&] {
        ++runs;
        throw ReaderError(1707, "no cdx");
    }));
    EXPECT_EQ(runs, 1 + RetryPolicy::kMaxRetries);
}

TEST_F(GuardTest, EndEndsTheProgram) {
    answer = TrapNext::End;
    EXPECT_FALSE(guard("LOAD", [] { throw std::bad_alloc(); }));
    EXPECT_EQ(ended, std::vector<int>{1});
}

// The trap fails twice here, in a nested guard and by throwing. Re-entry would add a TRAP record
// to `calls`, and the exception must count as going on, so guard returns false.
TEST_F(GuardTest, AFailureInsideTheTrapNeverRecursesAndGoesOn) {
    setTrapHandler([](const CaughtError& e, std::string_view r, int l, RetryPolicy&) {
        calls.push_back({e.code, std::string(r), l, e.message});
        // The trap's own step fails: it must not enter the trap again.
        guard("TRAP", [] { throw ReaderError(1002, "log"); });
        throw std::runtime_error("the trap itself fails");
        // Never reached, but it gives the lambda its return type; without it the type would be
        // void.
        return TrapNext::Retry;
    });
    EXPECT_FALSE(guard("STEP", [] { throw ReaderError(3, "busy"); }));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].routine, "STEP");
}

TEST_F(GuardTest, WithoutATrapFailuresPropagate) {
    setTrapHandler(nullptr);
    // With no handler set, guard lets the exception out with its own type.
    EXPECT_THROW(guard("EARLY", [] { throw ReaderError(1, "x"); }), ReaderError);
}

} // namespace
} // namespace tavorin
