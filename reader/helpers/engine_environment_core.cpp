#include "reader/helpers/engine_environment_core.h"

#include <algorithm>

namespace tavorin {

namespace {

const char* const kPlayerCode =
    "--js-flags=\"--wasm-lazy-compilation --no-wasm-tier-up --no-wasm-dynamic-tiering\"";

// Switches split at blanks outside double quotes, as the engine reads the variable.
std::vector<std::string> splitSwitches(const std::string& flags) {
    std::vector<std::string> out;
    std::string token;
    bool quoted = false;
    for (char c : flags) {
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == ' ' || c == '\t' || c == '\n')) {
            if (!token.empty()) out.push_back(std::move(token));
            token.clear();
            continue;
        }
        token += c;
    }
    if (!token.empty()) out.push_back(std::move(token));
    return out;
}

std::string switchName(const std::string& s) {
    return s.substr(0, s.find('='));
}

std::string switchValue(const std::string& s) {
    const size_t eq = s.find('=');
    return eq == std::string::npos ? std::string() : s.substr(eq + 1);
}

bool isFeatureList(const std::string& name) {
    return name == "--enable-features" || name == "--disable-features";
}

// The features of `add` that `list` (comma separated) lacks, appended to it.
std::string mergedFeatures(std::string list, const std::string& add) {
    size_t from = 0;
    while (from <= add.size()) {
        const size_t comma = std::min(add.find(',', from), add.size());
        const std::string feature = add.substr(from, comma - from);
        from = comma + 1;
        if (feature.empty()) continue;
        bool present = false;
        for (size_t a = 0; a <= list.size() && !present;) {
            const size_t b = std::min(list.find(',', a), list.size());
            present = list.compare(a, b - a, feature) == 0;
            a = b + 1;
        }
        if (!present) list += (list.empty() ? "" : ",") + feature;
    }
    return list;
}

} // namespace

std::string withEngineSwitches(const std::string& flags, const std::vector<std::string>& switches) {
    std::vector<std::string> tokens = splitSwitches(flags);
    for (const std::string& s : switches) {
        const std::string name = switchName(s);
        const auto same = std::find_if(tokens.begin(), tokens.end(),
                                       [&](const std::string& t) { return switchName(t) == name; });
        if (same == tokens.end())
            tokens.push_back(s);
        else if (isFeatureList(name))
            *same = name + "=" + mergedFeatures(switchValue(*same), switchValue(s));
    }
    std::string out;
    for (const std::string& t : tokens)
        out += (out.empty() ? "" : " ") + t;
    return out;
}

std::vector<EnvironmentSetting> engineEnvironment(const EnvironmentLookup& lookup) {
    std::vector<EnvironmentSetting> out;
    const auto setUnlessSet = [&](const std::string& name, const std::string& value) {
        if (!lookup(name)) out.push_back({name, value, std::nullopt});
    };
    const auto gpu = lookup("TAVORIN_GPU");
    // The three go together (Qt Quick without GL needs its software back end): graphics the user
    // chose in any of them are left as they are.
    const bool software = (!gpu || gpu->empty() || *gpu == "0") && !lookup("QT_XCB_GL_INTEGRATION") &&
                          !lookup("QT_QUICK_BACKEND") && !lookup("QSG_RHI_BACKEND");

    std::vector<std::string> switches;
    if (software) {
        // Without these Qt loads a GL driver (software Mesa here, some 50 MiB), and the engine a GPU
        // thread, for nothing that needs them.
        out.push_back({"QT_XCB_GL_INTEGRATION", "none", std::nullopt});
        out.push_back({"QT_QUICK_BACKEND", "software", std::nullopt});
        switches.push_back("--disable-gpu");
    }
    // The player's code (some 14 MiB of WebAssembly) compiled function by function as the movie runs,
    // and by the baseline compiler only: the optimising compiler's work on the player's busy functions
    // cost twice the CPU of the whole start and left tens of MiB of freed blocks in the renderer, for a
    // movie that draws a still menu.
    switches.push_back(kPlayerCode);
    // The menu's sounds played in the browser process, and no zygote kept for helper processes
    // without a sandbox (the engine runs none here): two processes less.
    switches.push_back("--disable-features=AudioServiceOutOfProcess");
    switches.push_back("--no-unsandboxed-zygote");
    const auto flags = lookup("QTWEBENGINE_CHROMIUM_FLAGS");
    const std::string merged = withEngineSwitches(flags.value_or(""), switches);
    if (merged != flags.value_or("")) out.push_back({"QTWEBENGINE_CHROMIUM_FLAGS", merged, flags});

    setUnlessSet("MALLOC_MMAP_THRESHOLD_", std::to_string(kAllocatorMmapThreshold));
    setUnlessSet("MALLOC_TRIM_THRESHOLD_", std::to_string(kAllocatorTrimThreshold));
    return out;
}

} // namespace tavorin
