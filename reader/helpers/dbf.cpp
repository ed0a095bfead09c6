/*
 * Reads dBase and FoxPro tables, with their memo files, straight from memory-mapped files.
 * Table::open finds and maps the table, readHeader checks the sizes and lays out the fields, and
 * openMemo then maps the memo file if a field needs one. After that, records are reached by
 * arithmetic on the checked sizes, and a memo by following the block number in its record to a
 * span of the memo file. Texts are handed out as views into the mappings, so they must not outlive
 * the Table. Damaged files raise ReaderError, while a wrong field index or type raises a standard
 * exception.
 */
#include "reader/helpers/dbf.h"

#include "reader/helpers/text.h"
#include "reader/platform/error.h"
#include "reader/platform/mapped_read.h"
#include "reader/platform/paths.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace tavorin::dbf {

namespace {

namespace fs = std::filesystem;

// These helpers build numbers byte by byte, so they work at unaligned addresses and on a machine
// of either byte order. Table files and .dbt files use the little-endian ones, .fpt files the
// big-endian ones.
uint32_t le16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}
uint32_t le32(const unsigned char* p) {
    return le16(p) | (static_cast<uint32_t>(le16(p + 2)) << 16);
}
uint32_t be16(const unsigned char* p) {
    return (p[0] << 8) | p[1];
}
uint32_t be32(const unsigned char* p) {
    return (static_cast<uint32_t>(be16(p)) << 16) | be16(p + 2);
}

// The cast to unsigned char is needed: std::tolower is undefined for negative values, which bytes
// from 0x80 up would be where char is signed.
std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isVisualFoxPro(uint8_t v) {
    return v == 0x30 || v == 0x31 || v == 0x32;
}

// Tells how a memo's length is found: Fpt has a big-endian length in a block prefix, Dbt4 a
// little-endian one that counts the prefix too, and Dbt3 has no length but an end mark.
enum class MemoKind { None, Fpt, Dbt3, Dbt4 };

} // namespace

// Holds everything a Table owns. The mappings live here behind pointers, so moving a Table leaves
// views already handed out valid.
struct Table::Impl {
    fs::path path, memoPath;
    std::unique_ptr<MappedFile> dbf;
    std::unique_ptr<MappedFile> memo;
    MemoKind memoKind = MemoKind::None;
    uint32_t blockSize = 0;
    uint8_t version = 0, codePage = 0;
    uint32_t records = 0, headerLength = 0, recordLength = 0;
    std::vector<Field> fields;

    // Record numbers start at 1. With a header of 97 bytes and records of 20, record 3 starts at
    // 97 + 2 * 20 = 137. readHeader has proved that the records promised fit the file, so a number
    // in range stays inside the mapping.
    const char* record(uint32_t recno) const {
        if (recno < 1 || recno > records)
            throw ReaderError(errc::RecordOutOfRange, "record " + std::to_string(recno) +
                                                          " out of range 1.." + std::to_string(records) +
                                                          " in " + path.string());
        return dbf->bytes().data() + headerLength + static_cast<size_t>(recno - 1) * recordLength;
    }
    // The -1 that fieldIndex returns for an unknown name ends in this exception if it is passed on
    // unchecked.
    const Field& field(int index) const {
        if (index < 0 || static_cast<size_t>(index) >= fields.size())
            throw std::out_of_range("no field " + std::to_string(index) + " in " + path.string());
        return fields[index];
    }
    [[noreturn]] void corrupt(const std::string& why) const {
        throw ReaderError(errc::TableCorrupt, path.string() + ": " + why);
    }
    [[noreturn]] void memoCorrupt(uint32_t recno, const Field& f, const std::string& why) const {
        throw ReaderError(errc::TableCorrupt, memoPath.string() + ": memo " + f.name + " of record " +
                                                  std::to_string(recno) + ": " + why);
    }

    void readHeader();
    void openMemo();
    uint64_t memoBlock(uint32_t recno, const Field& f) const;
    Span memoSpan(uint32_t recno, const Field& f) const;
};

