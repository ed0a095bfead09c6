#pragma once
// The library's two tables: the book table data\LibMain (slot 1) and the chapter table data\LibList
// (slot 2), open at once, each with its own current record. Record numbers are 1-based physical
// positions and never change. Deleted records are absent for the reader: walks, builds and scans skip
// them, and the other records keep their numbers.

#include "reader/helpers/dbf.h"
#include "reader/platform/error.h"
#include "reader/platform/paths.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin {

class BookTable {
public:
    explicit BookTable(dbf::Table table);

    uint32_t recordCount() const; // physical records, filter and deletions not considered

    // Category filter on lan: none, 1 (Persian) or 2 (Arabic).
    void setFilter(std::optional<int> lan);
    const std::optional<int>& filter() const { return filter_; }

    bool goTop();            // first record passing the filter; false (and eof) when none
    bool skip();             // next record passing the filter; false (and eof) at the end
    bool go(uint32_t recno); // any existing, not deleted record; false when there is none
    bool eof() const { return recno_ == 0 || recno_ > table_.recordCount(); }
    uint32_t recno() const { return recno_; }

    // First record (physical order, no filter) whose codebook equals code, trailing blanks ignored.
    // Deleted records are skipped. When none matches the table stands at its end (eof).
    bool findByCode(std::string_view code);

    // Fields of the current record, as stored (trailing blanks kept).
    std::string_view codebook() const;
    std::string_view name() const;
    std::string_view writer() const;
    std::string_view publisher() const;
    int lan() const;
    long long idall() const;
    long long idpersian() const;
    long long idarabic() const;
    // A numeric field by name (idall, idpersian, idarabic, lan), for the book selector.
    long long numberField(std::string_view field) const;

    const dbf::Table& table() const { return table_; }

private:
    bool passes(uint32_t recno) const;
    long long numberAt(int field) const;
    dbf::Table table_;
    int fCode_, fName_, fWriter_, fPublisher_, fLan_, fIdall_, fIdpersian_, fIdarabic_;
    std::optional<int> filter_;
    uint32_t recno_ = 0;
};

class ChapterTable {
public:
    explicit ChapterTable(dbf::Table table);

    uint32_t recordCount() const;
    uint32_t endPosition() const { return recordCount() + 1; }

    // Ordered walk: by book code (trailing blanks ignored), then record number.
    // seek lands on the book's first chapter; when no chapter has the code it returns false and the
    // table stands at the end position.
    bool seek(std::string_view code);
    bool skip(); // next chapter in index order; false at the end position
    bool eof() const { return recno_ == 0 || recno_ > table_.recordCount(); }
    // Positions at a record number; false (position unchanged) when 0, beyond the table or deleted.
    bool go(uint32_t recno);
    uint32_t recno() const { return recno_; }
    // Moves to the end position (record count + 1), as a scan leaves the table.
    void goEnd();

    std::string_view codebook() const;
    std::string_view name() const;
    std::string_view dsc() const;
    std::string_view subdsc() const;

    // A record's fields without moving the current record: what the window stores as the chapter
    // last read stays as it is. Empty for a record that is not there (0, beyond the table, deleted).
    std::string_view codebookOf(uint32_t recno) const;
    std::string_view nameOf(uint32_t recno) const;

    // Not deleted records in physical order, for the full-text scan.
    const std::vector<uint32_t>& physicalOrder() const { return live_; }
    const std::vector<uint32_t>& indexOrder() const { return order_; }
    int nameField() const { return fName_; }
    int dscField() const { return fDsc_; }
    int subdscField() const { return fSubdsc_; }
    const dbf::Table& table() const { return table_; }

private:
    std::vector<uint32_t> orderByCode() const;
    dbf::Table table_;
    int fCode_, fName_, fDsc_, fSubdsc_;
    std::vector<uint32_t> order_;      // record numbers in index order
    std::vector<uint32_t> posInOrder_; // recno -> position in order_ (0-based), for skip after go
    std::vector<uint32_t> live_;
    uint32_t recno_ = 0;
};

class Catalogue {
public:
    // Opens data\LibMain and data\LibList below the installation directory. Throws ReaderError.
    static Catalogue open(const PathResolver& paths);

    BookTable& books() { return books_; }
    ChapterTable& chapters() { return chapters_; }

private:
    Catalogue(BookTable b, ChapterTable c) : books_(std::move(b)), chapters_(std::move(c)) {}
    BookTable books_;
    ChapterTable chapters_;
};

// The book header fragment for the book table's current record. baseUrl is the installation
// directory's file address (fileUrl, helpers/path_text.h), "file:///D:/Lib": the cover picture's
// address is that, "/images/bookimage/", the book code as stored (percent-encoded) and ".png".
std::string read_book(const BookTable& books, std::string_view baseUrl);

// The longest chapter text, and the longest footnotes, that a page shows: 64 MiB each. A longer one is
// still searched (the scan reads it in place) but opens the page of a chapter that cannot be read.
inline constexpr uint64_t kMaxShownText = 64ull << 20;

// A chapter whose text cannot be shown: damaged (its memo block lies outside the memo file or runs past
// its end, or the memo file shrank or its disc went away; code TableCorrupt) or longer than
// kMaxShownText (code StringTooLong, with the length).
class UnreadableChapter : public ReaderError {
public:
    UnreadableChapter(int code, const std::string& why, uint32_t recno, uint64_t length = 0)
        : ReaderError(code, why), recno_(recno), length_(length) {}
    uint32_t recno() const { return recno_; }
    uint64_t length() const { return length_; } // of a text too long to show; 0 otherwise

private:
    uint32_t recno_;
    uint64_t length_;
};

// The current record's text and footnotes as stored: views into the memo file, found readable and
// not too long. Throws UnreadableChapter.
struct ChapterTexts {
    std::string_view dsc, subdsc;
};
ChapterTexts readableTexts(const ChapterTable& chapters);

// The failure of a read of the current record's texts that faulted: the memo file shrank or its disc
// went away.
UnreadableChapter textFault(const ChapterTable& chapters);

// Copies the bytes of one of those texts to to, read under the fault guard; the pages copied leave
// the process's resident memory. Throws UnreadableChapter when they can no longer be read.
void copyText(char* to, std::string_view text, const ChapterTable& chapters);
// The same, appended to out (left as it was on failure).
void appendText(std::string& out, std::string_view text, const ChapterTable& chapters);

// Body content of the library tree's chapter page for the chapter table's current record: one copy of
// the text, in the page. Throws UnreadableChapter.
std::string chapterPageBody(const ChapterTable& chapters);

// The page of a chapter whose text cannot be read: its title, and that its text cannot be read (with
// the text's size when it is too long to show), in the frame of the chapter page.
std::string unreadableChapterBody(std::string_view title, const UnreadableChapter& why);

} // namespace tavorin
