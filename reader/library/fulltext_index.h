#pragma once
// The full-text index: a file beside the chapter table (data\LibList.tsi) that lets a search decide most
// chapters without reading their texts, with the scan's results exactly.
//
// What it holds: the live chapters in physical order; every word of the chapter texts (the bytes
// between blanks, carriage returns, line feeds and tabs, as stored), each with the chapters holding it
// and its places there, apart by whether a blank stands before and after it; and the chapters whose
// text could not be read. It knows no letter rule: which words a term matches is decided by the scan's
// own finder run over the word list, and whatever the words cannot decide (a term with a carriage
// return, a piece of a phrase that matches too many words) is verified on the chapter text by the
// scan's matcher. A term that matches words in most chapters is left to the scan itself.
//
// The file is stamped with the chapter table's sizes and a checksum of its headers: a table changed
// since is never searched through it.

#include "reader/library/catalogue.h"
#include "reader/library/fulltext.h"
#include "reader/platform/mapped_read.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin::fulltext {

// data\LibList.tsi for data\LibList.dbf: the table's name with the index's extension.
std::filesystem::path indexPathFor(const ChapterTable& chapters);

struct IndexBuildOptions {
    unsigned threads = 0;           // 0: as many as the process may use CPUs
    uint64_t partBytes = 32u << 20; // chapter text taken into one part (the memory of one thread)
    uint32_t placesFrom = 0; // words in this many chapters keep their places (0: by the library's size)
};

struct IndexBuildReport {
    uint64_t textBytes = 0;  // chapter text read
    uint64_t indexBytes = 0; // the file written
    uint32_t chapters = 0, words = 0, unreadable = 0;
    unsigned threads = 0, parts = 0;
};

// Builds the index of the chapter table into path (written beside it under another name and renamed
// over it when complete). Parts of about partBytes of text are indexed on several threads and merged,
// so that the memory taken does not grow with the library. Throws ReaderError (IoFailed, DiskFull)
// when the file cannot be written.
IndexBuildReport buildIndex(const ChapterTable& chapters, const std::filesystem::path& path,
                            const IndexBuildOptions& options = {});

// A damaged index found while it is read: the search goes on by the scan from chapter `from` (the
// decisions before it stand).
class IndexDamaged : public std::runtime_error {
public:
    IndexDamaged(const std::string& why, size_t from) : std::runtime_error(why), from_(from) {}
    size_t from() const { return from_; }

private:
    size_t from_;
};

// What the index says of one chapter (an index into the physical order of live records): found, or
// to be decided on its text.
struct Decision {
    uint32_t chapter = 0;
    bool verify = false;
};

class SearchIndex;

// One search through the index: the decisions in chapter order, a window of chapters at a time (the
// first windows small, so that the first results come at once). Chapters left out are not found.
class IndexRun {
public:
    virtual ~IndexRun() = default;
    // Replaces out with the next window's decisions; false when every chapter is decided. Throws
    // IndexDamaged.
    virtual bool next(std::vector<Decision>& out) = 0;
};

class SearchIndex {
public:
    // Opens the index at path for the chapter table; nothing, with why, when it is missing, stale (the
    // table's files are not those it was built from) or damaged.
    static std::unique_ptr<SearchIndex> open(const ChapterTable& chapters, const std::filesystem::path& path,
                                             std::string& why);
    // The index beside the table; when it cannot be used, one line to the standard error stream says
    // why and that searches scan.
    static std::unique_ptr<SearchIndex> openBeside(const ChapterTable& chapters);

    ~SearchIndex();
    SearchIndex(const SearchIndex&) = delete;
    SearchIndex& operator=(const SearchIndex&) = delete;

    // The search of a query (its term not empty); nothing when the term matches words in too many
    // chapters for the index to be of use: the scan then reads every text.
    std::unique_ptr<IndexRun> start(const Query& query) const;

    // Reads every byte and checks its checksum and its structure; false with why when it fails.
    bool check(std::string& why) const;

    // Byte frequencies of the words, which stand in for the texts' in the scan's finders.
    const ByteFrequency& frequency() const;

    // The chapters (postings) the words of one piece of a term may hold before the piece is left to
    // the texts; a small one lets a small library meet what a large one meets.
    void setPostingBudget(uint64_t postings);

    uint32_t chapterCount() const;
    uint32_t wordCount() const;
    uint64_t fileBytes() const;

    struct Impl;

private:
    explicit SearchIndex(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
};

} // namespace tavorin::fulltext
