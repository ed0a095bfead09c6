/*
 * Stores the as-you-type choice as one line of text and reads it back strictly, falling back to
 * off for other content.
 */
#include "reader/library/search_page_core.h"

#include "reader/platform/user_state.h"

#include <string>

namespace tavorin {

namespace {
constexpr const char* kFile = "search.cfg";
constexpr std::string_view kAsYouType = "as-you-type=";
} // namespace

SearchPageChoices loadSearchPageChoices(const std::filesystem::path& folder) {
    SearchPageChoices c;
    const std::optional<std::string> bytes = readUserState(folder, kFile);
    if (!bytes) return c;
    const std::string_view text(*bytes);
    // The whole file must match, line end included: "as-you-type=1" without its newline is set
    // aside like any other text.
    if (text == std::string(kAsYouType) + "1\n" || text == std::string(kAsYouType) + "0\n") {
        c.asYouType = text[kAsYouType.size()] == '1';
        return c;
    }
    setAsideUserState(folder, kFile, "not a search page file");
    return c;
}

bool saveSearchPageChoices(const std::filesystem::path& folder, const SearchPageChoices& choices) {
    // Must stay byte for byte one of the two forms the loader accepts.
    return writeUserState(folder, kFile, std::string(kAsYouType) + (choices.asYouType ? "1\n" : "0\n"));
}

} // namespace tavorin
