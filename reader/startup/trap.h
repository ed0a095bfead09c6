#pragma once
// The error trap's window side and the quit routine.
//
// installTrap() makes trap() the handler of every failure caught by guard() (guard.h). trap() appends
// the log line to FONT\ERROR.MSG and answers by code: the system message boxes, the notices of the
// application window, the cancel flag, "retry" or "end". When the log cannot be written the line goes
// to stderr and the trap answers all the same.

#include "reader/startup/guard.h"

#include <functional>
#include <string>
#include <string_view>

namespace tavorin {

void installTrap();
TrapNext trap(const CaughtError& error, std::string_view routine, int line, RetryPolicy& retries);

// The table in use, named in the notice of code 114 (full path, cp1256); the library sets it.
void setTableInUse(std::string fullPath);
// Whether the printer is ready again (code 125); without a probe it is taken as not ready.
void setPrinterReadyProbe(std::function<bool()> probe);
// Code 125 switches printed output to the screen while its question is up, and back after it.
void setPrinterOutputSwitch(std::function<void(bool toPrinter)> onOff);

// Ends the reader: closes every form (their tables and files with them) and leaves the event loops.
// The keyboard is not switched back.
void quit_all();
// True once quit_all has run.
bool quitting();

// The system's request to end the program (on Linux the termination signal that a shutdown or the
// session's end sends) runs quit_all from the event loop, so that the forms close as on Alt+F4.
void quitOnTerminationRequest();

} // namespace tavorin