void Table::Impl::readHeader() {
    const std::string_view b = dbf->bytes();
    const auto* u = reinterpret_cast<const unsigned char*>(b.data());
    // Must come before the reads below, which go up to byte 29.
    if (b.size() < 32) corrupt("shorter than a table header (" + std::to_string(b.size()) + " bytes)");
    version = u[0];
    records = le32(u + 4);
    headerLength = le16(u + 8);
    recordLength = le16(u + 10);
    codePage = u[29];
    // 33 is the 32 fixed bytes plus at least one more for the descriptor terminator.
    if (headerLength < 33 || headerLength > b.size())
        corrupt("header length " + std::to_string(headerLength) + " does not fit the file of " +
                std::to_string(b.size()) + " bytes");
    if (recordLength < 1) corrupt("record length 0");
    // Computed in 64 bits, since a damaged record count times the record length can exceed 32 bits
    // and would wrap to a small value that passes the test.
    const uint64_t needed = headerLength + static_cast<uint64_t>(records) * recordLength;
    if (needed > b.size())
        corrupt("header promises " + std::to_string(records) + " records of " + std::to_string(recordLength) +
                " bytes but the file holds only " + std::to_string(b.size()) + " bytes");

    // Field descriptors run until the 0x0D terminator; Visual FoxPro's backlink area follows it.
    for (uint32_t pos = 32; pos < headerLength && u[pos] != 0x0D; pos += 32) {
        if (pos + 32 > headerLength) corrupt("field descriptor cut off by the header's end");
        Field f;
        const char* name = b.data() + pos;
        // A name that fills all 11 bytes has no closing zero, so the length is bounded here.
        f.name.assign(name, strnlen(name, 11));
        f.type = static_cast<char>(u[pos + 11]);
        f.offset = le32(u + pos + 12);
        f.length = u[pos + 16];
        f.decimals = u[pos + 17];
        fields.push_back(std::move(f));
    }
    if (fields.empty()) corrupt("no field descriptors");
    // Only Visual FoxPro promises real offsets there; the others store memory addresses or nothing,
    // and their fields are contiguous.
    bool storedUsable = isVisualFoxPro(version);
    // Byte 0 of a record is the deletion flag, so the fields begin at 1. Lengths of 10, 4 and 8
    // give the offsets 1, 11 and 15 and leave at = 23, the smallest record length that holds them.
    uint32_t at = 1;
    std::vector<uint32_t> contiguous;
    for (const Field& f : fields) {
        contiguous.push_back(at);
        at += f.length;
        // The sum is taken in 64 bits because the stored offset may be any 32-bit value. One bad
        // offset discards the stored offsets of all the fields, so the two layouts are not mixed.
        if (f.offset < 1 || f.offset + uint64_t{f.length} > recordLength) storedUsable = false;
    }
    // Tested even when the stored offsets are used. Together with the test above it keeps every
    // field inside its record, which raw and memoBlock rely on without checking again.
    if (at > recordLength)
        corrupt("fields take " + std::to_string(at) + " bytes but records have " +
                std::to_string(recordLength));
    if (!storedUsable)
        for (size_t i = 0; i < fields.size(); ++i)
            fields[i].offset = contiguous[i];
}

// Needs the version and fields that readHeader sets. A table without memo fields returns early and
// leaves memo null, which the accessors test.
void Table::Impl::openMemo() {
    const bool wantsMemo = std::any_of(fields.begin(), fields.end(), [](const Field& f) {
        return f.type == 'M' || f.type == 'G' || f.type == 'P';
    });
    if (!wantsMemo) return;
    const fs::path dir = path.parent_path();
    const std::string stem = path.stem().string();
    // The version decides just which extension is tried first; the other is still accepted when
    // the first is absent.
    const bool dbtFirst = version == 0x83 || version == 0x8B || version == 0x03;
    std::optional<fs::path> found;
    const char* const order[2] = {dbtFirst ? ".dbt" : ".fpt", dbtFirst ? ".fpt" : ".dbt"};
    for (const char* ext : order)
        if ((found = findIgnoringCase(dir, stem + ext, EntryKind::RegularFile))) break;
    if (!found)
        throw ReaderError(errc::FileNotFound, path.string() +
                                                  ": the table has memo fields but its memo file (" + stem +
                                                  (dbtFirst ? ".dbt" : ".fpt") + ") is missing");
    memoPath = *found;
    memo = std::make_unique<MappedFile>(memoPath);
    const std::string_view m = memo->bytes();
    const auto* u = reinterpret_cast<const unsigned char*>(m.data());
    if (m.size() < 512)
        throw ReaderError(errc::TableCorrupt, memoPath.string() + ": shorter than a memo header (" +
                                                  std::to_string(m.size()) + " bytes)");
    // The kind follows the file that was found, not the table's version: a version 0x03 table with
    // only an .fpt beside it is read as Fpt.
    const bool fpt = lower(memoPath.extension().string()) == ".fpt";
    memoKind = fpt ? MemoKind::Fpt : version == 0x8B ? MemoKind::Dbt4 : MemoKind::Dbt3;
    blockSize = 512;
    // The block size is read through readMapped, which reports a failed read of the mapping as
    // false. Dbt3 reads nothing here and keeps 512.
    if (!readMapped([&] {
            if (memoKind == MemoKind::Fpt) blockSize = be16(u + 6);
            if (memoKind == MemoKind::Dbt4) blockSize = le16(u + 20);
        }))
        throw ReaderError(errc::TableCorrupt, memoPath.string() + ": header cannot be read");
    // A size of 0 would place every block at offset 0.
    if (blockSize == 0) throw ReaderError(errc::TableCorrupt, memoPath.string() + ": memo block size 0");
}

