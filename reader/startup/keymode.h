#pragma once
// `keymode`: "FA" switches the reader's own text boxes to the Persian layout, "EN" back to the keys as
// they are (compared without regard to letter case; other texts change nothing).

#include <QVariant>
#include <string_view>

namespace tavorin {

bool keymode(std::string_view mode);
inline bool keymode(const char* mode) {
    return keymode(std::string_view(mode));
}
// False, doing nothing, when the argument is not a text.
bool keymode(const QVariant& mode);

// True while the Persian layout is active.
bool persianKeyboard();

} // namespace tavorin
