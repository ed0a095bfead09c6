#pragma once
// The environment the reader sets for itself and its HTML engine before the toolkit starts, so that the
// engine stays light in every process it runs: no OpenGL where nothing needs it (the software
// compositor is what the engine picks anyway where GL is blocklisted, and the views are still pages and
// a 2D movie), the player's WebAssembly compiled as it runs by the baseline compiler only, audio in the
// browser process, no zygote
// for helpers without a sandbox, and an allocator that gives freed memory back. The engine's helper
// processes inherit the environment.
//
// Whatever the user or the environment already set is kept: a variable that is set stays, the engine's
// switches are appended to QTWEBENGINE_CHROMIUM_FLAGS (a switch already there keeps its value; feature
// lists are merged). TAVORIN_GPU=1, or graphics chosen in QT_XCB_GL_INTEGRATION, QT_QUICK_BACKEND or
// QSG_RHI_BACKEND, keeps the graphics as the toolkit and the engine choose them.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavorin {

struct EnvironmentSetting {
    std::string name;
    std::string value;
    std::optional<std::string> before; // the value it had (nullopt: unset)
};

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// glibc's thresholds: blocks of 128 KiB and more get pages of their own (given back when freed; glibc
// would raise the threshold as large blocks come and go, and keep them), and a free top of the heap
// of 128 KiB is given back.
inline constexpr std::size_t kAllocatorMmapThreshold = 128 * 1024;
inline constexpr std::size_t kAllocatorTrimThreshold = 128 * 1024;

// The settings to make before the toolkit starts, in order; none for a variable whose value would stay.
std::vector<EnvironmentSetting> engineEnvironment(const EnvironmentLookup& lookup);

// The engine's switches (each "--name" or "--name=value") added to a command line of switches: one
// already there keeps its value, and --enable-features / --disable-features lists are merged.
std::string withEngineSwitches(const std::string& flags, const std::vector<std::string>& switches);

} // namespace tavorin
