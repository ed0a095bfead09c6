#pragma once
// The system's keyboard layouts, as keymode switches them: the system's own layouts on Windows; on
// Linux the reader's own Persian layout for its text boxes stands in (the windows provide it).

#include <string>
#include <string_view>

namespace tavorin {

class KeyboardLayouts {
public:
    virtual ~KeyboardLayouts() = default;
    // The system's version text ("Windows 4.10", "Windows 10.0", "Linux 6.1").
    virtual std::string versionText() const = 0;
    // Windows of the 4.x family: activate a layout by its number (1025 Arabic with flag 8 reorder,
    // 1033 English with flag 0).
    virtual void activateLayout(unsigned number, unsigned flags) = 0;
    // Later systems: load and activate a layout by its identifier ("00000429" Persian, "00000409"
    // English) with flag 1 (activate).
    virtual void loadLayout(std::string_view identifier, unsigned flags) = 0;
};

#ifdef _WIN32
// The system's own layouts: ActivateKeyboardLayout and LoadKeyboardLayoutA; the version text is
// "Windows " with the major and minor version that GetVersion reports.
KeyboardLayouts& systemKeyboardLayouts();
#endif

} // namespace tavorin
