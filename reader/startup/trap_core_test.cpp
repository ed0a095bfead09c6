/*
 * Checks the log line byte for byte, the action and texts for each code, the limit on retries and,
 * outside Windows, special files in the log's place and the termination signal. The log tests work
 * in a scratch folder through a PathResolver and read the file back. The signal tests run in a
 * forked child, because a signal handler belongs to the whole process and the second signal is
 * meant to kill it.
 */
#include "reader/startup/trap_core.h"

#include "reader/helpers/cp1256.h"
#include "reader/platform/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace tavorin;
using tavorin::test::readBytes;
using tavorin::test::ScratchDir;
namespace fs = std::filesystem;

TEST(TrapLine, FieldsAndWidths) {
    // "MAIN" is padded with four blanks after the one in " P: ", which makes five; 12 is padded to
    // six after "E:", which has no blank of its own.
    EXPECT_EQ(composeTrapLine(12, "MAIN", 7, "Variable not found.", "1387/ 1/ 5", 9, 5),
              "D: 1/ 5 T:09:05 P:     MAIN E:    12 M: Variable not found. line: 7");
    // A name of 8 or more characters stands whole; a long code likewise.
    EXPECT_EQ(composeTrapLine(1234567, "READ_BOOK_TR", 120, "m", "1387/12/29", 23, 59),
              "D:12/29 T:23:59 P: READ_BOOK_TR E:1234567 M: m line: 120");
    // Eight characters are the edge where padding stops. The empty message leaves two blanks in a
    // row, one from each label around it.
    EXPECT_EQ(composeTrapLine(5, "EIGHTCHR", 1, "", "1387/ 1/ 5", 0, 0),
              "D: 1/ 5 T:00:00 P: EIGHTCHR E:     5 M:  line: 1");
    // Line breaks of the message are removed; the entry stays one line.
    EXPECT_EQ(composeTrapLine(1, "X", 2, "a\rb\r\nc\n", "1387/ 1/ 5", 9, 5),
              "D: 1/ 5 T:09:05 P:        X E:     1 M: abc line: 2");
}

TEST(TrapLog, AppendsCrLfLinesCreatingTheFolder) {
    ScratchDir dir;
    PathResolver paths(dir.path());
    SharedState state;
    state.tar = "1387/ 1/ 5";
    TrapEvent e;
    e.code = 12;
    e.routine = "MAIN";
    e.line = 7;
    e.message = cp1256::fromUtf8("پيام");
    // A fixed time keeps the clock out of the expected line.
    e.hour = 9;
    e.minute = 5;
    TrapReport r = trapCore(e, state, paths);
    EXPECT_TRUE(r.logged) << r.logError;
    // The same event goes in again under another code; both lines must be in the file, which shows
    // that the second call appends.
    e.code = 3;
    r = trapCore(e, state, paths);
    EXPECT_TRUE(r.logged);
    const std::string log = readBytes(dir.path() / "FONT/ERROR.MSG");
    const std::string msg = cp1256::fromUtf8("پيام");
    EXPECT_EQ(log, "D: 1/ 5 T:09:05 P:     MAIN E:    12 M: " + msg + " line: 7\r\n" +
                       "D: 1/ 5 T:09:05 P:     MAIN E:     3 M: " + msg + " line: 7\r\n");
}

// Where file names are case-sensitive, a second folder FONT made beside font would take the new
// line and leave the log read here unchanged.
TEST(TrapLog, ExistingFolderOfOtherCaseIsUsed) {
    ScratchDir dir;
    dir.write("font/error.msg", "old\r\n");
    PathResolver paths(dir.path());
    EXPECT_TRUE(appendTrapLine(paths, "new"));
    EXPECT_EQ(readBytes(dir.path() / "font/error.msg"), "old\r\nnew\r\n");
}

TEST(TrapLog, AFailedWriteIsReportedNotThrown) {
    ScratchDir dir;
    // A plain file of that name prevents the folder from being created.
    dir.write("FONT", "a file where the folder should be");
    PathResolver paths(dir.path());
    SharedState state;
    TrapEvent e;
    // The action of 1707 is retry, unlike the default goOn, so the check below proves that the
    // code was still looked up after the failed write.
    e.code = 1707;
    TrapReport r;
    EXPECT_NO_THROW(r = trapCore(e, state, paths));
    EXPECT_FALSE(r.logged);
    EXPECT_FALSE(r.logError.empty());
    EXPECT_EQ(r.action.then, TrapThen::retry); // the trap still answers
    EXPECT_NE(r.line.find("E:  1707"), std::string::npos);
}

