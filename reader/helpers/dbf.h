#pragma once
// dBase tables as dBase III/IV, FoxPro 2 and Visual FoxPro write them, read through memory maps.
// Values are views into the mapped files: they stay valid as long as the Table lives. A file may
// shrink while it is mapped: memo(), memoSpan(), memoFile() and what they return are read under
// readMapped (platform/mapped_read.h), so that a text past the cut is a read error of its record;
// other reads past the cut find zeros.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin::dbf {

struct Field {
    std::string name;    // as stored, upper case in practice
    char type = 'C';     // C, N, F, L, D, M (others are carried as raw bytes)
    uint32_t offset = 0; // from the start of the record, the deletion byte being at 0
    uint8_t length = 0;
    uint8_t decimals = 0;
};

class Table {
public:
    // Opens table.dbf (or the name as given when it exists without extension) and its memo file
    // (.fpt or .dbt, found without regard to letter case). Throws ReaderError: FileNotFound when the
    // table, or the memo file of a table with memo fields, is missing; TableCorrupt when header and
    // size disagree; IoFailed when mapping fails. Memo pointers are checked when a memo is read:
    // one that points outside the memo file throws TableCorrupt there.
    static Table open(const std::filesystem::path& path);

    Table(Table&&) noexcept;
    Table& operator=(Table&&) noexcept;
    ~Table();

    uint8_t version() const;      // first header byte: 0x03, 0x83, 0x8B, 0xF5, 0x30, 0x31, ...
    uint8_t codePageByte() const; // language driver byte; 0 (the writer left none) is read as cp1256
    uint32_t recordCount() const;
    const std::vector<Field>& fields() const;
    int fieldIndex(std::string_view name) const; // without regard to letter case; -1 when absent

    // Records are numbered from 1. A number outside 1..recordCount() throws RecordOutOfRange.
    bool deleted(uint32_t recno) const;                     // first byte '*'
    std::string_view raw(uint32_t recno, int field) const;  // field bytes as stored, blanks kept
    std::string_view memo(uint32_t recno, int field) const; // memo text; empty when the block is 0
    double number(uint32_t recno, int field) const;         // N/F read as a number, blanks as 0
    bool logical(uint32_t recno, int field) const;          // T, t, Y, y

    // Bytes of the whole memo file (empty when the table has none): the full-text scan reads it.
    std::string_view memoFile() const;
    // Where the memo text of a record starts inside memoFile(), with its length; {0,0} for none.
    struct Span {
        uint64_t offset = 0;
        uint64_t length = 0;
    };
    Span memoSpan(uint32_t recno, int field) const;
    // The memo file's block size: memos start on its multiples (0 without a memo file).
    uint32_t memoBlockSize() const;
    // Why the memo of a record cannot be read when reading its mapped bytes faulted.
    std::string memoFault(uint32_t recno, int field) const;

    // The files as opened: the table, its memo file (empty without one), and the table's bytes with
    // the length of its header (what a file made from the table is stamped with).
    const std::filesystem::path& path() const;
    const std::filesystem::path& memoPath() const;
    std::string_view fileBytes() const;
    uint32_t headerLength() const;

private:
    struct Impl;
    explicit Table(std::unique_ptr<Impl>);
    std::unique_ptr<Impl> d_;
};

// Writes tables as FoxPro 2 (0xF5 with .fpt memos) or dBase III (0x03/0x83 with .dbt memos).
// Streams records to disk so that very large tables need little memory.
struct FieldSpec {
    std::string name; // at most 10 characters
    char type = 'C';
    int length = 0; // C and N; M, L and D take their own lengths
    int decimals = 0;
};

enum class Format { FoxPro2, DBase3 };
// Replace: an existing table of that name is overwritten. Exclusive: the files must not exist yet
// (for tables in the shared temporary folder); an existing one throws ReaderError.
enum class Create { Replace, Exclusive };

class Writer {
public:
    // path without extension gets ".dbf"; the memo file beside it gets ".fpt" or ".dbt".
    Writer(const std::filesystem::path& path, std::vector<FieldSpec> fields, Format format = Format::FoxPro2,
           uint8_t codePageByte = 0x7E /* cp1256 */, Create create = Create::Replace);
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer();

    // One value per field, in field order: C is padded with blanks (a longer value throws
    // std::length_error naming the field), N is right-aligned, L takes "T"/"F", D takes "YYYYMMDD",
    // M takes the memo text (empty gives block 0).
    void append(const std::vector<std::string>& values, bool deleted = false);
    // Writes the header's record count and closes the files. Called by the destructor if needed.
    void finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace tavorin::dbf
