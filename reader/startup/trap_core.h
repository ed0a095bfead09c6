#pragma once
// The error trap's core: the log line, appending it to FONT\ERROR.MSG, and what the trap does for each
// error code (what the user sees, then go on, retry, set the cancel flag or end). The window layer
// shows the boxes and notices and runs the step again, goes on or ends as told.

#include "reader/platform/paths.h"
#include "reader/startup/state.h"

#include <string>
#include <string_view>

namespace tavorin {

inline constexpr std::string_view kErrorLogFile = "FONT\\ERROR.MSG";

// "D:" month/day (last five characters of tar) " T:" HH:MM " P: " routine (blanks in front to 8; a
// longer name whole) " E:" code (blanks in front to 6) " M: " message (line breaks removed) " line: "
// line number. No line end.
std::string composeTrapLine(int code, std::string_view routine, long long line, std::string_view message,
                            std::string_view tar, int hour, int minute);

enum class TrapShows {
    nothing,
    stopBox,         // system message box: stop icon, OK, caption and text below
    noticeUntilKey,  // notice that stays until a key press or click
    transientNotice, // transient status message
    question,        // system message box: exclamation icon, Yes and No, No the default
};

enum class TrapThen {
    goOn,   // on with the step after the failing one
    retry,  // the failing step runs again
    cancel, // the cancel flag `addam` becomes true, then on
    end,    // the program ends at once
};

struct TrapAction {
    TrapShows shows = TrapShows::nothing;
    std::string text;               // cp1256
    std::string caption;            // cp1256
    TrapThen then = TrapThen::goOn; // the outcome; for a question the outcome of Yes
    TrapThen onNo = TrapThen::goOn; // for a question the outcome of No
    bool printerOff = false;        // while the question is up, printed output goes to the screen (code 125)
};

// The action for a code. tablePath is the full path of the table in use (code 114); printerReady
// tells code 125 that the printer is ready again (then nothing is shown and the trap goes on).
TrapAction trapAction(int code, std::string_view tablePath = {}, bool printerReady = false);

// Retries that the trap itself asks for (code 1707, nothing shown) are bounded: after kMaxRetries of
// the same step it goes on. Retries the user chose by answering Yes are not bounded. One policy per step.
class RetryPolicy {
public:
    static constexpr int kMaxRetries = 3;

    // The outcome of the action, given the user's answer to a question; sets state.addam on cancel.
    TrapThen decide(const TrapAction& action, bool answeredYes, SharedState& state);
    int retries() const { return retries_; }

private:
    int retries_ = 0;
};

struct TrapEvent {
    int code = 0;
    std::string routine;
    long long line = 0;
    std::string message;   // cp1256
    std::string tablePath; // code 114
    bool printerReady = false;
    int hour = -1, minute = -1; // the time of the line; -1: now
};

struct TrapReport {
    std::string line;     // the log line written (without line end)
    bool logged = false;  // false: the log could not be written (the trap goes on all the same)
    std::string logError; // why not
    TrapAction action;
};

// Writes the log line (creating the folder FONT and the log when missing; CR LF; cp1256) and returns
// the action. Never throws: a failed write is reported in the result.
TrapReport trapCore(const TrapEvent& event, const SharedState& state, const PathResolver& paths) noexcept;

// Appends one log line and its CR LF to FONT\ERROR.MSG. Never throws; false with why when it fails.
bool appendTrapLine(const PathResolver& paths, std::string_view line, std::string* why = nullptr) noexcept;

#ifndef _WIN32
// The termination signal (what a shutdown or the session's end sends): its first arrival writes one
// byte to notifyFd, from which the event loop then ends the reader, and interrupts the call the reader
// may be blocked in instead of restarting it; a second arrival ends the process at once.
void installTerminationHandler(int notifyFd);
#endif

} // namespace tavorin
