#pragma once
// UTF-8 and the system's UTF-16, for the wide Win32 calls.

#include <string>
#include <string_view>

namespace tavorin {

std::wstring wideFromUtf8(std::string_view utf8);
std::string utf8FromWide(std::wstring_view wide);

// The system's narrow text in UTF-16: read as UTF-8 where the whole text is UTF-8 (path::string()
// writes paths so, and the messages that name them), else in the ANSI code page.
std::wstring wideFromSystemText(std::string_view text);

} // namespace tavorin
