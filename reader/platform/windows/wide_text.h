#pragma once
// UTF-8 and the system's UTF-16, for the wide Win32 calls.

#include <string>
#include <string_view>

namespace tavorin {

std::wstring wideFromUtf8(std::string_view utf8);
std::string utf8FromWide(std::wstring_view wide);

} // namespace tavorin
