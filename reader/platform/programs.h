#pragma once
// Starting outside programs: the office suite, the desktop's handler of web pages, a notes program
// shipped beside the reader. Programs are found along PATH or given by path; arguments are passed as
// they are (no shell), so no text of a file name can change what runs.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavorin {

// The executable regular file of that name along PATH (a name with a slash is taken as a path).
std::optional<std::filesystem::path> findProgram(std::string_view name);

// Whether the file exists, is a regular file (or a link to one) and may be run.
bool isExecutableFile(const std::filesystem::path& path);

// Starts the program without waiting for it (its output goes nowhere); false when it cannot start.
// When it ends by itself with a status other than 0 within its first kQuickFailure (the desktop's
// opener finding no program for the file), failed is called with that status, on a thread of its own.
inline constexpr std::chrono::seconds kQuickFailure{10};
bool startProgram(const std::string& program, const std::vector<std::string>& args,
                  std::function<void(int status)> failed = {});

// Tests replace what startProgram does (nullptr restores it), to see the requests without starting.
using ProgramStarter = std::function<bool(const std::string& program, const std::vector<std::string>& args)>;
void setProgramStarter(ProgramStarter starter);

// The variables the reader changed for itself and its HTML engine at start, with the values they had
// (nullopt: unset): the programs it starts get them as they were, so that the reader's settings of the
// engine and the allocator do not reach the office suite or the desktop's browser.
using EnvironmentBefore = std::vector<std::pair<std::string, std::optional<std::string>>>;
void setOutsideEnvironment(EnvironmentBefore before);

namespace detail {
// The environment for a program started now: this process's own, with the variables above as they
// were ("NAME=value" entries).
std::vector<std::string> outsideEnvironment(const std::vector<std::string>& own);

// The system's own start of a program that nobody waits for (each system's file).
bool startDetached(const std::string& program, const std::vector<std::string>& args,
                   std::function<void(int status)> failed);
} // namespace detail

// Runs the program to its end, at most limit long: whileWaiting is called every few milliseconds
// meanwhile (the windows keep painting). A program still running at the limit is ended with every
// process it started.
struct RunOutcome {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1; // -1 when it did not end by itself
};
RunOutcome runProgram(const std::string& program, const std::vector<std::string>& args,
                      std::chrono::milliseconds limit, const std::function<void()>& whileWaiting = {});

} // namespace tavorin
