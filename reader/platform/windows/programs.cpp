#include "reader/platform/programs.h"

#include "reader/platform/windows/wide_text.h"

#include <cstdlib>
#include <thread>
#include <windows.h>

namespace tavorin {

namespace fs = std::filesystem;

namespace {

// One argument as the program's start-up code splits the command line again: quotes around it, a
// quote inside escaped, backslashes before a quote doubled. No text of an argument can add another.
void appendArgument(std::wstring& line, const std::wstring& arg) {
    if (!line.empty()) line += L' ';
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// A process with no input and its output going nowhere; in a job, when asked, that ends everything it
// starts when the job's handle closes. Nothing when it cannot start.
struct Started {
    HANDLE process = nullptr;
    HANDLE job = nullptr;
};

Started spawn(const std::string& program, const std::vector<std::string>& args, bool inJob) {
    Started out;
    const std::optional<fs::path> exe = findProgram(program);
    if (!exe) return out;
    std::wstring line;
    appendArgument(line, exe->wstring());
    for (const std::string& a : args)
        appendArgument(line, wideFromUtf8(a));

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inherit, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = si.hStdOutput = si.hStdError = nul;
    PROCESS_INFORMATION pi{};
    const BOOL ok =
        CreateProcessW(exe->wstring().c_str(), line.data(), nullptr, nullptr, nul != INVALID_HANDLE_VALUE,
                       inJob ? CREATE_SUSPENDED : 0, nullptr, nullptr, &si, &pi);
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    if (!ok) return out;
    if (inJob) out.job = CreateJobObjectW(nullptr, nullptr);
    if (out.job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        SetInformationJobObject(out.job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        AssignProcessToJobObject(out.job, pi.hProcess);
    }
    if (inJob) ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);
    out.process = pi.hProcess;
    return out;
}

} // namespace

// Only programs proper: a batch file would run through the command interpreter, which reads its
// arguments as commands of its own.
bool isExecutableFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    std::wstring ext = path.extension().wstring();
    for (wchar_t& c : ext)
        c = wchar_t(towlower(c));
    return ext == L".exe" || ext == L".com";
}

std::optional<fs::path> findProgram(std::string_view name) {
    if (name.empty()) return std::nullopt;
    const fs::path given = fs::path(wideFromUtf8(name));
    auto candidate = [](const fs::path& p) -> std::optional<fs::path> {
        if (isExecutableFile(p)) return p;
        if (p.extension().empty() && isExecutableFile(fs::path(p).concat(L".exe")))
            return fs::path(p).concat(L".exe");
        return std::nullopt;
    };
    if (name.find_first_of("\\/:") != std::string_view::npos) return candidate(given);
    const wchar_t* path = _wgetenv(L"PATH");
    std::wstring_view rest = path ? path : L"";
    while (true) {
        const size_t semicolon = rest.find(L';');
        const std::wstring_view dir = rest.substr(0, semicolon);
        if (!dir.empty())
            if (auto hit = candidate(fs::path(std::wstring(dir)) / given)) return hit;
        if (semicolon == std::wstring_view::npos) break;
        rest.remove_prefix(semicolon + 1);
    }
    return std::nullopt;
}

bool detail::startDetached(const std::string& program, const std::vector<std::string>& args,
                           std::function<void(int status)> failed) {
    // A program started to stay (a viewer) outlives the reader: no job ends it.
    Started s = spawn(program, args, false);
    if (!s.process) return false;
    if (!failed) {
        CloseHandle(s.process);
        return true;
    }
    std::thread([process = s.process, failed = std::move(failed)] {
        DWORD code = 0;
        const auto ms = DWORD(std::chrono::milliseconds(kQuickFailure).count());
        if (WaitForSingleObject(process, ms) == WAIT_OBJECT_0 && GetExitCodeProcess(process, &code) &&
            code != 0)
            failed(int(code));
        CloseHandle(process);
    }).detach();
    return true;
}

RunOutcome runProgram(const std::string& program, const std::vector<std::string>& args,
                      std::chrono::milliseconds limit, const std::function<void()>& whileWaiting) {
    RunOutcome out;
    Started s = spawn(program, args, true);
    if (!s.process) return out;
    out.started = true;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (WaitForSingleObject(s.process, 10) == WAIT_OBJECT_0) {
            DWORD code = 0;
            if (GetExitCodeProcess(s.process, &code)) out.exitCode = int(code);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            out.timedOut = true;
            break;
        }
        if (whileWaiting) whileWaiting();
    }
    // What it started and left behind goes with it (closing the job ends them); at the limit, it too.
    if (out.timedOut) TerminateProcess(s.process, 1);
    if (s.job) CloseHandle(s.job);
    WaitForSingleObject(s.process, 5000);
    CloseHandle(s.process);
    return out;
}

} // namespace tavorin
