#pragma once
// The page tools' logic without the HTML engine: a passage copied into the notes buffer, with the
// line naming its source when the user asks for it (the notepad's option, notepad_lib_core.h).

#include <string>
#include <string_view>

namespace tavorin {

// The line written after every passage in the notes buffer: 27 hyphens.
inline constexpr std::string_view kPassageSeparator = "---------------------------";

// fishtext with the passage appended: cleaned by sp4, then CR, the separator line and CR. With a
// source line, that line and a CR come between the passage's CR and the separator.
std::string appendPassage(std::string_view fishtext, std::string_view passage, std::string_view source = {});

// The source line of a passage (cp1256): the book's title and, on a chapter's page, the chapter's.
std::string passageSource(std::string_view book, std::string_view chapter);

} // namespace tavorin
