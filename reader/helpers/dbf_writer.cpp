/*
 * Streams a table to disk in one pass: the constructor checks the field list, lays out the record
 * and writes a provisional header, append() adds one record at a time, and finish() goes back to
 * fill in what is known only at the end. Memo texts go out before the record that holds their
 * block numbers. Writer::Impl carries the layout, the next free memo block and a reused record
 * buffer from call to call. After the provisional header both files are written strictly forward,
 * so the seeks back to the start have to come last.
 */
#include "reader/helpers/dbf.h"
#include "reader/platform/error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#endif

namespace tavorin::dbf {

namespace {

constexpr size_t kBufferSize = 1 << 20;
constexpr uint32_t kFptBlockSize = 64;
constexpr uint32_t kDbtBlockSize = 512;
constexpr uint32_t kMemoHeaderSize = 512;

// Shifts fix the byte order whatever the host uses: 0x1234 is stored as 34 12. Higher bits of v
// are dropped, which putLe32 relies on.
void putLe16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void putLe32(unsigned char* p, uint32_t v) {
    putLe16(p, v);
    putLe16(p + 2, v >> 16);
}
void putBe32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// A buffered output file that turns every failure into a ReaderError naming the file.
class OutFile {
public:
    OutFile(const std::filesystem::path& path, Create create) : path_(path) {
#ifdef _WIN32
        // Windows' C library knows no "x": the file is created exclusively by the system, then buffered.
        const int flags =
            _O_WRONLY | _O_CREAT | _O_BINARY | (create == Create::Exclusive ? _O_EXCL : _O_TRUNC);
        const int fd = ::_wopen(path.c_str(), flags, _S_IREAD | _S_IWRITE);
        f_ = fd < 0 ? nullptr : ::_fdopen(fd, "wb");
        // Without a stream to own it, the descriptor would leak.
        if (fd >= 0 && !f_) ::_close(fd);
#else
        // "x": the file must not exist yet, and an existing name (a link too) is never written through.
        f_ = std::fopen(path.string().c_str(), create == Create::Exclusive ? "wbx" : "wb");
#endif
        if (!f_) fail("cannot create");
        // The buffer has to be set before the first read or write on the stream.
        std::setvbuf(f_, nullptr, _IOFBF, kBufferSize);
    }
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
    ~OutFile() {
        // Still open when close() was not reached, for instance after an exception. A failure here
        // goes unreported.
        if (f_) std::fclose(f_);
    }

    void write(const void* data, size_t n) {
        // An empty view may carry a null pointer, so nothing is passed on for n of 0.
        if (n && std::fwrite(data, 1, n, f_) != n) fail("cannot write");
    }
    void write(std::string_view s) {
        write(s.data(), s.size());
    }
    void zeros(size_t n) {
        static const char zero[512] = {};
        // 600 bytes go out as 512 and then 88.
        for (; n > 0;) {
            const size_t k = n < sizeof zero ? n : sizeof zero;
            write(zero, k);
            n -= k;
        }
    }
    void writeAt(long offset, const void* data, size_t n) {
        if (std::fseek(f_, offset, SEEK_SET) != 0) fail("cannot seek in");
        write(data, n);
    }
    // The flush brings out a failed write of buffered data, such as a full disk. Its errno is kept
    // because fclose may change it, and f_ is cleared before fail() throws so that the destructor
    // does not close the stream again. A second call does nothing.
    void close() {
        if (!f_) return;
        const bool ok = std::fflush(f_) == 0;
        const int err = errno;
        std::fclose(f_);
        f_ = nullptr;
        if (!ok) {
            errno = err;
            fail("cannot write");
        }
    }

private:
    [[noreturn]] void fail(const char* what) {
        // Read first, as building the message may change errno.
        const int err = errno;
        throw ReaderError(err == ENOSPC ? errc::DiskFull : errc::IoFailed,
                          std::string(what) + " " + path_.string() + ": " + std::strerror(err));
    }
    std::filesystem::path path_;
    std::FILE* f_ = nullptr;
};

} // namespace

struct Writer::Impl {
    std::vector<Field> fields;
    Format format;
    uint8_t codePage;
    std::filesystem::path dbfPath, memoPath;
    std::unique_ptr<OutFile> dbf, memo;
    // Starts at 1 for the deletion byte, which puts the first field at offset 1.
    uint32_t recordLength = 1;
    uint32_t headerLength = 0;
    uint32_t records = 0;
    uint64_t nextBlock = 0; // next free memo block
    bool hasMemo = false;
    bool finished = false;
    std::string record;