// Returns the block where the memo starts, 0 when the record has none.
uint64_t Table::Impl::memoBlock(uint32_t recno, const Field& f) const {
    const auto* p = reinterpret_cast<const unsigned char*>(record(recno) + f.offset);
    if (f.length == 4) return le32(p); // Visual FoxPro: binary block number
    uint64_t block = 0;
    bool digits = false;
    for (int i = 0; i < f.length; ++i) {
        const unsigned char c = p[i];
        if (c >= '0' && c <= '9') {
            block = block * 10 + (c - '0');
            digits = true;
        } else if (c == ' ' || c == 0) {
            // Blanks before the digits are padding and blanks after them end the number, so "
            // 12" gives 12. A field of blanks alone gives 0, an empty memo.
            if (digits) break;
        } else {
            memoCorrupt(recno, f, "block number is not a number");
        }
    }
    return block;
}

// Turns a block number into the offset and length of the text, counted from the start of the memo
// file and without any prefix.
Table::Span Table::Impl::memoSpan(uint32_t recno, const Field& f) const {
    const uint64_t block = memoBlock(recno, f);
    if (block == 0) return {};
    const std::string_view m = memo->bytes();
    const uint64_t start = block * blockSize;
    // FoxPro's header takes 512 bytes whatever the block size; dBase's takes block 0.
    const uint64_t firstBlock = memoKind == MemoKind::Fpt ? 512 : blockSize;
    // In an .fpt with 64-byte blocks, block 8 starts at 512 and is the first allowed; block 7, at
    // 448, would lie in the header.
    if (start < firstBlock || start >= m.size())
        memoCorrupt(recno, f, "block " + std::to_string(block) + " lies outside the memo file");
    const auto* u = reinterpret_cast<const unsigned char*>(m.data()) + start;
    const uint64_t room = m.size() - start;
    // Some dBase IV writers keep dBase III blocks, without the length prefix: those are read as such.
    const bool prefixed =
        memoKind == MemoKind::Fpt || (memoKind == MemoKind::Dbt4 && room >= 8 && u[0] == 0xFF &&
                                      u[1] == 0xFF && u[2] == 0x08 && u[3] == 0x00);
    if (prefixed) {
        // Also keeps room - 8 below from wrapping round, as room is unsigned.
        if (room < 8) memoCorrupt(recno, f, "block header cut off by the file's end");
        uint64_t length;
        if (memoKind == MemoKind::Fpt) {
            length = be32(u + 4);
        } else {
            // A stored length of 108 means 100 bytes of text. The test for less than 8 must come
            // before the subtraction, which would otherwise wrap.
            length = le32(u + 4); // counts the 8 bytes of the prefix
            if (length < 8) memoCorrupt(recno, f, "length shorter than its own header");
            length -= 8;
        }
        if (length > room - 8)
            memoCorrupt(recno, f, "length " + std::to_string(length) + " runs past the end of the memo file");
        return {start + 8, length};
    }
    // dBase III: the text runs to the first 0x1A (0x1A 0x1A by convention) or the file's end.
    const void* end = std::memchr(u, 0x1A, room);
    const uint64_t length = end ? static_cast<const unsigned char*>(end) - u : room;
    return {start, length};
}

