/*
 * Answers keyboard-layout requests with direct Win32 calls, through one shared object made on
 * first use.
 */
#include "reader/platform/keyboard_layouts.h"

#include <windows.h>

namespace tavorin {

namespace {
class Win32Layouts final : public KeyboardLayouts {
public:
    std::string versionText() const override {
        const DWORD v = GetVersion();
        // The low word of the version holds the major number in its low byte and the minor in its
        // high byte: 0x0106 reads "Windows 6.1".
        return "Windows " + std::to_string(LOBYTE(LOWORD(v))) + "." + std::to_string(HIBYTE(LOWORD(v)));
    }
    void activateLayout(unsigned number, unsigned flags) override {
        ActivateKeyboardLayout(reinterpret_cast<HKL>(static_cast<UINT_PTR>(number)), flags);
    }
    void loadLayout(std::string_view identifier, unsigned flags) override {
        LoadKeyboardLayoutA(std::string(identifier).c_str(), flags);
    }
};
} // namespace

KeyboardLayouts& systemKeyboardLayouts() {
    static Win32Layouts layouts;
    return layouts;
}

} // namespace tavorin