    uint32_t blockSize() const { return format == Format::FoxPro2 ? kFptBlockSize : kDbtBlockSize; }

    uint64_t writeMemo(std::string_view text);
    void writeHeader();
};

// Appends a memo and returns its first block. No seek is made, so the file position must equal
// nextBlock * blockSize() on entry; the padding at the end restores that for the next call.
uint64_t Writer::Impl::writeMemo(std::string_view text) {
    // Block 0 lies in the memo file's header and so can stand for no memo.
    if (text.empty()) return 0;
    const uint64_t block = nextBlock;
    uint64_t used;
    if (format == Format::FoxPro2) {
        // The head stores the length in four bytes.
        if (text.size() > 0xFFFFFFFFu) throw std::length_error("memo text longer than 4 GiB");
        unsigned char head[8];
        putBe32(head, 1); // text memo
        putBe32(head + 4, static_cast<uint32_t>(text.size()));
        memo->write(head, sizeof head);
        memo->write(text);
        used = 8 + text.size();
    } else {
        // dBase III ends a memo at the first 0x1A; such text cannot be stored.
        if (text.find('\x1A') != std::string_view::npos)
            throw std::invalid_argument("memo text holds the end-of-memo byte 0x1A");
        memo->write(text);
        memo->write("\x1A\x1A", 2);
        used = text.size() + 2;
    }
    // Rounds up to whole blocks: a 1000-byte text uses 1008 bytes in FoxPro format, which is 16
    // blocks of 64 with 16 zeros of padding. In dBase III format it uses 1002 bytes, which is 2
    // blocks of 512 with 22 zeros.
    const uint64_t blocks = (used + blockSize() - 1) / blockSize();
    memo->zeros(blocks * blockSize() - used);
    nextBlock += blocks;
    if (nextBlock > 0xFFFFFFFFull) throw std::length_error("memo file too large for 32-bit block numbers");
    return block;
}

// Called twice. From the constructor, with a count of 0, it reserves the space and leaves the file
// position where the first record goes. From finish() it writes the real count over the same
// bytes; the length is unchanged, so the records stay untouched.
void Writer::Impl::writeHeader() {
    std::vector<unsigned char> h(headerLength, 0);
    if (format == Format::FoxPro2)
        h[0] = hasMemo ? 0xF5 : 0x03;
    else
        h[0] = hasMemo ? 0x83 : 0x03;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    // tm_year counts from 1900, so 2025 is stored as 125.
    h[1] = static_cast<unsigned char>(tm.tm_year % 256);
    h[2] = static_cast<unsigned char>(tm.tm_mon + 1);
    h[3] = static_cast<unsigned char>(tm.tm_mday);
    putLe32(&h[4], records);
    putLe16(&h[8], headerLength);
    putLe16(&h[10], recordLength);
    h[29] = codePage;
    for (size_t i = 0; i < fields.size(); ++i) {
        unsigned char* d = &h[32 + 32 * i];
        // A name has at most 10 characters, so at least one zero byte stays between it and the
        // type at 11.
        std::memcpy(d, fields[i].name.data(), fields[i].name.size());
        d[11] = static_cast<unsigned char>(fields[i].type);
        putLe32(d + 12, fields[i].offset);
        d[16] = fields[i].length;
        d[17] = fields[i].decimals;
    }
    h[32 + 32 * fields.size()] = 0x0D;
    dbf->writeAt(0, h.data(), h.size());
}

Writer::Writer(const std::filesystem::path& path, std::vector<FieldSpec> specs, Format format,
               uint8_t codePageByte, Create create)
    : d_(std::make_unique<Impl>()) {
    d_->format = format;
    d_->codePage = codePageByte;
    if (specs.empty()) throw std::invalid_argument("a table needs at least one field");
    // The whole list is checked before a file is opened, so a bad one throws without emptying an
    // existing table.
    for (const FieldSpec& s : specs) {
        if (s.name.empty() || s.name.size() > 10)
            throw std::invalid_argument("field name must have 1 to 10 characters: " + s.name);
        Field f;
        f.name = s.name;
        f.type = s.type;
        int length = s.length;
        switch (s.type) {
        case 'M':
            // Ten digits hold the largest 32-bit block number, 4294967295, so a block number fits
            // its field.
            length = 10;
            d_->hasMemo = true;
            break;
        case 'L':
            length = 1;
            break;
        case 'D':
            length = 8;
            break;
        case 'C':
        case 'N':
        case 'F':
            break;
        default:
            throw std::invalid_argument(std::string("field type not supported by the writer: ") + s.type);
        }
        if (length < 1 || length > 254) throw std::invalid_argument("field length out of range: " + s.name);
        f.length = static_cast<uint8_t>(length);
        f.decimals = static_cast<uint8_t>(s.type == 'N' || s.type == 'F' ? s.decimals : 0);
        // Taken before the length is added: fields of 10 and 30 bytes get offsets 1 and 11, and
        // the record length becomes 41.
        f.offset = d_->recordLength;
        d_->recordLength += f.length;
        d_->fields.push_back(std::move(f));
    }
    if (d_->recordLength > 0xFFFF) throw std::invalid_argument("record longer than 65535 bytes");
    d_->headerLength = static_cast<uint32_t>(32 + 32 * d_->fields.size() + 1);

    d_->dbfPath = path;
    if (!path.has_extension()) d_->dbfPath += ".dbf";
    d_->dbf = std::make_unique<OutFile>(d_->dbfPath, create);
    d_->writeHeader();
    if (d_->hasMemo) {
        d_->memoPath = d_->dbfPath;
        d_->memoPath.replace_extension(format == Format::FoxPro2 ? ".fpt" : ".dbt");
        d_->memo = std::make_unique<OutFile>(d_->memoPath, create);
        // Holds the place of the header until finish() knows the next free block.
        d_->memo->zeros(kMemoHeaderSize);
        // The first block after the header: 512 / 64 = 8 for FoxPro, 512 / 512 = 1 for dBase III.
        d_->nextBlock = kMemoHeaderSize / d_->blockSize();
    }
    d_->record.resize(d_->recordLength);
}

Writer::~Writer() {
    if (d_ && !d_->finished) {
        try {
            finish();
        } catch (...) {
            // A destructor cannot report; callers that care call finish() themselves.
        }
    }
}

void Writer::append(const std::vector<std::string>& values, bool deleted) {
    Impl& d = *d_;
    if (d.finished) throw std::logic_error("append after finish");
    if (values.size() != d.fields.size()) throw std::invalid_argument("one value per field is needed");
    std::string& r = d.record;
    // Starting from blanks gives the padding for short values and clears the previous record.
    r.assign(d.recordLength, ' ');
    r[0] = deleted ? '*' : ' ';
    for (size_t i = 0; i < d.fields.size(); ++i) {
        const Field& f = d.fields[i];
        std::string_view v = values[i];
        std::string text;
        if (f.type == 'M') {
            const uint64_t block = d.writeMemo(v);
            // Block 0 leaves the text empty, so the field stays blank.
            if (block) text = std::to_string(block);
            v = text;
        }
        if (v.size() > f.length)
            throw std::length_error("value longer than field " + f.name + " (" + std::to_string(f.length) +
                                    ")");
        // Numbers and memo block numbers are right-aligned, everything else left-aligned.
        const bool right = f.type == 'N' || f.type == 'F' || f.type == 'M';
        // A one-digit value in a 3-byte number field at offset 41 goes to 41 + 3 - 1 = 43.
        const size_t at = f.offset + (right ? f.length - v.size() : 0);
        std::memcpy(&r[at], v.data(), v.size());
    }
    // Reached only when each value has fitted, so a throw above adds no record and leaves the
    // count as it was.
    d.dbf->write(r);
    ++d.records;
}

void Writer::finish() {
    Impl& d = *d_;
    if (d.finished) return;
    // Set before the writing, so that the destructor does not try again after a failure here.
    d.finished = true;
    // The end mark belongs after the last record, so it is written before writeHeader() moves to
    // the start.
    d.dbf->write("\x1A", 1);
    d.writeHeader();
    d.dbf->close();
    if (d.memo) {
        unsigned char head[8] = {};
        if (d.format == Format::FoxPro2) {
            // FoxPro keeps the next free block big-endian and its block size in bytes 6 and 7,
            // here 0 and 64; dBase III gets the block number little-endian and no block size.
            putBe32(head, static_cast<uint32_t>(d.nextBlock));
            head[6] = static_cast<unsigned char>(kFptBlockSize >> 8);
            head[7] = static_cast<unsigned char>(kFptBlockSize);
        } else {
            putLe32(head, static_cast<uint32_t>(d.nextBlock));
        }
        d.memo->writeAt(0, head, sizeof head);
        d.memo->close();
    }
}

} // namespace tavorin::dbf
