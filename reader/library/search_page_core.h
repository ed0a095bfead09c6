#pragma once
// What the search page keeps of the user between runs: whether results follow the search box as the
// user types. It lives in the user's config folder (user_state.h), never in the installation.

#include <filesystem>

namespace tavorin {

struct SearchPageChoices {
    bool asYouType = false; // off until the user turns it on
};

// The choices in the folder; the defaults when there are none, and when the file cannot be read back
// (it is then set aside).
SearchPageChoices loadSearchPageChoices(const std::filesystem::path& folder);
bool saveSearchPageChoices(const std::filesystem::path& folder, const SearchPageChoices& choices);

} // namespace tavorin
