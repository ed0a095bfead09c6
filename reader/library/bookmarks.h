#pragma once
// The user's bookmarks: a chapter at a place in its text, with a name. Kept in the user's state folder
// by the chapter's key (reading_places.h), so that they survive a reinstall of the same disc; a
// bookmark whose chapter the library no longer holds is kept, and says so, until the user deletes it.
// The same file, exported, carries them to another reader and back.

#include "reader/library/catalogue.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin {

inline constexpr std::string_view kBookmarksFile = "bookmarks.json";

struct Bookmark {
    std::string id;          // stays with the bookmark through renames, exports and imports
    std::string chapter;     // the chapter's key (cp1256)
    int64_t offset = 0;      // into the chapter text
    std::string name;        // UTF-8, as the user gave it
    std::string book, title; // UTF-8: the book's and the chapter's titles when it was made
};

class Bookmarks {
public:
    // Read from the user's state folder; a damaged file is set aside and the list starts empty.
    static Bookmarks load(const std::filesystem::path& folder);
    bool save(const std::filesystem::path& folder) const;

    const std::vector<Bookmark>& list() const { return list_; }
    const Bookmark* find(std::string_view id) const;
    // The newest first. A bookmark without an id gets one.
    void add(Bookmark b);
    bool rename(std::string_view id, std::string name);
    bool remove(std::string_view id);

    // The exported file: the bookmarks as the state file keeps them.
    std::string exportText() const;
    // Adds the bookmarks of an exported file that are not here yet (by id, or by chapter and place),
    // after those already here; how many were added. Nothing when the text is not such a file.
    std::optional<size_t> importText(std::string_view text);

private:
    std::vector<Bookmark> list_;
};

// The record of the bookmark's chapter: the record its key names while it is that chapter of that
// book with the title the bookmark keeps; else the book's only chapter of that title (a disc whose
// records moved). Nothing when the chapter is gone. The table's current record stays where it is.
std::optional<uint32_t> findBookmark(const ChapterTable& chapters, const Bookmark& b);

// The name a new bookmark is given (UTF-8): the book, the chapter and the first words at its place.
std::string bookmarkName(std::string_view book, std::string_view chapter, std::string_view words);

} // namespace tavorin
