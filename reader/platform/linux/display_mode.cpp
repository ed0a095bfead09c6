#include "reader/platform/display_mode.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tavorin {

namespace {
std::uint32_t field(const DevMode& r, size_t offset) {
    return std::uint32_t(r[offset]) | std::uint32_t(r[offset + 1]) << 8 | std::uint32_t(r[offset + 2]) << 16 |
           std::uint32_t(r[offset + 3]) << 24;
}

// Runs xrandr with fixed arguments (no shell) and waits for it.
bool runXrandr(std::string size) {
    char prog[] = "xrandr";
    char flag[] = "-s";
    char* argv[] = {prog, flag, size.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, prog, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// XRandR needs no record of the current mode: the list holds one entry, and a change takes the
// width and height out of the record. "xrandr -s" refuses a size the screen does not offer.
class Xrandr : public DisplayModes {
public:
    bool enumerate(int index, DevMode&) override { return index == 0; }
    void change(const DevMode& record, int) override {
        runXrandr(std::to_string(field(record, kDevModeWidthOffset)) + "x" +
                  std::to_string(field(record, kDevModeHeightOffset)));
    }
};
} // namespace

DisplayModes& systemDisplayModes() {
    static Xrandr modes;
    return modes;
}

} // namespace tavorin
