// The uninstaller without its window, for the removal test on Windows: Confirm is taken as given, the
// messages go to the file that TAVORIN_TEST_UNINSTALL_LOG names, one a line, and the process stays for
// TAVORIN_TEST_LINGER_MS milliseconds after starting the batch file, so that the batch file finds its
// file locked at first, as it does when the user is slow to leave the program.
#include "uninstall/form1_core.h"

#include <cstdio>
#include <cstdlib>
#include <windows.h>

namespace {

struct LoggingView : tavorin::uninstall::RemovalView {
    void setBusy(bool) override {}
    void message(const std::string& text, bool) override {
        if (const char* log = std::getenv("TAVORIN_TEST_UNINSTALL_LOG"))
            if (FILE* out = std::fopen(log, "ab")) {
                std::fprintf(out, "%s\n", text.c_str());
                std::fclose(out);
            }
    }
};

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    auto platform = tavorin::installkit::systemPlatform();
    LoggingView view;
    tavorin::uninstall::Remover remover(platform);
    const auto outcome = remover.RemoveProgramFiles(view);
    if (const char* linger = std::getenv("TAVORIN_TEST_LINGER_MS")) Sleep(DWORD(std::atoi(linger)));
    return int(outcome);
}
