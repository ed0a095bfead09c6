#include "reader/platform/programs.h"

namespace tavorin {

namespace {
ProgramStarter& starter() {
    static ProgramStarter s;
    return s;
}
} // namespace

void setProgramStarter(ProgramStarter s) {
    starter() = std::move(s);
}

bool startProgram(const std::string& program, const std::vector<std::string>& args,
                  std::function<void(int status)> failed) {
    if (starter()) return starter()(program, args);
    return detail::startDetached(program, args, std::move(failed));
}

} // namespace tavorin
