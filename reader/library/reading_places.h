#pragma once
// Coming back to a passage: where each chapter was left (the first text shown, kept as the chapter's
// key and an offset into its text, so that it survives another zoom, font or window size), and the
// pages opened in this session, to walk back and forward.

#include "reader/library/catalogue.h"
#include "reader/library/fulltext.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin {

// A chapter as the user's state keeps it, so that it survives a reinstall of the same disc: its book
// code without trailing blanks, "_", its record number in ten digits and "_" ("B12_0000000037_").
std::string placeKey(std::string_view code, uint32_t recno);
struct ChapterRef {
    std::string code;
    uint32_t recno = 0;
};
std::optional<ChapterRef> parsePlaceKey(std::string_view key);

// The record the key names, when it is still a chapter of the book the key names; the chapter
// table's current record is left where it is.
std::optional<uint32_t> findPlace(const ChapterTable& chapters, std::string_view key);

// The text length of HTML as the page's document holds it: markup left out, a character reference
// one character (two beyond U+FFFF), a line end of CR and LF one character.
int64_t htmlTextLength(std::string_view html);

// Where the chapter's text starts in a page body (the chapter page's or a result page's): the length
// of the text before it, which an offset into the chapter text is counted from.
int64_t chapterTextStart(std::string_view body);

// The chapters last read and where in them: at most kRememberedChapters, the latest first.
inline constexpr size_t kRememberedChapters = 500;
inline constexpr std::string_view kPositionsFile = "positions.json";

class ReadingPositions {
public:
    // Read from the user's state folder; a damaged file is set aside and the list starts empty.
    static ReadingPositions load(const std::filesystem::path& folder);
    bool save(const std::filesystem::path& folder) const;

    // The offset into the chapter text where the chapter was left.
    std::optional<int64_t> find(std::string_view key) const;
    // The chapter goes to the front; the oldest beyond the limit is forgotten.
    void remember(std::string_view key, int64_t offset);
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::string key;
        int64_t offset = 0;
    };
    std::vector<Entry> entries_;
};

// One page opened in this session: a chapter of the library page, or a search result page with the
// search that found it. place: where it was left, as an offset into the page's text; none until then.
struct Visit {
    enum class Kind { Chapter, Result } kind = Kind::Chapter;
    uint32_t recno = 0;
    fulltext::Query query; // a result's search
    int option = 0;        // the option group's value it was opened with
    std::optional<int64_t> place;

    // The same page: the same chapter, or the same result of the same search.
    bool samePage(const Visit& other) const;
};

// Back and forward over the visits, as a browser's history: a visit after going back forgets the
// pages ahead; a visit of the page shown adds nothing.
class ReadingHistory {
public:
    // Pages remembered at most; the oldest go first.
    static constexpr size_t kLimit = 200;

    void visit(Visit v);
    // Where the page shown was left.
    void leave(int64_t place);
    const Visit* current() const { return at_ < visits_.size() ? &visits_[at_] : nullptr; }
    bool canGoBack() const { return at_ > 0 && at_ < visits_.size(); }
    bool canGoForward() const { return at_ + 1 < visits_.size(); }
    // The page before (after) the one shown, which becomes the one shown; nullptr when there is none.
    const Visit* back();
    const Visit* forward();
    size_t size() const { return visits_.size(); }

private:
    std::vector<Visit> visits_;
    size_t at_ = 0;
};

} // namespace tavorin
