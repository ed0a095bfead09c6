#include "reader/platform/display_mode.h"

#include <cstring>
#include <windows.h>

namespace tavorin {

namespace {
static_assert(sizeof(DEVMODEA) >= kDevModeSize);

class Win32Modes : public DisplayModes {
public:
    bool enumerate(int index, DevMode& record) override {
        DEVMODEA mode;
        std::memcpy(&mode, record.data(), kDevModeSize);
        mode.dmSize = kDevModeSize;
        // No room for the driver's private data behind the record: the system must not write any.
        mode.dmDriverExtra = 0;
        if (!EnumDisplaySettingsA(nullptr, DWORD(index), &mode)) return false;
        std::memcpy(record.data(), &mode, kDevModeSize);
        return true;
    }
    void change(const DevMode& record, int flags) override {
        DEVMODEA mode;
        std::memset(&mode, 0, sizeof mode);
        std::memcpy(&mode, record.data(), kDevModeSize);
        mode.dmDriverExtra = 0; // nor read any from beyond it
        ChangeDisplaySettingsA(&mode, DWORD(flags));
    }
};
} // namespace

DisplayModes& systemDisplayModes() {
    static Win32Modes modes;
    return modes;
}

} // namespace tavorin
