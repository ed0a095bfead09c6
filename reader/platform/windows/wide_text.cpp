/*
 * Converts text between UTF-8 or the ANSI code page and UTF-16, asking the system for the length
 * first and then filling a string of that size.
 */
#include "reader/platform/windows/wide_text.h"

#include <windows.h>

namespace tavorin {

namespace {
// Empty for text that the code page does not read with these flags.
std::wstring wideIn(UINT codePage, DWORD flags, std::string_view text) {
    // The system call treats a length of zero as an error.
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(codePage, flags, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(codePage, flags, text.data(), int(text.size()), out.data(), n);
    return out;
}
} // namespace

std::wstring wideFromUtf8(std::string_view utf8) {
    return wideIn(CP_UTF8, 0, utf8);
}

std::string utf8FromWide(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring wideFromSystemText(std::string_view text) {
    // The strict flag makes one bad byte fail the whole text: a lone 0xE9 gives an empty result
    // here and is read again in the ANSI code page.
    std::wstring wide = wideIn(CP_UTF8, MB_ERR_INVALID_CHARS, text);
    return wide.empty() ? wideIn(CP_ACP, 0, text) : wide;
}

} // namespace tavorin