TEST(TrapActions, TableByCode) {
    struct Case {
        int code;
        TrapShows shows;
        TrapThen yes, no;
    };
    // Codes 1 and 2091 have no row in the table and stand for the default. Where no question is
    // shown both outcomes are equal, because the answer is ignored.
    const Case cases[] = {
        {67, TrapShows::stopBox, TrapThen::goOn, TrapThen::goOn},
        {1707, TrapShows::nothing, TrapThen::retry, TrapThen::retry},
        {1907, TrapShows::nothing, TrapThen::cancel, TrapThen::cancel},
        {3, TrapShows::nothing, TrapThen::goOn, TrapThen::goOn},
        {4, TrapShows::nothing, TrapThen::goOn, TrapThen::goOn},
        {5, TrapShows::nothing, TrapThen::cancel, TrapThen::cancel},
        {114, TrapShows::noticeUntilKey, TrapThen::goOn, TrapThen::goOn},
        {8, TrapShows::question, TrapThen::goOn, TrapThen::end},
        {43, TrapShows::question, TrapThen::goOn, TrapThen::end},
        {26, TrapShows::nothing, TrapThen::goOn, TrapThen::goOn},
        {29, TrapShows::question, TrapThen::goOn, TrapThen::end},
        {1002, TrapShows::question, TrapThen::goOn, TrapThen::end},
        {108, TrapShows::transientNotice, TrapThen::goOn, TrapThen::goOn},
        {109, TrapShows::transientNotice, TrapThen::goOn, TrapThen::goOn},
        {110, TrapShows::transientNotice, TrapThen::goOn, TrapThen::goOn},
        {125, TrapShows::question, TrapThen::retry, TrapThen::cancel},
        {1, TrapShows::nothing, TrapThen::goOn, TrapThen::goOn},
        {2091, TrapShows::nothing, TrapThen::goOn, TrapThen::goOn},
    };
    for (const Case& c : cases) {
        const TrapAction a = trapAction(c.code, "/lib/data/LibList.dbf");
        EXPECT_EQ(a.shows, c.shows) << c.code;
        // Each answer gets its own state and policy; a flag or retry count left by the first would
        // distort the second.
        SharedState s1, s2;
        RetryPolicy p1, p2;
        EXPECT_EQ(p1.decide(a, true, s1), c.yes) << c.code;
        EXPECT_EQ(p2.decide(a, false, s2), c.no) << c.code;
        EXPECT_EQ(s1.addam, c.yes == TrapThen::cancel) << c.code;
        EXPECT_EQ(s2.addam, c.no == TrapThen::cancel) << c.code;
        // Holds in both directions: a box without text fails, and so does a silent action that
        // carries one.
        EXPECT_EQ(a.text.empty(), c.shows == TrapShows::nothing) << c.code;
        EXPECT_EQ(a.printerOff, c.code == 125);
        // The questions end in the Arabic question mark, so an ASCII one does not belong in these
        // texts.
        EXPECT_TRUE(cp1256::toUtf8(a.text).find('?') == std::string::npos) << c.code;
    }
    // The same code with the printer ready skips its row and falls back to the default action.
    const TrapAction ready = trapAction(125, {}, true);
    EXPECT_EQ(ready.shows, TrapShows::nothing);
    EXPECT_EQ(ready.then, TrapThen::goOn);
}

