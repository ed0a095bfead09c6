/*
 * Finds programs on disk and starts them as separate processes. Both ways of running one go
 * through the same spawn helper, which gives the child its own process group, a filtered
 * environment and no open files but /dev/null. A detached start returns at once and leaves the
 * waiting to a background thread; a timed run polls from the caller's thread until the program
 * ends or its limit passes.
 */
#include "reader/platform/programs.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tavorin {

namespace fs = std::filesystem;

namespace {

// Spawns the program in a process group of its own, with no input, its output going nowhere and no
// other file of the reader's.
pid_t spawn(const std::string& program, const std::vector<std::string>& args) {
    // The spawn call takes a null-terminated array of mutable pointers; they point into program
    // and args, which must stay alive until it returns.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Nothing else of the reader's: a program that outlives the reader would keep the HTML engine's
    // sockets open, and with them its helper processes.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child's own pid its group number, so runProgram can signal the whole group
    // with kill(-pid).
    posix_spawnattr_setpgroup(&attr, 0);
    std::vector<std::string> own;
    for (char** e = environ; *e; ++e)
        own.emplace_back(*e);
    // envp points into these strings, so env must not change or go away before the spawn.
    std::vector<std::string> env = detail::outsideEnvironment(own);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const bool bare = program.find('/') == std::string::npos;
    const int rc = bare ? posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data())
                        : posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

} // namespace

bool isExecutableFile(const fs::path& path) {
    std::error_code ec;
    // The error code overload gives false for a missing path instead of throwing, and the
    // regular-file test rules out folders, which also carry execute permission.
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<fs::path> findProgram(std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string_view::npos) {
        if (isExecutableFile(fs::path(name))) return fs::path(name);
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (true) {
        // With PATH "/usr/bin::/opt" the passes try /usr/bin, then "." for the empty entry, then
        // /opt, where no colon is left and the loop ends. An unset PATH gives one pass over ".".
        const size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        const fs::path candidate = fs::path(dir.empty() ? "." : std::string(dir)) / std::string(name);
        if (isExecutableFile(candidate)) return candidate;
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

bool detail::startDetached(const std::string& program, const std::vector<std::string>& args,
                           std::function<void(int status)> failed) {
    const pid_t pid = spawn(program, args);
    if (pid < 0) return false;
    // Nobody waits for it here: a thread of its own collects it when it ends, so it leaves no zombie.
    std::thread([pid, failed = std::move(failed), start = std::chrono::steady_clock::now()] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // The callback runs on this background thread, and only for a non-zero exit within
        // kQuickFailure; death by a signal is not reported.
        if (failed && WIFEXITED(status) && WEXITSTATUS(status) != 0 &&
            std::chrono::steady_clock::now() - start < kQuickFailure)
            failed(WEXITSTATUS(status));
    }).detach();
    return true;
}

RunOutcome runProgram(const std::string& program, const std::vector<std::string>& args,
                      std::chrono::milliseconds limit, const std::function<void()>& whileWaiting) {
    RunOutcome out;
    const pid_t pid = spawn(program, args);
    if (pid < 0) return out;
    out.started = true;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (WIFEXITED(status)) out.exitCode = WEXITSTATUS(status);
            // What it started and left behind goes with it.
            ::kill(-pid, SIGKILL);
            return out;
        }
        if (r < 0) return out;
        // Tested after waitpid, so a program that has already ended counts as finished even with a
        // zero limit.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            out.timedOut = true;
            return out;
        }
        // Runs on the caller's thread between polls, so a slow callback also delays the deadline
        // check.
        if (whileWaiting) whileWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace tavorin
