/*
 * Asks engineEnvironment what to set against the live process environment, applies the answer, and
 * passes the values replaced to setOutsideEnvironment.
 */
#include "reader/helpers/engine_environment.h"

#include "reader/helpers/engine_environment_core.h"
#include "reader/platform/memory.h"
#include "reader/platform/programs.h"

#include <QByteArray>
#include <QString>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace tavorin {

void setUpEngineEnvironment() {
    // A variable set to an empty text is reported as set, so an empty allocator variable is kept
    // too.
    const auto settings = engineEnvironment([](const std::string& name) -> std::optional<std::string> {
        if (!qEnvironmentVariableIsSet(name.c_str())) return std::nullopt;
        return qEnvironmentVariable(name.c_str()).toStdString();
    });
    EnvironmentBefore before;
    // Each stays 0 when its variable was already set, since settings then has no entry for it.
    std::size_t mmapFrom = 0, trimFrom = 0;
    for (const EnvironmentSetting& s : settings) {
        // glibc read its variables when this process started: its own thresholds are set directly.
        if (s.name == "MALLOC_MMAP_THRESHOLD_") mmapFrom = kAllocatorMmapThreshold;
        if (s.name == "MALLOC_TRIM_THRESHOLD_") trimFrom = kAllocatorTrimThreshold;
        qputenv(s.name.c_str(), QByteArray::fromStdString(s.value));
        before.emplace_back(s.name, s.before);
    }
    setAllocatorThresholds(mmapFrom, trimFrom);
#ifndef _WIN32
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    setOutsideEnvironment(std::move(before));
}

} // namespace tavorin
