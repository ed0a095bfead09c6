/*
 * Turns a caught error into a line appended to the log and into an action chosen by error code.
 * trapCore composes the line, appends it and then looks up the action, so a failed write still
 * leaves the caller an answer. The caller passes that action and the user's reply to
 * RetryPolicy::decide, which keeps the retry count and may set the shared flag addam. The texts
 * are held as UTF-8 and converted to cp1256 while an action is built. Outside Windows a SIGTERM
 * handler hands the request to end over to the event loop through a file descriptor.
 */
#include "reader/startup/trap_core.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/m2sh.h"
#include "reader/platform/files.h"

#include <iterator>
#ifndef _WIN32
#include <csignal>
#include <unistd.h>
#endif

namespace tavorin {

namespace {

// The texts of the trap, as the user sees them.
constexpr const char* kStopCaption = "اخطار";
constexpr const char* kQuestionCaption = "خطا ";
constexpr const char* kIndexNoticeBefore = "اطلاعات فايل  [";
constexpr const char* kIndexNoticeAfter =
    "]   نياز به بازسازي ايندكس دارند لطفا بعد از بازسازي برنامه را مجددا اجرا نمائيد";
// languageText() places the empty lines by index, so a part added or removed before index 8 moves
// the second one.
constexpr const char* kLanguageParts[] = {
    "تنظيمات مربوط به زباني يوني كد در كنترل پنل درست انجام نشده است ",
    "1) Start ",
    "2) Setting",
    "3) Control Panel",
    "4) Regional and Language Options",
    "5) Advance ",
    "6) Select To Languague To Match .... non-Unicode Programs ...",
    "7) change to Arabic Langauge ",
    "8) Ok and Restart System",
    "        را مرور كنيد help\\help1.htm براي توضيحات بيشتر فايل   ",
};

// A null text leaves the action's text empty; onNo counts only for a question.
struct TrapRow {
    int code;
    TrapShows shows;
    const char* text; // UTF-8
    TrapThen then;
    TrapThen onNo;
};

// A code without a row gets the default TrapAction: show nothing and go on. Codes 67 and 114 are
// answered before the table is searched because their texts are put together at run time.
constexpr TrapRow kRows[] = {
    {1707, TrapShows::nothing, nullptr, TrapThen::retry, TrapThen::retry},
    {1907, TrapShows::nothing, nullptr, TrapThen::cancel, TrapThen::cancel},
    {3, TrapShows::nothing, nullptr, TrapThen::goOn, TrapThen::goOn},
    {4, TrapShows::nothing, nullptr, TrapThen::goOn, TrapThen::goOn},
    {5, TrapShows::nothing, nullptr, TrapThen::cancel, TrapThen::cancel},
    {26, TrapShows::nothing, nullptr, TrapThen::goOn, TrapThen::goOn},
    {8, TrapShows::question, " برنامه با كمبود حافظه مواجه شده آيا ادامه مى دهيد؟  ", TrapThen::goOn,
     TrapThen::end},
    {43, TrapShows::question, " برنامه با كمبود حافظه مواجه شده آيا ادامه مى دهيد؟  ", TrapThen::goOn,
     TrapThen::end},
    {29, TrapShows::question, " برنامه با كمبود هاردديسك مواجه شده آيا ادامه مى دهيد؟  ", TrapThen::goOn,
     TrapThen::end},
    {1002, TrapShows::question, " برنامه با اشكال در خواندن و نوشتن اطلاعات مواجه شده آيا ادامه مى دهيد؟  ",
     TrapThen::goOn, TrapThen::end},
    {108, TrapShows::transientNotice, "اين فايل توسط كاربران شبكه در حال استفاده مي باشد", TrapThen::goOn,
     TrapThen::goOn},
    {109, TrapShows::transientNotice, "اين ركورد توسط كاربران شبكه در حال استفاده مي باشد", TrapThen::goOn,
     TrapThen::goOn},
    {110, TrapShows::transientNotice, "نياز به بازكردن فايل در مد انحصاري  و بدون شبكه مي باشد",
     TrapThen::goOn, TrapThen::goOn},
    {125, TrapShows::question,
     " برنامه با اشكال در ادامه ارسال اطلاعات براي چاپگر مواجه شده آيا ادامه مى دهيد؟  ", TrapThen::retry,
     TrapThen::cancel},
};

// Pads but does not cut: "MAIN" at width 8 gets four blanks. The size check also keeps the
// unsigned subtraction from wrapping round for longer texts.
std::string padFront(std::string_view text, size_t width) {
    std::string out;
    if (text.size() < width) out.assign(width - text.size(), ' ');
    out += text;
    return out;
}

// A value outside 0 to 99 becomes "00", so the field keeps its width; 5 gives "05".
std::string twoDigits(int n) {
    if (n < 0 || n > 99) n = 0;
    return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// Code 67: the parts joined by carriage returns, an empty line after the first and the ninth.
std::string languageText() {
    std::string out;
    for (size_t i = 0; i < std::size(kLanguageParts); ++i) {
        if (i > 0) out += '\r';
        out += kLanguageParts[i];
        // This return and the one put before the next part make the empty line. Ten parts give
        // nine separators and two extra returns, so twelve lines.
        if (i == 0 || i == 8) out += '\r';
    }
    return cp1256::fromUtf8(out);
}

} // namespace

std::string composeTrapLine(int code, std::string_view routine, long long line, std::string_view message,
                            std::string_view tar, int hour, int minute) {
    std::string text;
    for (char c : message)
        if (c != '\r' && c != '\n') text += c; // a line feed too would break the one-line entry
    // "1387/ 1/ 5" gives " 1/ 5". A shorter or empty tar is taken whole, since the subtraction
    // would wrap round and substr would throw.
    const std::string_view date = tar.size() > 5 ? tar.substr(tar.size() - 5) : tar;
    std::string out = "D:";
    out += date;
    out += " T:" + twoDigits(hour) + ":" + twoDigits(minute);
    out += " P: " + padFront(routine, 8);
    out += " E:" + padFront(std::to_string(code), 6);
    out += " M: " + text;
    out += " line: " + std::to_string(line);
    return out;
}

TrapAction trapAction(int code, std::string_view tablePath, bool printerReady) {
    TrapAction a;
    if (code == 67) {
        a.shows = TrapShows::stopBox;
        a.caption = cp1256::fromUtf8(kStopCaption);
        a.text = languageText();
        return a;
    }
    if (code == 114) {
        a.shows = TrapShows::noticeUntilKey;
        // Only the two halves of the notice are converted: tablePath already comes in cp1256.
        a.text = cp1256::fromUtf8(kIndexNoticeBefore) + std::string(tablePath) +
                 cp1256::fromUtf8(kIndexNoticeAfter);
        return a;
    }
    // Returns ahead of the table, so a ready printer brings neither the question nor the output
    // switch.
    if (code == 125 && printerReady) return a;
    for (const TrapRow& row : kRows) {
        if (row.code != code) continue;
        a.shows = row.shows;
        a.then = row.then;
        a.onNo = row.onNo;
        if (row.text) a.text = cp1256::fromUtf8(row.text);
        if (row.shows == TrapShows::question) a.caption = cp1256::fromUtf8(kQuestionCaption);
        a.printerOff = code == 125;
        return a;
    }
    return a;
}

// answeredYes matters only when a question was shown; for other actions it is ignored.
TrapThen RetryPolicy::decide(const TrapAction& action, bool answeredYes, SharedState& state) {
    TrapThen then = action.shows == TrapShows::question && !answeredYes ? action.onNo : action.then;
    // Only retries without a question are counted: with a limit of 3, three calls return retry and
    // the fourth goes on. The count is not reset, so a policy used again for another step would
    // start with it partly spent.
    if (then == TrapThen::retry && action.shows != TrapShows::question) {
        if (retries_ >= kMaxRetries)
            then = TrapThen::goOn;
        else
            ++retries_;
    }
    // The flag is only set here; clearing it is left to the owner of the state.
    if (then == TrapThen::cancel) state.addam = true;
    return then;
}

bool appendTrapLine(const PathResolver& paths, std::string_view line, std::string* why) noexcept {
    try {
        paths.createDirectories("FONT");
        // The line and its CR LF are joined first so that they go out in one append.
        std::string bytes(line);
        bytes += "\r\n";
        if (appendToFile(paths.resolve(kErrorLogFile), bytes)) return true;
        if (why) *why = "cannot append to " + paths.resolve(kErrorLogFile).string();
    } catch (const std::exception& e) {
        if (why) *why = e.what();
    } catch (...) {
        if (why) *why = "unknown failure";
    }
    return false;
}

TrapReport trapCore(const TrapEvent& event, const SharedState& state, const PathResolver& paths) noexcept {
    TrapReport report;
    try {
        int hour = event.hour, minute = event.minute;
        // If either value is negative both are taken from the clock, so hour and minute come from
        // the same moment.
        if (hour < 0 || minute < 0) {
            const std::tm local = localNow();
            hour = local.tm_hour;
            minute = local.tm_min;
        }
        report.line =
            composeTrapLine(event.code, event.routine, event.line, event.message, state.tar, hour, minute);
        // Logging comes before the choice of action, so the entry is written before the caller can
        // show a box.
        report.logged = appendTrapLine(paths, report.line, &report.logError);
        report.action = trapAction(event.code, event.tablePath, event.printerReady);
    } catch (...) {
        // Out of memory inside the trap: nothing more can be done here than going on.
        report.logged = false;
        report.action = TrapAction{};
    }
    return report;
}

#ifndef _WIN32
namespace {
// A signal handler receives only the signal number, so the descriptor has to be kept at file
// scope.
int terminationFd = -1;

void onTerminationSignal(int) {
    // Only async-signal-safe work here: the event loop does the rest.
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(terminationFd, &c, 1);
}
} // namespace

void installTerminationHandler(int notifyFd) {
    // Set before the handler is registered; a signal arriving in between would otherwise write to
    // -1 and be lost.
    terminationFd = notifyFd;
    // The word struct is needed because sigaction is also the name of the function called below.
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a call blocked when the signal comes returns, so the event loop gets to run.
    // SA_RESETHAND: the next signal finds the default action, which ends the process.
    sa.sa_flags = SA_RESETHAND;
    ::sigaction(SIGTERM, &sa, nullptr);
}
#endif

} // namespace tavorin