TEST(TrapActions, TextsAndCaptions) {
    // The action holds cp1256, so it is converted back for comparison with the UTF-8 literals.
    auto utf8 = [](const TrapAction& a) { return cp1256::toUtf8(a.text); };
    EXPECT_EQ(
        utf8(trapAction(114, "/lib/data/LibList.dbf")),
        "اطلاعات فايل  [/lib/data/LibList.dbf]   نياز به بازسازي ايندكس دارند لطفا بعد از بازسازي برنامه را "
        "مجددا اجرا نمائيد");
    EXPECT_EQ(utf8(trapAction(43)), " برنامه با كمبود حافظه مواجه شده آيا ادامه مى دهيد؟  ");
    EXPECT_EQ(utf8(trapAction(8)), utf8(trapAction(43)));
    EXPECT_EQ(utf8(trapAction(29)), " برنامه با كمبود هاردديسك مواجه شده آيا ادامه مى دهيد؟  ");
    EXPECT_EQ(utf8(trapAction(1002)),
              " برنامه با اشكال در خواندن و نوشتن اطلاعات مواجه شده آيا ادامه مى دهيد؟  ");
    EXPECT_EQ(utf8(trapAction(125)),
              " برنامه با اشكال در ادامه ارسال اطلاعات براي چاپگر مواجه شده آيا ادامه مى دهيد؟  ");
    EXPECT_EQ(utf8(trapAction(108)), "اين فايل توسط كاربران شبكه در حال استفاده مي باشد");
    EXPECT_EQ(utf8(trapAction(109)), "اين ركورد توسط كاربران شبكه در حال استفاده مي باشد");
    EXPECT_EQ(utf8(trapAction(110)), "نياز به بازكردن فايل در مد انحصاري  و بدون شبكه مي باشد");
    EXPECT_EQ(cp1256::toUtf8(trapAction(29).caption), "خطا ");
    EXPECT_EQ(cp1256::toUtf8(trapAction(67).caption), "اخطار");
    // The question texts keep the Arabic letter forms of the original: alef maksura in "مى", kaf.
    EXPECT_NE(trapAction(43).text.find("\xE3\xEC "), std::string::npos);
    // In cp1256 kaf is the byte DF and the Persian keheh is 98, so the raw byte tells the two
    // apart.
    EXPECT_NE(trapAction(43).text.find('\xDF'), std::string::npos);
}

