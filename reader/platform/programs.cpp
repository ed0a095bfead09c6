/*
 * Keeps two process-wide settings, the tests' replacement starter and the variables' earlier
 * values, and applies them when programs are started. startProgram picks the replacement or the
 * system's own start, while outsideEnvironment merges the earlier values into an environment
 * handed to it.
 */
#include "reader/platform/programs.h"

#include <algorithm>

namespace tavorin {

namespace {
ProgramStarter& starter() {
    static ProgramStarter s;
    return s;
}

EnvironmentBefore& environmentBefore() {
    static EnvironmentBefore before;
    return before;
}
} // namespace

void setOutsideEnvironment(EnvironmentBefore before) {
    environmentBefore() = std::move(before);
}

std::vector<std::string> detail::outsideEnvironment(const std::vector<std::string>& own) {
    const EnvironmentBefore& before = environmentBefore();
    std::vector<std::string> out;
    // With A recorded as "1" and B as unset, own entries A=2, B=3, C=4 become C=4, A=1.
    for (const std::string& entry : own) {
        const std::string name = entry.substr(0, entry.find('='));
        if (std::none_of(before.begin(), before.end(), [&](const auto& b) { return b.first == name; }))
            out.push_back(entry);
    }
    for (const auto& [name, value] : before)
        if (value) out.push_back(name + "=" + *value);
    return out;
}

void setProgramStarter(ProgramStarter s) {
    starter() = std::move(s);
}

bool startProgram(const std::string& program, const std::vector<std::string>& args,
                  std::function<void(int status)> failed) {
    // A replacement is not given failed, so that callback never runs while one is set.
    if (starter()) return starter()(program, args);
    return detail::startDetached(program, args, std::move(failed));
}

} // namespace tavorin
