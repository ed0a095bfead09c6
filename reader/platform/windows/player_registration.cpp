#include "reader/platform/player_registration.h"

#include <string>
#include <windows.h>

namespace tavorin {

bool startPlayerRegistration(const PathResolver& paths) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(paths.resolve(kPlayerControl), ec)) return false;
    // The command names the control relative to the installation directory, where it runs.
    std::string command = std::string("regsvr32 ") + kPlayerControl + " -S";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring wide(command.begin(), command.end());
    if (!CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, paths.baseDir().c_str(),
                        &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

} // namespace tavorin
