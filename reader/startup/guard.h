#pragma once
// The guard every event handler and every step that may fail runs in: it catches the failure, hands
// its code to the error trap, and then goes on, runs the step again or ends, as the trap answers.
//
//   guard("LOAD", [&] { readSettings(); });          // line number from the call site
//   bool ok = guard("MENU3", [&] { text = readAll(lastbook); });
//
// guard returns true when the step ran to its end, false when it failed and the reader went on.

#include "reader/platform/error.h"
#include "reader/startup/trap_core.h"

#include <exception>
#include <source_location>
#include <string>
#include <string_view>

namespace tavorin {

// The name the error log gives an event handler: the object (a control or a window) and the event,
// in capitals, joined by a dot: routineName("StartSeach", "Click") is "STARTSEACH.CLICK". A procedure
// of its own is named in capitals alone ("AMADMAIN", "SEARCHMAIN").
std::string routineName(std::string_view object, std::string_view event);

// What the reader does after the trap.
enum class TrapNext { GoOn, Retry, End };

struct CaughtError {
    int code;
    std::string message; // the reader's text (cp1256)
};

// The trap: receives the failure, the routine's name and the line, and the retry policy of the step
// (which bounds the retries the trap asks for by itself).
using TrapHandler = TrapNext (*)(const CaughtError& error, std::string_view routine, int line,
                                 RetryPolicy& retries);

// Installs the handler of every run-time error; nullptr leaves failures unhandled (they propagate).
void setTrapHandler(TrapHandler handler);
TrapHandler trapHandler();

// How "end" ends the program; by default the process ends at once with status 1.
using EndHandler = void (*)(int status);
void setEndHandler(EndHandler handler);

// A failure without a code of its own (the trap's last row).
inline constexpr int kOtherError = 1098;

// The code and message of a caught exception: ReaderError keeps its code, std::bad_alloc is 43, file
// system errors are 29 (no space), 3 (busy), 1 (not found) or 1002 (any other input or output error),
// anything else kOtherError. Messages (what()) are written in the system's text, as the C++ library
// and the system write theirs and as paths spell themselves (path::string()); the message returned is
// the reader's text.
CaughtError classify(std::exception_ptr error);

namespace detail {
// Hands a caught failure to the trap; a failure inside the trap itself is reported on stderr and the
// reader goes on (the trap is never entered recursively).
TrapNext callTrap(const CaughtError& error, std::string_view routine, int line, RetryPolicy& retries);
void end(int status);
} // namespace detail

// Hands a failure that was dealt with on the spot (a damaged record passed over) to the trap, which
// logs it and answers it by its code as for any failure; only its "retry" does not apply.
void report(const ReaderError& error, std::string_view routine,
            std::source_location where = std::source_location::current());

template <class Step>
bool guard(std::string_view routine, Step&& step,
           std::source_location where = std::source_location::current()) {
    RetryPolicy retries;
    for (;;) {
        try {
            step();
            return true;
        } catch (...) {
            if (!trapHandler()) throw;
            const TrapNext next =
                detail::callTrap(classify(std::current_exception()), routine, int(where.line()), retries);
            if (next == TrapNext::End) {
                detail::end(1);
                return false;
            }
            if (next == TrapNext::GoOn) return false;
        }
    }
}

} // namespace tavorin
