#include "reader/platform/windows/system_box.h"

#include <string>
#include <windows.h>

namespace tavorin {

namespace {
std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}
} // namespace

int systemMessageBox(std::string_view text, std::string_view caption, unsigned type, bool rightToLeft) {
    if (rightToLeft) type |= MB_RTLREADING | MB_RIGHT;
    return MessageBoxW(nullptr, wide(text).c_str(), wide(caption).c_str(), type | MB_SETFOREGROUND);
}

} // namespace tavorin
