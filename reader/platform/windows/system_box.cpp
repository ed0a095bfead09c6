/*
 * Shows a system message box for UTF-8 text, adding right-to-left reading and alignment on
 * request, and asks for the foreground since no window owns it.
 */
#include "reader/platform/windows/system_box.h"

#include "reader/platform/windows/wide_text.h"

#include <string>
#include <windows.h>

namespace tavorin {

int systemMessageBox(std::string_view text, std::string_view caption, unsigned type, bool rightToLeft) {
    if (rightToLeft) type |= MB_RTLREADING | MB_RIGHT;
    return MessageBoxW(nullptr, wideFromUtf8(text).c_str(), wideFromUtf8(caption).c_str(),
                       type | MB_SETFOREGROUND);
}

} // namespace tavorin
