#include "reader/startup/keymode.h"

namespace tavorin {

namespace {
bool persian = false;
}

bool keymode(std::string_view mode) {
    auto is = [&](const char* m) {
        return mode.size() == 2 && (mode[0] | 0x20) == (m[0] | 0x20) && (mode[1] | 0x20) == (m[1] | 0x20);
    };
    if (is("FA"))
        persian = true;
    else if (is("EN"))
        persian = false;
    return true;
}

bool keymode(const QVariant& mode) {
    if (mode.typeId() != QMetaType::QString) return false;
    return keymode(mode.toString().toStdString());
}

bool persianKeyboard() {
    return persian;
}

} // namespace tavorin