TEST(TrapActions, LanguageTextHasTenPartsAndTwoEmptyLines) {
    const std::string text = cp1256::toUtf8(trapAction(67).text);
    std::vector<std::string> parts;
    std::stringstream in(text);
    // Splitting at each carriage return turns a doubled one into an empty string, so the empty
    // lines can be counted.
    for (std::string p; std::getline(in, p, '\r');)
        parts.push_back(p);
    // Nine separators and two extra returns make eleven breaks, hence twelve pieces.
    ASSERT_EQ(parts.size(), 12u);
    EXPECT_EQ(parts[0], "تنظيمات مربوط به زباني يوني كد در كنترل پنل درست انجام نشده است ");
    EXPECT_EQ(parts[1], "");
    EXPECT_EQ(parts[2], "1) Start ");
    EXPECT_EQ(parts[7], "6) Select To Languague To Match .... non-Unicode Programs ...");
    EXPECT_EQ(parts[8], "7) change to Arabic Langauge ");
    EXPECT_EQ(parts[9], "8) Ok and Restart System");
    EXPECT_EQ(parts[10], "");
    EXPECT_EQ(parts[11], "        را مرور كنيد help\\help1.htm براي توضيحات بيشتر فايل   ");
    EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(TrapRetry, AutomaticRetriesAreBoundedUserRetriesAreNot) {
    SharedState state;
    RetryPolicy policy;
    const TrapAction index = trapAction(1707);
    for (int i = 0; i < RetryPolicy::kMaxRetries; ++i)
        EXPECT_EQ(policy.decide(index, true, state), TrapThen::retry);
    EXPECT_EQ(policy.decide(index, true, state), TrapThen::goOn);
    // The refused fourth retry is not counted, so the count stays at the limit.
    EXPECT_EQ(policy.retries(), RetryPolicy::kMaxRetries);

    RetryPolicy printer;
    const TrapAction notReady = trapAction(125);
    // Ten is well past the limit of 3, and the count stays out of it because the user answers each
    // time.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(printer.decide(notReady, true, state), TrapThen::retry);
    EXPECT_FALSE(state.addam);
    // The same policy still obeys No after all those retries, and only this answer sets the flag.
    EXPECT_EQ(printer.decide(notReady, false, state), TrapThen::cancel);
    EXPECT_TRUE(state.addam);
}

#ifndef _WIN32
// A log planted as a link to an outside file or as a pipe: nothing is written there and nothing waits.
TEST(TrapLog, NeverWritesThroughALinkNorWaitsOnAPipe) {
    ScratchDir dir;
    PathResolver paths(dir.path());
    fs::create_directories(dir.path() / "FONT");
    const fs::path outside = dir.path() / "outside.txt";
    // The temporary stream closes at the end of the statement, so "keep" is on disk before the
    // append is tried.
    std::ofstream(outside) << "keep";
    fs::create_symlink(outside, dir.path() / "FONT" / "ERROR.MSG");
    std::string why;
    EXPECT_FALSE(appendTrapLine(paths, "line", &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(readBytes(outside), "keep");

    // Removes the link itself, not the file it points to, which frees the name for the pipe.
    fs::remove(dir.path() / "FONT" / "ERROR.MSG");
    ASSERT_EQ(::mkfifo((dir.path() / "FONT" / "ERROR.MSG").c_str(), 0600), 0);
    // A reader at the pipe's other end: an open that does not check the kind would write into it.
    const int reader = ::open((dir.path() / "FONT" / "ERROR.MSG").c_str(), O_RDONLY | O_NONBLOCK);
    // With O_NONBLOCK the open for reading succeeds at once although nobody writes. It also gives
    // the pipe a reader, without which a non-blocking open for writing would fail by itself and
    // prove nothing.
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(appendTrapLine(paths, "line"));
    char buf[16];
    // 0 means end of file with no writer and -1 an error; a positive count would mean that the
    // line had reached the pipe.
    EXPECT_LE(::read(reader, buf, sizeof buf), 0);
    ::close(reader);
}

namespace {
// Runs body in a child process and returns its wait status; a child still running after the time
// allowed is killed (SIGKILL) and reported so.
int inChild(const std::function<void()>& body, std::chrono::seconds allowed = std::chrono::seconds(5)) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A body may end the child with a status of its own; otherwise it ends with 0. _exit keeps
        // the child from returning into the test runner and from running the parent's exit
        // handlers.
        body();
        ::_exit(0);
    }
    const auto until = std::chrono::steady_clock::now() + allowed;
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, so the loop can watch the time
    // limit between polls of 10 ms.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            // The status now says killed by SIGKILL, so WIFEXITED is false for the caller and a
            // hung child fails the test instead of blocking it.
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}
} // namespace

// A reader blocked in a call when the system asks it to end is woken, not left in a restarted call;
// a second request ends it at once.
TEST(TerminationSignal, InterruptsABlockedCallAndTheSecondEndsTheProcess) {
    ScratchDir dir;
    // Opening a pipe for reading blocks until a writer comes, and none does here, so only the
    // signal can end the wait.
    const fs::path fifo = dir.path() / "PRINTER.CFG";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int status = inChild([&] {
        // The child inherits both ends of the pipe: its handler writes to fds[1] and the child
        // itself reads fds[0], in place of the event loop.
        installTerminationHandler(fds[1]);
        // Someone sends the signal while the child waits in an open that has no other end.
        if (::fork() == 0) {
            ::usleep(200 * 1000);
            ::kill(::getppid(), SIGTERM);
            ::_exit(0);
        }
        // The signal comes about 200 ms later. Without SA_RESTART the open returns -1 with EINTR;
        // with it the open would start again and wait until the child is killed.
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        char c = 0;
        // The handler has run by the time the open is interrupted, so its byte is already in the
        // pipe and this read does not wait.
        const bool told = ::read(fds[0], &c, 1) == 1 && c == 1;
        ::_exit(fd < 0 && errno == EINTR && told ? 0 : 3);
    });
    ASSERT_TRUE(WIFEXITED(status)) << "blocked for good (status " << status << ")";
    // Status 3 means that the open was not interrupted as expected or that the byte did not
    // arrive.
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The first signal runs the handler and, through SA_RESETHAND, restores the default action,
    // which the second one then meets.
    const int twice = inChild([&] {
        installTerminationHandler(fds[1]);
        ::raise(SIGTERM); // the first only asks
        ::raise(SIGTERM); // the second ends the process
        ::_exit(0);
    });
    // A normal exit with 0 would mean that the child had outlived the second signal.
    EXPECT_TRUE(WIFSIGNALED(twice) && WTERMSIG(twice) == SIGTERM) << "status " << twice;
    ::close(fds[0]);
    ::close(fds[1]);
}
#endif