// A path that names an existing file is taken as it is. Otherwise ".dbf" is added and looked up
// ignoring case, so "books" finds "BOOKS.DBF". When a step throws, the unique_ptr releases what
// was already mapped.
Table Table::open(const std::filesystem::path& path) {
    auto d = std::make_unique<Impl>();
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) {
        d->path = path;
    } else if (auto found = findIgnoringCase(path.parent_path(), path.filename().string() + ".dbf",
                                             EntryKind::RegularFile)) {
        d->path = *found;
    } else {
        throw ReaderError(errc::FileNotFound, "table not found: " + path.string());
    }
    d->dbf = std::make_unique<MappedFile>(d->path);
    d->readHeader();
    d->openMemo();
    return Table(std::move(d));
}

// The special members are defined here because destroying Impl needs its complete type. A Table
// that was moved from has no Impl and may only be destroyed or assigned to.
Table::Table(std::unique_ptr<Impl> d) : d_(std::move(d)) {}
Table::Table(Table&&) noexcept = default;
Table& Table::operator=(Table&&) noexcept = default;
Table::~Table() = default;

uint8_t Table::version() const {
    return d_->version;
}
uint8_t Table::codePageByte() const {
    return d_->codePage;
}
uint32_t Table::recordCount() const {
    return d_->records;
}
const std::vector<Field>& Table::fields() const {
    return d_->fields;
}

// Ignores case. When two fields share a name the first one is returned.
int Table::fieldIndex(std::string_view name) const {
    const std::string want = lower(std::string(name));
    for (size_t i = 0; i < d_->fields.size(); ++i)
        if (lower(d_->fields[i].name) == want) return static_cast<int>(i);
    return -1;
}

bool Table::deleted(uint32_t recno) const {
    return d_->record(recno)[0] == '*';
}

// The whole width of the field with its padding, untrimmed and undecoded.
std::string_view Table::raw(uint32_t recno, int field) const {
    const Field& f = d_->field(field);
    return {d_->record(recno) + f.offset, f.length};
}

// Finds where the memo lies without copying it. The type test matters: in any other field, the
// field's own contents would be taken for a block number.
Table::Span Table::memoSpan(uint32_t recno, int field) const {
    const Field& f = d_->field(field);
    if (!d_->memo || (f.type != 'M' && f.type != 'G' && f.type != 'P'))
        throw std::invalid_argument("field " + f.name + " of " + d_->path.string() + " is no memo");
    return d_->memoSpan(recno, f);
}

std::string_view Table::memo(uint32_t recno, int field) const {
    const Span s = memoSpan(recno, field);
    if (s.length == 0) return {};
    return d_->memo->bytes().substr(s.offset, s.length);
}

// A four-byte 'I' field holds a signed binary integer, so FF FF FF FF is -1. Other fields are read
// as text by val.
double Table::number(uint32_t recno, int field) const {
    const Field& f = d_->field(field);
    const std::string_view r = raw(recno, field);
    if (f.type == 'I' && f.length == 4)
        return static_cast<int32_t>(le32(reinterpret_cast<const unsigned char*>(r.data())));
    return val(r);
}

// Anything but T or Y in either case counts as false, including a blank or '?' for a value not
// set.
bool Table::logical(uint32_t recno, int field) const {
    const std::string_view r = raw(recno, field);
    return !r.empty() && (r[0] == 'T' || r[0] == 't' || r[0] == 'Y' || r[0] == 'y');
}

// Builds the message only and throws nothing for a bad record number; a bad field index still
// throws.
std::string Table::memoFault(uint32_t recno, int field) const {
    return d_->memoPath.string() + ": memo " + d_->field(field).name + " of record " + std::to_string(recno) +
           ": cannot be read (the file is shorter than when it was opened, or its disc is gone)";
}

const std::filesystem::path& Table::path() const {
    return d_->path;
}
const std::filesystem::path& Table::memoPath() const {
    return d_->memoPath;
}
std::string_view Table::fileBytes() const {
    return d_->dbf->bytes();
}
// Also the offset of record 1 within fileBytes.
uint32_t Table::headerLength() const {
    return d_->headerLength;
}

// 0 means that the table has no memo file, since openMemo refuses a block size of 0.
uint32_t Table::memoBlockSize() const {
    return d_->memo ? d_->blockSize : 0;
}

std::string_view Table::memoFile() const {
    return d_->memo ? d_->memo->bytes() : std::string_view{};
}

} // namespace tavorin::dbf
