#include "reader/library/fulltext_index.h"

#include "reader/platform/error.h"
#include "reader/platform/processors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <mutex>
#include <queue>
#include <thread>

namespace tavorin::fulltext {

namespace {

namespace fs = std::filesystem;

// ---- the file ----
//
// Little-endian. A header of kHeaderSize bytes, then the sections:
//   lists      for each word of the vocabulary, in its order, for each of its variants (its flags apart):
//              its chapters after the first, as differences, then its places: for each chapter, its
//              places (token numbers in the chapter, counting every gap between two separators), the
//              first doubled, plus 1 when more follow, and then their byte length and their differences
//   chapters   the record number of each live chapter, u32, in physical order
//   unreadable the chapters (indexes) whose text could not be read when the index was built, u32
//   vocabulary each word after a blank, and one blank more: " word word ... word ", the words most
//              often found first
//   heads      for each word, its variants, each: a head (chapter count, whether it keeps places,
//              whether it is the word's last variant, flags), its first chapter, the byte length of its
//              chapters after the first (when it has more than one) and of its places (when it keeps
//              them), as varints: their lists follow one another in the same order
//   samples    for every kSampleWords-th word and one past the last: u32 where its blank stands in the
//              vocabulary, u32 where its heads begin, u64 where its lists begin
// All of them compact: a small library's index is dominated by its word list, not by fixed tables;
// the heads lie together, so that a term matching many words reads few pages for them.
constexpr char kMagic[8] = {'T', 'V', 'R', 'N', 'T', 'S', 'I', 'X'};
constexpr uint32_t kVersion = 2;
constexpr size_t kHeaderSize = 256;
constexpr uint32_t kSampleWords = 16;
constexpr size_t kSampleSize = 16;
enum Section { Lists, Chapters, Unreadable, Vocabulary, Heads, Samples, kSections };
constexpr size_t kSectionTable = 64;
constexpr size_t kBodySumAt = kSectionTable + kSections * 16;
constexpr size_t kHeaderSumAt = kBodySumAt + 8;

// A word's flags: a blank stands right before it, right after it.
constexpr uint32_t kBlankBefore = 1, kBlankAfter = 2;

// Postings one piece of a term may take before the scan is the cheaper way (about as long as the scan
// takes on one core to pass the texts that hold them).
constexpr uint64_t kPostingBudget = 2'000'000;
// The first window of chapters; each next one is as large as all before it.
constexpr uint32_t kFirstWindow = 256;
// Starts up to this place are marked in a bit set (a chapter of about 64 Ki words and less).
constexpr uint32_t kMarkBitsUpTo = 1u << 16;

// Which words keep their places: in a large library every word does, so that a phrase is decided by
// them alone; they take about 0.35× the text. A library under 512 MiB of text keeps none: its phrases
// are read in the chapters holding all their words, which takes no longer than a scan of it on one
// core, and its index stays near 0.15× its text instead of above 0.5×.
uint32_t placesFrom(uint64_t textBytes) {
    return textBytes >= (uint64_t{512} << 20) ? 1 : UINT32_MAX;
}

bool isSeparator(unsigned char c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

// ---- bytes ----

void putVarint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out += static_cast<char>(v | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}

template <class T> void putLe(std::string& out, T v) {
    for (size_t i = 0; i < sizeof(T); ++i)
        out += static_cast<char>(static_cast<uint64_t>(v) >> (8 * i));
}

template <class T> T getLe(const unsigned char* p) {
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<uint64_t>(p[i]) << (8 * i);
    return static_cast<T>(v);
}

// A byte stream read with its bounds checked: a read past its end is damage.
struct Reader {
    const unsigned char* p = nullptr;
    const unsigned char* end = nullptr;
    bool varint(uint64_t& v) {
        if (p < end && *p < 0x80) { // most are one byte
            v = *p++;
            return true;
        }
        v = 0;
        for (int shift = 0; shift < 64 && p < end; shift += 7) {
            const unsigned char b = *p++;
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;
    }
};

// The places of one variant in one chapter, as stored.
struct PlaceRef {
    uint32_t doc;
    const unsigned char *begin, *end;
};

// Reads one chapter's places block (the first place, doubled, with 1 when more follow; then their
// length and the differences) and leaves the reader after it.
bool skipPlaces(Reader& r, const unsigned char*& end) {
    uint64_t first = 0, length = 0;
    if (!r.varint(first)) return false;
    if (first & 1) {
        if (!r.varint(length) || length > static_cast<uint64_t>(r.end - r.p)) return false;
        r.p += length;
    }
    end = r.p;
    return true;
}

bool decodePlaces(const PlaceRef& ref, std::vector<uint32_t>& out) {
    Reader r{ref.begin, ref.end};
    uint64_t first = 0, length = 0;
    if (!r.varint(first)) return false;
    uint64_t place = first >> 1;
    out.push_back(static_cast<uint32_t>(place));
    if (!(first & 1)) return true;
    if (!r.varint(length)) return false;
    for (uint64_t delta; r.p < r.end;) {
        if (!r.varint(delta)) return false;
        place += delta;
        out.push_back(static_cast<uint32_t>(place));
    }
    return true;
}

// A 64-bit checksum taken piece by piece (the pieces may be cut anywhere).
class Checksum {
public:
    void add(std::string_view bytes) {
        size_t i = 0;
        while (i < bytes.size() && fill_ != 0) {
            word_ |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i++])) << (8 * fill_);
            fill_ = (fill_ + 1) & 7;
            if (fill_ == 0) take();
        }
        for (; i + 8 <= bytes.size(); i += 8) {
            word_ = getLe<uint64_t>(reinterpret_cast<const unsigned char*>(bytes.data()) + i);
            take();
        }
        for (; i < bytes.size(); ++i) {
            word_ |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * fill_);
            if (++fill_ == 8) fill_ = 0, take();
        }
        length_ += bytes.size();
    }
    uint64_t value() const {
        uint64_t h = h_ ^ mix(word_ + fill_) ^ length_;
        return mix(h);
    }

private:
    static uint64_t mix(uint64_t x) {
        x ^= x >> 33;
        x *= 0xFF51AFD7ED558CCDull;
        x ^= x >> 33;
        x *= 0xC4CEB9FE1A85EC53ull;
        return x ^ (x >> 33);
    }
    void take() {
        h_ = ((h_ ^ mix(word_)) << 27 | (h_ ^ mix(word_)) >> 37) * 0x9E3779B97F4A7C15ull + 0x52DCE729;
        word_ = 0;
    }
    uint64_t h_ = 0x243F6A8885A308D3ull, word_ = 0, length_ = 0;
    unsigned fill_ = 0;
};

uint64_t checksumOf(std::string_view bytes) {
    Checksum c;
    c.add(bytes);
    return c.value();
}

// What the index is stamped with: the chapter table's and its memo file's sizes and a checksum of
// their headers.
struct Stamp {
    uint64_t tableSize = 0, memoSize = 0, headerSum = 0;
    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const dbf::Table& t) {
    Stamp s;
    const std::string_view table = t.fileBytes(), memo = t.memoFile();
    s.tableSize = table.size();
    s.memoSize = memo.size();
    Checksum c;
    c.add(table.substr(0, t.headerLength()));
    // A memo file whose disc went away reads as unstamped: the index then does not fit.
    if (!readMapped([&] { c.add(memo.substr(0, 512)); })) return {};
    s.headerSum = c.value();
    return s;
}

// ---- the texts ----

// Reads the chapter texts for the builder as the scan reads them: what the scan cannot read, the
// builder cannot either.
class TextSource {
public:
    explicit TextSource(const ChapterTable& chapters)
        : table_(chapters.table()), field_(chapters.dscField()), live_(chapters.physicalOrder()) {
        const char type = table_.fields()[static_cast<size_t>(field_)].type;
        memo_ = type == 'M' || type == 'G' || type == 'P';
    }
    size_t size() const { return live_.size(); }
    uint32_t recno(size_t i) const { return live_[i]; }
    const std::vector<uint32_t>& live() const { return live_; }
    const dbf::Table& table() const { return table_; }

    // The text of chapter i as a view into the mapped files, or false when it cannot be read.
    bool text(size_t i, std::string_view& out) const {
        try {
            if (!memo_) {
                out = table_.raw(live_[i], field_);
                return true;
            }
            dbf::Table::Span s;
            if (!readMapped([&] { s = table_.memoSpan(live_[i], field_); })) return false;
            out = table_.memoFile().substr(s.offset, s.length);
            return true;
        } catch (const ReaderError&) {
            return false;
        }
    }

private:
    const dbf::Table& table_;
    int field_;
    const std::vector<uint32_t>& live_;
    bool memo_ = false;
};

// ---- one part ----

// The words of a run of chapters with their chapters and places, in memory.
class PartIndex {
public:
    PartIndex() { slots_.assign(1 << 16, 0); }

    void beginChapter(uint32_t doc) {
        doc_ = doc;
        ordinal_ = 0;
        blankBefore_ = false;
        token_.clear();
        occurrences_.clear();
    }
    void feed(std::string_view bytes) {
        const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
        const size_t n = bytes.size();
        size_t i = 0;
        while (i < n) {
            size_t j = i;
            while (j < n && !isSeparator(s[j]))
                ++j;
            token_.append(bytes.data() + i, j - i);
            if (j == n) break;
            endToken(s[j] == ' ');
            blankBefore_ = s[j] == ' ';
            ++ordinal_;
            i = j + 1;
        }
    }
    void endChapter() {
        endToken(false);
        std::sort(occurrences_.begin(), occurrences_.end());
        for (size_t a = 0; a < occurrences_.size();) {
            size_t b = a;
            while (b < occurrences_.size() && occurrences_[b].first == occurrences_[a].first)
                ++b;
            Variant& v = variants_[occurrences_[a].first];
            if (v.df == 0) {
                v.firstDoc = doc_;
            } else {
                putVarint(v.docs, doc_ - v.lastDoc);
            }
            v.lastDoc = doc_;
            ++v.df;
            v.occurrences += b - a;
            const uint32_t first = occurrences_[a].second;
            putVarint(v.places, uint64_t{first} << 1 | (b - a > 1 ? 1 : 0));
            if (b - a > 1) {
                places_.clear();
                for (size_t k = a + 1; k < b; ++k)
                    putVarint(places_, occurrences_[k].second - occurrences_[k - 1].second);
                putVarint(v.places, places_.size());
                v.places += places_;
            }
            a = b;
        }
        occurrences_.clear();
    }
    // A chapter that could not be read after all leaves nothing.
    void dropChapter() {
        token_.clear();
        occurrences_.clear();
    }

    // The part as a sorted run: for each word and flag, its key, flags, counts, first and last chapter,
    // chapters after the first and places.
    std::string run() const {
        std::vector<uint32_t> order(words_.size());
        for (uint32_t w = 0; w < order.size(); ++w)
            order[w] = w;
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
        std::string out;
        for (uint32_t w : order) {
            for (uint32_t f = 0; f < 4; ++f) {
                if (words_[w].variant[f] < 0) continue;
                const Variant& v = variants_[static_cast<size_t>(words_[w].variant[f])];
                if (v.df == 0) continue;
                const std::string_view k = key(w);
                putVarint(out, k.size());
                out += k;
                out += static_cast<char>(f);
                putVarint(out, v.df);
                putVarint(out, v.occurrences);
                putVarint(out, v.firstDoc);
                putVarint(out, v.lastDoc);
                putVarint(out, v.docs.size());
                out += v.docs;
                putVarint(out, v.places.size());
                out += v.places;
            }
        }
        return out;
    }

private:
    struct Word {
        uint64_t hash;
        uint32_t keyAt, keyLength;
        int32_t variant[4];
    };
    struct Variant {
        std::string docs, places;
        uint32_t df = 0, firstDoc = 0, lastDoc = 0;
        uint64_t occurrences = 0;
    };

    std::string_view key(uint32_t w) const {
        return std::string_view(keys_).substr(words_[w].keyAt, words_[w].keyLength);
    }

    static uint64_t hashOf(std::string_view s) {
        uint64_t h = 0xCBF29CE484222325ull;
        for (unsigned char c : s)
            h = (h ^ c) * 0x100000001B3ull;
        return h ^ (h >> 29);
    }

    void endToken(bool blankAfter) {
        if (token_.empty()) return;
        const uint32_t flags = (blankBefore_ ? kBlankBefore : 0) | (blankAfter ? kBlankAfter : 0);
        const uint32_t w = wordOf(token_);
        int32_t& v = words_[w].variant[flags];
        if (v < 0) {
            v = static_cast<int32_t>(variants_.size());
            variants_.emplace_back();
        }
        occurrences_.emplace_back(static_cast<uint32_t>(v), ordinal_);
        token_.clear();
    }

    uint32_t wordOf(std::string_view k) {
        const uint64_t h = hashOf(k);
        size_t mask = slots_.size() - 1;
        for (size_t i = h & mask;; i = (i + 1) & mask) {
            const uint32_t s = slots_[i];
            if (s == 0) break;
            const Word& w = words_[s - 1];
            if (w.hash == h && key(s - 1) == k) return s - 1;
        }
        if ((words_.size() + 1) * 2 > slots_.size()) grow();
        mask = slots_.size() - 1;
        size_t i = h & mask;
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        words_.push_back(
            {h, static_cast<uint32_t>(keys_.size()), static_cast<uint32_t>(k.size()), {-1, -1, -1, -1}});
        keys_ += k;
        slots_[i] = static_cast<uint32_t>(words_.size());
        return static_cast<uint32_t>(words_.size() - 1);
    }
    void grow() {
        std::vector<uint32_t> bigger(slots_.size() * 2, 0);
        const size_t mask = bigger.size() - 1;
        for (uint32_t s : slots_) {
            if (s == 0) continue;
            size_t i = words_[s - 1].hash & mask;
            while (bigger[i] != 0)
                i = (i + 1) & mask;
            bigger[i] = s;
        }
        slots_ = std::move(bigger);
    }

    std::string keys_;
    std::vector<Word> words_;
    std::vector<uint32_t> slots_; // word + 1, 0 for none
    std::vector<Variant> variants_;
    std::vector<std::pair<uint32_t, uint32_t>> occurrences_; // (variant, place) of the chapter
    std::string token_, places_;
    uint32_t doc_ = 0, ordinal_ = 0;
    bool blankBefore_ = false;
};

// ---- writing files ----

[[noreturn]] void writeFailed(const fs::path& path, int error) {
    throw ReaderError(error == ENOSPC ? errc::DiskFull : errc::IoFailed,
                      "cannot write " + path.string() + ": " + std::strerror(error));
}

class OutFile {
public:
    explicit OutFile(fs::path path) : path_(std::move(path)) {
#ifdef _WIN32
        f_ = _wfopen(path_.wstring().c_str(), L"wb");
#else
        f_ = std::fopen(path_.string().c_str(), "wb");
#endif
        if (!f_) writeFailed(path_, errno);
        std::setvbuf(f_, nullptr, _IOFBF, 1 << 20);
    }
    ~OutFile() {
        if (f_) std::fclose(f_);
    }
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    void write(std::string_view bytes) {
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size())
            writeFailed(path_, errno);
        size_ += bytes.size();
    }
    void writeAt(uint64_t at, std::string_view bytes) {
        if (std::fflush(f_) != 0 || std::fseek(f_, static_cast<long>(at), SEEK_SET) != 0)
            writeFailed(path_, errno);
        if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size()) writeFailed(path_, errno);
    }
    void close() {
        const int failed = std::fclose(f_);
        f_ = nullptr;
        if (failed != 0) writeFailed(path_, errno);
    }
    uint64_t size() const {
        return size_;
    }
    const fs::path& path() const {
        return path_;
    }

private:
    fs::path path_;
    std::FILE* f_ = nullptr;
    uint64_t size_ = 0;
};

// Files that go when the build ends, whichever way.
struct Scratch {
    std::vector<fs::path> files;
    ~Scratch() {
        std::error_code ec;
        for (const fs::path& f : files)
            fs::remove(f, ec);
    }
};

// ---- merging the parts ----

struct RunEntry {
    std::string_view key;
    uint32_t flags = 0;
    uint64_t df = 0, occurrences = 0, firstDoc = 0, lastDoc = 0;
    std::string_view docs, places;
};

class RunReader {
public:
    explicit RunReader(const fs::path& path) : file_(path, MappedFile::Pages::Small) {
        const std::string_view b = file_.bytes();
        r_.p = reinterpret_cast<const unsigned char*>(b.data());
        r_.end = r_.p + b.size();
        begin_ = r_.p;
        advance();
    }
    bool done() const { return done_; }
    const RunEntry& entry() const { return e_; }
    void advance() {
        if (r_.p == r_.end) {
            done_ = true;
            return;
        }
        uint64_t n = 0, flags = 0;
        auto bytes = [&](uint64_t len) {
            if (len > static_cast<uint64_t>(r_.end - r_.p))
                throw std::runtime_error("a part of the index was cut");
            std::string_view v(reinterpret_cast<const char*>(r_.p), len);
            r_.p += len;
            return v;
        };
        if (!r_.varint(n)) throw std::runtime_error("a part of the index was cut");
        e_.key = bytes(n);
        flags = r_.p < r_.end ? *r_.p++ : 0;
        e_.flags = static_cast<uint32_t>(flags);
        uint64_t docsLength = 0, placesLength = 0;
        if (!r_.varint(e_.df) || !r_.varint(e_.occurrences) || !r_.varint(e_.firstDoc) ||
            !r_.varint(e_.lastDoc) || !r_.varint(docsLength))
            throw std::runtime_error("a part of the index was cut");
        e_.docs = bytes(docsLength);
        if (!r_.varint(placesLength)) throw std::runtime_error("a part of the index was cut");
        e_.places = bytes(placesLength);
        // What was read leaves the resident memory as the merge goes on.
        if (r_.p - begin_ > (1 << 20)) {
            const auto* from = begin_;
            begin_ = r_.p - (r_.p - begin_) % 4096;
            releaseMappedPages(
                std::string_view(reinterpret_cast<const char*>(from), static_cast<size_t>(begin_ - from)));
        }
    }

private:
    MappedFile file_;
    Reader r_;
    const unsigned char* begin_ = nullptr;
    RunEntry e_;
    bool done_ = false;
};

struct MergedVariant {
    uint32_t flags = 0, df = 0, firstDoc = 0;
    uint64_t docsAt = 0, docsEnd = 0, placesAt = 0, placesEnd = 0;
};
struct MergedWord {
    uint64_t keyAt = 0;
    uint32_t keyLength = 0, firstVariant = 0, variants = 0;
    uint64_t df = 0;
};

} // namespace

fs::path indexPathFor(const ChapterTable& chapters) {
    fs::path p = chapters.table().path();
    return p.replace_extension(".tsi");
}

IndexBuildReport buildIndex(const ChapterTable& chapters, const fs::path& path,
                            const IndexBuildOptions& options) {
    IndexBuildReport report;
    const TextSource src(chapters);
    const size_t n = src.size();
    report.chapters = static_cast<uint32_t>(n);

    // Parts of about partBytes of text, in chapter order.
    std::vector<std::pair<size_t, size_t>> parts;
    {
        uint64_t bytes = 0;
        size_t begin = 0;
        // Each text's header is read for its length: the pages passed leave the resident memory, so
        // that a library larger than memory is sized in a small footprint.
        const std::string_view memo = src.table().memoFile();
        const char* passed = memo.data();
        for (size_t i = 0; i < n; ++i) {
            std::string_view t;
            if (src.text(i, t)) bytes += t.size();
            if (!memo.empty() && !t.empty() && t.data() >= passed + (64 << 20) &&
                t.data() < memo.data() + memo.size()) {
                const size_t to = static_cast<size_t>(t.data() - memo.data()) / kLargePage * kLargePage;
                releaseMappedPages(memo.substr(static_cast<size_t>(passed - memo.data()),
                                               to - static_cast<size_t>(passed - memo.data())));
                passed = memo.data() + to;
            }
            if (bytes >= std::max<uint64_t>(1, options.partBytes) || i + 1 == n) {
                parts.emplace_back(begin, i + 1);
                begin = i + 1;
                bytes = 0;
            }
        }
        releaseMappedPages(memo);
    }
    report.parts = static_cast<unsigned>(parts.size());
    unsigned threads = options.threads ? options.threads : usableProcessorCount();
    threads =
        std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(std::max<size_t>(parts.size(), 1))));
    report.threads = threads;

    Scratch scratch;
    const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const std::string base = path.filename().string();
    std::vector<fs::path> runs(parts.size());
    for (size_t k = 0; k < parts.size(); ++k) {
        runs[k] = dir / (base + ".part" + std::to_string(k));
        scratch.files.push_back(runs[k]);
    }
    std::vector<std::vector<uint32_t>> unreadable(parts.size());
    std::vector<uint64_t> textBytes(parts.size(), 0);

    {
        std::atomic<size_t> next{0};
        std::mutex mu;
        std::exception_ptr failure;
        auto work = [&] {
            std::string slice;
            for (size_t k = next++; k < parts.size(); k = next++) {
                try {
                    PartIndex part;
                    uint64_t lo = UINT64_MAX, hi = 0;
                    const std::string_view memo = src.table().memoFile();
                    for (size_t i = parts[k].first; i < parts[k].second; ++i) {
                        std::string_view t;
                        if (!src.text(i, t)) {
                            unreadable[k].push_back(static_cast<uint32_t>(i));
                            continue;
                        }
                        part.beginChapter(static_cast<uint32_t>(i));
                        bool read = true;
                        // Copied a slice at a time under the fault guard, then split into words.
                        constexpr size_t kSlice = 1 << 20;
                        for (size_t at = 0; at < t.size() && read; at += kSlice) {
                            const std::string_view piece = t.substr(at, kSlice);
                            slice.resize(piece.size());
                            read = readMapped([&] { std::memcpy(slice.data(), piece.data(), piece.size()); });
                            if (read) part.feed(slice);
                        }
                        if (!read) {
                            part.dropChapter();
                            unreadable[k].push_back(static_cast<uint32_t>(i));
                            continue;
                        }
                        part.endChapter();
                        textBytes[k] += t.size();
                        if (!memo.empty() && t.data() >= memo.data() &&
                            t.data() < memo.data() + memo.size()) {
                            const uint64_t at = static_cast<uint64_t>(t.data() - memo.data());
                            lo = std::min(lo, at);
                            hi = std::max(hi, at + t.size());
                        }
                    }
                    if (hi > lo) releaseMappedPages(memo.substr(lo, hi - lo));
                    OutFile out(runs[k]);
                    out.write(part.run());
                    out.close();
                } catch (...) {
                    std::lock_guard lk(mu);
                    if (!failure) failure = std::current_exception();
                    next = parts.size();
                }
            }
        };
        std::vector<std::thread> pool;
        for (unsigned t = 1; t < threads; ++t)
            pool.emplace_back(work);
        work();
        for (std::thread& t : pool)
            t.join();
        if (failure) std::rethrow_exception(failure);
    }
    for (uint64_t b : textBytes)
        report.textBytes += b;

    // The merge: the parts' words in key order, each word's chapters and places joined in part order
    // into files of their own; the index takes them in the vocabulary's order afterwards.
    const fs::path tmp = dir / (base + ".new"), docsPath = dir / (base + ".docs"),
                   placesPath = dir / (base + ".places");
    scratch.files.push_back(tmp);
    scratch.files.push_back(docsPath);
    scratch.files.push_back(placesPath);
    std::vector<MergedWord> words;
    std::vector<MergedVariant> variants;
    std::string keys;
    {
        OutFile docs(docsPath), placesOut(placesPath);
        std::vector<std::unique_ptr<RunReader>> readers;
        for (const fs::path& r : runs)
            readers.push_back(std::make_unique<RunReader>(r));
        auto later = [&](size_t a, size_t b) {
            const RunEntry &x = readers[a]->entry(), &y = readers[b]->entry();
            if (x.key != y.key) return x.key > y.key;
            if (x.flags != y.flags) return x.flags > y.flags;
            return a > b;
        };
        std::priority_queue<size_t, std::vector<size_t>, decltype(later)> heap(later);
        for (size_t k = 0; k < readers.size(); ++k)
            if (!readers[k]->done()) heap.push(k);
        // A variant's pieces are gathered (views into the parts) until it is complete: only then is it
        // known whether it is found in enough chapters to keep its places.
        std::vector<RunEntry> pieces;
        std::string buf;
        const uint32_t keepPlaces = options.placesFrom ? options.placesFrom : placesFrom(report.textBytes);
        auto flush = [&] {
            if (pieces.empty()) return;
            MergedVariant v;
            v.flags = pieces.front().flags;
            v.firstDoc = static_cast<uint32_t>(pieces.front().firstDoc);
            uint64_t df = 0, places = 0;
            for (const RunEntry& e : pieces) {
                df += e.df;
                places += e.places.size();
            }
            v.df = static_cast<uint32_t>(df);
            v.docsAt = docs.size();
            uint64_t lastDoc = 0;
            for (size_t k = 0; k < pieces.size(); ++k) {
                buf.clear();
                if (k > 0) putVarint(buf, pieces[k].firstDoc - lastDoc);
                buf += pieces[k].docs;
                docs.write(buf);
                lastDoc = pieces[k].lastDoc;
            }
            v.docsEnd = docs.size();
            v.placesAt = v.placesEnd = placesOut.size();
            if (df >= keepPlaces && places < (uint64_t{1} << 32)) {
                for (const RunEntry& e : pieces)
                    placesOut.write(e.places);
                v.placesEnd = placesOut.size();
            }
            variants.push_back(v);
            ++words.back().variants;
            words.back().df += df;
            pieces.clear();
        };
        while (!heap.empty()) {
            const size_t k = heap.top();
            heap.pop();
            const RunEntry& e = readers[k]->entry();
            const bool newWord = words.empty() || std::string_view(keys).substr(words.back().keyAt) != e.key;
            if (newWord || pieces.empty() || pieces.front().flags != e.flags) flush();
            if (newWord) {
                words.push_back({keys.size(), static_cast<uint32_t>(e.key.size()),
                                 static_cast<uint32_t>(variants.size()), 0, 0});
                keys += e.key;
            }
            pieces.push_back(e);
            readers[k]->advance();
            if (!readers[k]->done()) heap.push(k);
        }
        flush();
        docs.close();
        placesOut.close();
    }
    // The parts are merged: their disc space goes before the index is written.
    {
        std::error_code ec;
        for (const fs::path& r : runs)
            fs::remove(r, ec);
    }

    // The words most often found first: a common term meets its words early in the list.
    std::vector<uint32_t> order(words.size());
    for (uint32_t w = 0; w < order.size(); ++w)
        order[w] = w;
    std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
        if (words[x].df != words[y].df) return words[x].df > words[y].df;
        return std::string_view(keys).substr(words[x].keyAt, words[x].keyLength) <
               std::string_view(keys).substr(words[y].keyAt, words[y].keyLength);
    });

    OutFile out(tmp);
    out.write(std::string(kHeaderSize, '\0'));
    Checksum body;
    uint64_t sections[kSections][2] = {};
    std::string vocabulary(1, ' '), heads, samples;
    sections[Lists][0] = out.size();
    {
        const MappedFile docsIn(docsPath, MappedFile::Pages::Small),
            placesIn(placesPath, MappedFile::Pages::Small);
        uint64_t copied = 0;
        auto copy = [&](const MappedFile& from, uint64_t at, uint64_t end) {
            if (end == at) return;
            const std::string_view piece = from.bytes().substr(at, end - at);
            out.write(piece);
            body.add(piece);
            // Read out of order: what was read leaves the resident memory now and then. A read maps
            // more than it reads (the system maps the pages around a fault too): up to 64 KiB each.
            if ((copied += piece.size() + (64u << 10)) > (256u << 20)) {
                releaseMappedPages(docsIn.bytes());
                releaseMappedPages(placesIn.bytes());
                copied = 0;
            }
        };
        for (uint32_t k = 0; k < order.size(); ++k) {
            const MergedWord& w = words[order[k]];
            if (k % kSampleWords == 0) {
                putLe<uint32_t>(samples, static_cast<uint32_t>(vocabulary.size() - 1));
                putLe<uint32_t>(samples, static_cast<uint32_t>(heads.size()));
                putLe<uint64_t>(samples, out.size() - sections[Lists][0]);
            }
            vocabulary.append(keys, w.keyAt, w.keyLength);
            vocabulary += ' ';
            for (uint32_t i = 0; i < w.variants; ++i) {
                const MergedVariant& m = variants[w.firstVariant + i];
                const bool placed = m.placesEnd > m.placesAt, last = i + 1 == w.variants;
                putVarint(heads, ((uint64_t{m.df} << 1 | placed) << 1 | last) << 2 | m.flags);
                putVarint(heads, m.firstDoc);
                if (m.df > 1) putVarint(heads, m.docsEnd - m.docsAt);
                if (placed) putVarint(heads, m.placesEnd - m.placesAt);
                copy(docsIn, m.docsAt, m.docsEnd);
                copy(placesIn, m.placesAt, m.placesEnd);
            }
        }
        putLe<uint32_t>(samples, static_cast<uint32_t>(vocabulary.size() - 1));
        putLe<uint32_t>(samples, static_cast<uint32_t>(heads.size()));
        putLe<uint64_t>(samples, out.size() - sections[Lists][0]);
    }
    sections[Lists][1] = out.size() - sections[Lists][0];
    report.words = static_cast<uint32_t>(words.size());
    words = {};
    variants = {};
    keys = {};

    auto section = [&](Section s, std::string_view bytes) {
        sections[s][0] = out.size();
        sections[s][1] = bytes.size();
        out.write(bytes);
        body.add(bytes);
    };
    std::string b;
    for (uint32_t recno : src.live())
        putLe<uint32_t>(b, recno);
    section(Chapters, b);
    b.clear();
    for (const auto& part : unreadable)
        for (uint32_t c : part) {
            putLe<uint32_t>(b, c);
            ++report.unreadable;
        }
    section(Unreadable, b);
    section(Vocabulary, vocabulary);
    section(Heads, heads);
    section(Samples, samples);

    std::string header(kMagic, sizeof kMagic);
    putLe<uint32_t>(header, kVersion);
    putLe<uint32_t>(header, static_cast<uint32_t>(kHeaderSize));
    const Stamp stamp = stampOf(src.table());
    putLe<uint64_t>(header, stamp.tableSize);
    putLe<uint64_t>(header, stamp.memoSize);
    putLe<uint64_t>(header, stamp.headerSum);
    putLe<uint32_t>(header, src.table().recordCount());
    putLe<uint32_t>(header, static_cast<uint32_t>(n));
    putLe<uint32_t>(header, report.words);
    putLe<uint32_t>(header, 0);
    putLe<uint32_t>(header, report.unreadable);
    putLe<uint32_t>(header, 0);
    for (const auto& sec : sections) {
        putLe<uint64_t>(header, sec[0]);
        putLe<uint64_t>(header, sec[1]);
    }
    putLe<uint64_t>(header, body.value());
    putLe<uint64_t>(header, checksumOf(header));
    header.resize(kHeaderSize, '\0');
    report.indexBytes = out.size();
    out.writeAt(0, header);
    out.close();
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (ec) throw ReaderError(errc::IoFailed, "cannot write " + path.string() + ": " + ec.message());
    return report;
}

// ---- reading ----

struct SearchIndex::Impl {
    MappedFile file;
    std::string_view bytes;
    uint32_t chapters = 0, words = 0, unreadable = 0, samples = 0;
    uint64_t postingBudget = kPostingBudget;
    std::string_view section[kSections];
    ByteFrequency frequency;

    // One variant of a word: where its chapters after the first and its places lie in the stream.
    struct Variant {
        uint32_t flags = 0, df = 0, firstDoc = 0;
        uint64_t docsAt = 0, docsEnd = 0, placesAt = 0, placesEnd = 0;
    };

    explicit Impl(const fs::path& path) : file(path, MappedFile::Pages::Small), bytes(file.bytes()) {}

    const unsigned char* at(Section s) const {
        return reinterpret_cast<const unsigned char*>(section[s].data());
    }
    uint32_t unreadableAt(uint32_t k) const { return getLe<uint32_t>(at(Unreadable) + 4 * size_t{k}); }
    uint32_t sampleText(uint32_t s) const { return getLe<uint32_t>(at(Samples) + kSampleSize * size_t{s}); }
    uint32_t sampleHeads(uint32_t s) const {
        return getLe<uint32_t>(at(Samples) + kSampleSize * size_t{s} + 4);
    }
    uint64_t sampleLists(uint32_t s) const {
        return getLe<uint64_t>(at(Samples) + kSampleSize * size_t{s} + 8);
    }
    Reader heads(uint64_t from) const {
        return {at(Heads) + std::min<uint64_t>(from, section[Heads].size()),
                at(Heads) + section[Heads].size()};
    }

    // Reads one variant's head and leaves r after it, its lists at lists (then after them); false
    // when it is damaged.
    bool readVariant(Reader& r, uint64_t& lists, Variant& v, bool& last) const {
        uint64_t head = 0, first = 0, docs = 0, places = 0;
        if (!r.varint(head) || !r.varint(first)) return false;
        v.flags = static_cast<uint32_t>(head & 3);
        last = head >> 2 & 1;
        const bool placed = head >> 3 & 1;
        const uint64_t df = head >> 4;
        if (df == 0 || df > chapters || first >= chapters) return false;
        if (df > 1 && (!r.varint(docs) || docs == 0)) return false;
        if (placed && (!r.varint(places) || places == 0)) return false;
        if (lists > section[Lists].size() || docs + places > section[Lists].size() - lists) return false;
        v.df = static_cast<uint32_t>(df);
        v.firstDoc = static_cast<uint32_t>(first);
        v.docsAt = lists;
        v.docsEnd = v.docsAt + docs;
        v.placesAt = v.docsEnd;
        v.placesEnd = v.placesAt + places;
        lists = v.placesEnd;
        return true;
    }

    // A word and where its blank stands in the vocabulary.
    struct WordPlace {
        uint32_t word = 0;
        size_t at = 0;
    };
    // The word whose vocabulary entry (its blank before it and its bytes) holds the byte at pos, and
    // where the next one's blank stands. Walked from near, a word found before pos: the samples after
    // its own searched by steps that double (the words a term matches lie mostly close together).
    WordPlace wordAt(size_t pos, size_t& end, WordPlace near) const {
        const uint32_t block = near.word / kSampleWords;
        if (near.at > pos || block + 1 >= samples || sampleText(block + 1) <= pos) {
            uint32_t lo = 0, hi = samples - 1; // sampleText(lo) <= pos < sampleText(hi)
            if (near.at <= pos && block + 1 < samples) {
                lo = block;
                uint32_t step = 1;
                for (; lo + step < samples - 1 && sampleText(lo + step) <= pos; step *= 2)
                    lo += step;
                hi = std::min(lo + step, samples - 1);
            }
            while (hi - lo > 1) {
                const uint32_t mid = lo + (hi - lo) / 2;
                (sampleText(mid) <= pos ? lo : hi) = mid;
            }
            near = {lo * kSampleWords, sampleText(lo)};
        }
        const std::string_view vocab = section[Vocabulary];
        for (;; ++near.word) {
            end = vocab.find(' ', near.at + 1);
            if (end == std::string_view::npos || end > pos) return near;
            near.at = end;
        }
    }

    // Structure that a search relies on, checked at opening: the header, the sections, the chapters,
    // the samples and the vocabulary's layout. The rest is checked as it is read.
    bool validate(const ChapterTable& table, std::string& why);
};

namespace {

// The variants of words read in the vocabulary's order, from the nearest sample on.
class WordReader {
public:
    explicit WordReader(const SearchIndex::Impl& d) : d_(d) {}
    // The variants of word w (appended to out); false when they are damaged.
    bool read(uint32_t w, std::vector<SearchIndex::Impl::Variant>& out) {
        if (w >= d_.words) return false;
        if (next_ > w || next_ / kSampleWords != w / kSampleWords) {
            next_ = w / kSampleWords * kSampleWords;
            r_ = d_.heads(d_.sampleHeads(w / kSampleWords));
            lists_ = d_.sampleLists(w / kSampleWords);
        }
        SearchIndex::Impl::Variant v;
        for (; next_ <= w; ++next_)
            for (bool last = false; !last;) {
                if (!d_.readVariant(r_, lists_, v, last)) return false;
                if (next_ == w) out.push_back(v);
            }
        return true;
    }

private:
    const SearchIndex::Impl& d_;
    uint32_t next_ = UINT32_MAX; // the word r_ stands at
    Reader r_;
    uint64_t lists_ = 0; // where its lists begin
};

} // namespace

bool SearchIndex::Impl::validate(const ChapterTable& table, std::string& why) {
    const auto* h = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < kHeaderSize || std::memcmp(h, kMagic, sizeof kMagic) != 0) {
        why = "not an index file";
        return false;
    }
    if (getLe<uint32_t>(h + 8) != kVersion || getLe<uint32_t>(h + 12) != kHeaderSize) {
        why = "an index of another version";
        return false;
    }
    if (getLe<uint64_t>(h + kHeaderSumAt) != checksumOf(bytes.substr(0, kHeaderSumAt))) {
        why = "its header is damaged";
        return false;
    }
    const Stamp stamp{getLe<uint64_t>(h + 16), getLe<uint64_t>(h + 24), getLe<uint64_t>(h + 32)};
    if (!(stamp == stampOf(table.table())) || getLe<uint32_t>(h + 40) != table.recordCount()) {
        why = "the chapter table changed since it was built";
        return false;
    }
    chapters = getLe<uint32_t>(h + 44);
    words = getLe<uint32_t>(h + 48);
    unreadable = getLe<uint32_t>(h + 56);
    for (int s = 0; s < kSections; ++s) {
        const uint64_t off = getLe<uint64_t>(h + kSectionTable + 16 * s),
                       size = getLe<uint64_t>(h + kSectionTable + 16 * s + 8);
        if (off < kHeaderSize || off > bytes.size() || size > bytes.size() - off) {
            why = "a section lies outside the file";
            return false;
        }
        section[s] = bytes.substr(off, size);
    }
    samples = (words + kSampleWords - 1) / kSampleWords + 1;
    if (section[Chapters].size() != 4 * size_t{chapters} ||
        section[Unreadable].size() != 4 * size_t{unreadable} ||
        section[Samples].size() != kSampleSize * size_t{samples}) {
        why = "its tables do not fit its counts";
        return false;
    }
    const std::vector<uint32_t>& live = table.physicalOrder();
    if (live.size() != chapters) {
        why = "the chapter table changed since it was built";
        return false;
    }
    for (uint32_t i = 0; i < chapters; ++i)
        if (getLe<uint32_t>(at(Chapters) + 4 * size_t{i}) != live[i]) {
            why = "the chapter table changed since it was built";
            return false;
        }
    for (uint32_t k = 0; k < unreadable; ++k)
        if (unreadableAt(k) >= chapters || (k > 0 && unreadableAt(k) <= unreadableAt(k - 1))) {
            why = "its list of unreadable chapters is damaged";
            return false;
        }
    // Each sample's word begins at a blank, the blanks between them are its words', and the last
    // stands at the vocabulary's last blank and the heads' and lists' ends.
    const std::string_view vocab = section[Vocabulary];
    if (vocab.empty() || vocab.back() != ' ' || sampleText(0) != 0 || sampleHeads(0) != 0 ||
        sampleLists(0) != 0 || sampleText(samples - 1) != vocab.size() - 1 ||
        sampleHeads(samples - 1) != section[Heads].size() ||
        sampleLists(samples - 1) != section[Lists].size()) {
        why = "its word list is damaged";
        return false;
    }
    size_t blanks = 0;
    for (uint32_t s = 0; s + 1 < samples; ++s) {
        const uint32_t a = sampleText(s), b = sampleText(s + 1);
        const uint32_t want = s + 2 == samples ? words - s * kSampleWords : kSampleWords;
        if (b <= a || b >= vocab.size() || vocab[a] != ' ' || sampleHeads(s + 1) <= sampleHeads(s) ||
            sampleLists(s + 1) < sampleLists(s) ||
            static_cast<size_t>(std::count(vocab.begin() + a, vocab.begin() + b, ' ')) != want) {
            why = "its word list is damaged";
            return false;
        }
        blanks += want;
    }
    if (blanks != words || vocab.find("  ") != std::string_view::npos) {
        why = "its word list is damaged";
        return false;
    }
    frequency = ByteFrequency::sample(vocab);
    return true;
}

SearchIndex::SearchIndex(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}
SearchIndex::~SearchIndex() = default;

std::unique_ptr<SearchIndex> SearchIndex::open(const ChapterTable& chapters, const fs::path& path,
                                               std::string& why) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        why = "there is none";
        return nullptr;
    }
    try {
        auto impl = std::make_unique<Impl>(path);
        // A file cut under the map reads as zeros there, which no valid index holds.
        if (!impl->validate(chapters, why)) return nullptr;
        return std::unique_ptr<SearchIndex>(new SearchIndex(std::move(impl)));
    } catch (const std::exception& e) {
        why = e.what();
        return nullptr;
    }
}

std::unique_ptr<SearchIndex> SearchIndex::openBeside(const ChapterTable& chapters) {
    const fs::path path = indexPathFor(chapters);
    std::string why;
    std::unique_ptr<SearchIndex> index = open(chapters, path, why);
    if (!index)
        std::cerr << "tavorin: full-text index " << path.string() << " not used (" << why
                  << "): searches scan every text\n";
    return index;
}

const ByteFrequency& SearchIndex::frequency() const {
    return d_->frequency;
}
uint32_t SearchIndex::chapterCount() const {
    return d_->chapters;
}
uint32_t SearchIndex::wordCount() const {
    return d_->words;
}
uint64_t SearchIndex::fileBytes() const {
    return d_->bytes.size();
}
void SearchIndex::setPostingBudget(uint64_t postings) {
    d_->postingBudget = postings;
}

bool SearchIndex::check(std::string& why) const {
    const Impl& d = *d_;
    bool ok = true;
    const bool read = readMapped([&] {
        Checksum body;
        body.add(d.bytes.substr(kHeaderSize));
        if (body.value() !=
            getLe<uint64_t>(reinterpret_cast<const unsigned char*>(d.bytes.data()) + kBodySumAt)) {
            ok = false;
            return;
        }
    });
    if (!read) {
        why = "it could not be read";
        return false;
    }
    if (!ok) {
        why = "its checksum does not match: the file is damaged";
        return false;
    }
    // Every word's variants, each with its chapters and places decoded, and the samples where the heads
    // and lists have them.
    Reader r = d.heads(0);
    uint64_t lists = 0;
    std::vector<uint32_t> one;
    for (uint32_t w = 0; w < d.words; ++w) {
        auto fail = [&](const char* what) {
            why = std::string(what) + " of word " + std::to_string(w) + " are damaged";
            return false;
        };
        if (w % kSampleWords == 0 && (d.sampleHeads(w / kSampleWords) != r.p - d.at(Heads) ||
                                      d.sampleLists(w / kSampleWords) != lists))
            return fail("the samples");
        uint32_t seen = 0;
        for (bool last = false; !last;) {
            Impl::Variant x;
            if (!d.readVariant(r, lists, x, last) || (seen >> x.flags & 1)) return fail("the variants");
            seen |= 1u << x.flags;
            Reader docs{d.at(Lists) + x.docsAt, d.at(Lists) + x.docsEnd};
            Reader places{d.at(Lists) + x.placesAt, d.at(Lists) + x.placesEnd};
            const bool placed = x.placesEnd > x.placesAt;
            uint64_t doc = x.firstDoc;
            for (uint32_t k = 0; k < x.df; ++k) {
                uint64_t delta = 0;
                if (k > 0 && (!docs.varint(delta) || delta == 0 || (doc += delta) >= d.chapters))
                    return fail("the chapters");
                PlaceRef ref{static_cast<uint32_t>(doc), places.p, nullptr};
                one.clear();
                if (placed && (!skipPlaces(places, ref.end) || !decodePlaces(ref, one)))
                    return fail("the places");
            }
            if (docs.p != docs.end || places.p != places.end) return fail("the lists");
        }
    }
    if (r.p != r.end || lists != d.section[Lists].size()) {
        why = "the word lists do not fit the word count";
        return false;
    }
    return true;
}

// ---- searching ----

namespace {

// One piece of a needle as words must meet it: the finder's needle over the vocabulary (the piece with
// the blanks the needle puts around it) and the flags its word must carry.
struct Piece {
    std::string vocabNeedle;
    uint32_t flags = 0;
    std::vector<SearchIndex::Impl::Variant> variants;
    bool bounded = true; // its words are few enough to be listed
};

struct Needle {
    std::vector<Piece> pieces;
    bool phrase = false;           // blanks alone between its pieces: their words follow one another
    bool exact = false;            // the words decide it: a phrase whose every piece is bounded
    std::vector<size_t> streams;   // of its bounded pieces, in the run
    std::vector<uint32_t> offsets; // their places in the phrase
};

// The words of the vocabulary that a piece matches, with their variants that carry its flags; stops
// (unbounded) when they hold more postings than the budget. Throws IndexDamaged.
void collect(const SearchIndex::Impl& d, Piece& p, Comparison comparison) {
    const FoldedFinder f(p.vocabNeedle, comparison, d.frequency);
    const std::string_view vocab = d.section[Vocabulary];
    WordReader words(d);
    std::vector<SearchIndex::Impl::Variant> found;
    uint64_t postings = 0;
    SearchIndex::Impl::WordPlace near;
    for (size_t from = 0; from < vocab.size();) {
        const size_t at = f.match(vocab, from).pos;
        if (at == FoldedFinder::npos) break;
        near = d.wordAt(at, from, near);
        const uint32_t w = near.word;
        found.clear();
        if (!words.read(w, found)) throw IndexDamaged("a word's lists are damaged", 0);
        for (const SearchIndex::Impl::Variant& x : found) {
            if ((x.flags & p.flags) != p.flags) continue;
            postings += x.df;
            p.variants.push_back(x);
        }
        if (postings > d.postingBudget) {
            p.bounded = false;
            p.variants.clear();
            return;
        }
    }
}

Needle planNeedle(const SearchIndex::Impl& d, std::string_view n, Comparison comparison) {
    Needle out;
    const bool blanksOnly =
        std::none_of(n.begin(), n.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; });
    if (!blanksOnly) {
        // Pieces between separators, each somewhere in a word: what the text must hold at the least.
        for (size_t a = 0; a <= n.size();) {
            size_t b = a;
            while (b < n.size() && !isSeparator(static_cast<unsigned char>(n[b])))
                ++b;
            if (b > a) out.pieces.push_back({std::string(n.substr(a, b - a)), 0, {}, true});
            a = b + 1;
        }
    } else {
        const bool lead = !n.empty() && n.front() == ' ', trail = n.size() > 1 && n.back() == ' ';
        const std::string_view inner = n.substr(lead ? 1 : 0, n.size() - (lead ? 1 : 0) - (trail ? 1 : 0));
        std::vector<std::string_view> parts;
        for (size_t a = 0; a <= inner.size();) {
            const size_t b = std::min(inner.find(' ', a), inner.size());
            parts.push_back(inner.substr(a, b - a));
            a = b + 1;
        }
        for (size_t i = 0; i < parts.size(); ++i) {
            const bool before = i > 0 || lead, after = i + 1 < parts.size() || trail;
            Piece p;
            p.vocabNeedle = (before ? " " : "") + std::string(parts[i]) + (after ? " " : "");
            p.flags = (before ? kBlankBefore : 0) | (after ? kBlankAfter : 0);
            out.pieces.push_back(std::move(p));
        }
        out.phrase = std::none_of(parts.begin(), parts.end(), [](std::string_view s) { return s.empty(); });
        out.exact = out.phrase;
    }
    for (Piece& p : out.pieces) {
        collect(d, p, comparison);
        if (!p.bounded) out.exact = false;
    }
    return out;
}

// Where the chapters and places of one variant are read.
struct Cursor {
    Reader docs, places;
    uint32_t doc = 0, left = 0; // the current chapter; chapters left, the current one included
    bool placed = false;        // the variant keeps its places
};

class Run final : public IndexRun {
public:
    Run(const SearchIndex::Impl& d, std::vector<Needle> needles) : d_(d), needles_(std::move(needles)) {
        for (uint32_t lo = 0; lo < d_.chapters;) {
            const uint32_t hi =
                lo < kFirstWindow ? std::min(kFirstWindow, d_.chapters)
                                  : static_cast<uint32_t>(std::min<uint64_t>(uint64_t{lo} * 2, d_.chapters));
            windows_.push_back(hi);
            lo = hi;
        }
        for (Needle& n : needles_) {
            // A phrase's places decide it, or rule chapters out when a piece is left to the text.
            const bool places = n.phrase && std::count_if(n.pieces.begin(), n.pieces.end(),
                                                          [](const Piece& p) { return p.bounded; }) > 1;
            for (uint32_t k = 0; k < n.pieces.size(); ++k) {
                Piece& p = n.pieces[k];
                if (!p.bounded) continue;
                n.offsets.push_back(k);
                Stream s;
                s.places = places;
                s.buckets.resize(windows_.size());
                for (const SearchIndex::Impl::Variant& x : p.variants) {
                    Cursor c;
                    c.docs = {d_.at(Lists) + x.docsAt, d_.at(Lists) + x.docsEnd};
                    c.places = {d_.at(Lists) + x.placesAt, d_.at(Lists) + x.placesEnd};
                    c.placed = x.placesEnd > x.placesAt;
                    c.doc = x.firstDoc;
                    c.left = x.df;
                    s.buckets[windowOf(c.doc)].push_back(static_cast<uint32_t>(s.cursors.size()));
                    s.cursors.push_back(c);
                    s.postings += x.df;
                }
                n.streams.push_back(streams_.size());
                streams_.push_back(std::move(s));
            }
        }
        for (uint32_t k = 0; k < streams_.size(); ++k)
            fillOrder_.push_back(k);
        std::sort(fillOrder_.begin(), fillOrder_.end(),
                  [&](uint32_t x, uint32_t y) { return streams_[x].postings < streams_[y].postings; });
    }

    bool next(std::vector<Decision>& out) override {
        out.clear();
        if (w_ >= windows_.size()) return false;
        const uint32_t lo = w_ == 0 ? 0 : windows_[w_ - 1], hi = windows_[w_];
        const size_t words = (hi - lo + 63) / 64;
        // The candidates: the chapters every stream holds. The rarest streams first, so that the
        // places of the common ones are taken only in chapters still possible.
        candidates_.assign(words, ~uint64_t{0});
        if ((hi - lo) % 64) candidates_.back() = (uint64_t{1} << ((hi - lo) % 64)) - 1;
        for (uint32_t k : fillOrder_) {
            Stream& s = streams_[k];
            fill(s, lo, hi, words);
            for (size_t b = 0; b < words; ++b)
                candidates_[b] &= s.bits[b];
        }
        bool verify = false;
        for (const Needle& n : needles_)
            if (!n.exact) verify = true;
        gatherPlaces(words);
        // The chapters that could not be read when the index was built are the scan's to report.
        while (u_ < d_.unreadable && d_.unreadableAt(u_) < lo)
            ++u_;
        uint32_t rank = 0;
        for (size_t k = 0; k < words; ++k) {
            for (uint64_t bits = candidates_[k]; bits; bits &= bits - 1, ++rank) {
                const uint32_t c = lo + static_cast<uint32_t>(64 * k + __builtin_ctzll(bits));
                for (; u_ < d_.unreadable && d_.unreadableAt(u_) < c; ++u_)
                    out.push_back({d_.unreadableAt(u_), true});
                if (u_ < d_.unreadable && d_.unreadableAt(u_) == c) {
                    out.push_back({c, true});
                    ++u_;
                    continue;
                }
                const Placed p = placed(rank, c - lo);
                if (p == Placed::No) continue;
                out.push_back({c, verify || p == Placed::Unsure});
            }
        }
        for (; u_ < d_.unreadable && d_.unreadableAt(u_) < hi; ++u_)
            out.push_back({d_.unreadableAt(u_), true});
        ++w_;
        return true;
    }

private:
    struct Stream {
        std::vector<Cursor> cursors;
        std::vector<std::vector<uint32_t>> buckets; // cursors by the window of their current chapter
        std::vector<uint64_t> bits;                 // the window's chapters holding one of the words
        bool places = false;                        // its needle is decided by the words' places
        std::vector<uint64_t> loose;                // chapters holding one of its words without places
        std::vector<PlaceRef> refs;                 // the places of its words in the window's chapters
        std::vector<uint32_t> from;                 // candidate rank -> its first ref in at
        std::vector<PlaceRef> at;                   // the candidates' refs, candidate by candidate
        uint64_t bytes = 0;                         // what its refs take
        uint64_t postings = 0;                      // its words' chapters
    };
    enum class Placed { No, Yes, Unsure };

    uint32_t windowOf(uint32_t doc) const {
        return static_cast<uint32_t>(std::upper_bound(windows_.begin(), windows_.end(), doc) -
                                     windows_.begin());
    }

    [[noreturn]] void damaged() const {
        throw IndexDamaged("a word's lists are damaged", w_ == 0 ? 0 : windows_[w_ - 1]);
    }

    static bool isSet(const std::vector<uint64_t>& bits, uint32_t i) { return bits[i / 64] >> (i % 64) & 1; }

    void fill(Stream& s, uint32_t lo, uint32_t hi, size_t words) {
        s.bits.assign(words, 0);
        if (s.places) s.loose.assign(words, 0);
        s.refs.clear();
        std::vector<uint32_t> bucket = std::move(s.buckets[w_]);
        for (uint32_t id : bucket) {
            Cursor& c = s.cursors[id];
            while (c.left > 0 && c.doc < hi) {
                if (c.doc < lo) damaged();
                const uint32_t i = c.doc - lo;
                s.bits[i / 64] |= uint64_t{1} << (i % 64);
                if (s.places && !c.placed) s.loose[i / 64] |= uint64_t{1} << (i % 64);
                if (s.places && c.placed) {
                    const unsigned char* begin = c.places.p;
                    const unsigned char* end = nullptr;
                    if (!skipPlaces(c.places, end)) damaged();
                    if (isSet(candidates_, i)) s.refs.push_back({i, begin, end});
                }
                if (--c.left == 0) break;
                uint64_t delta = 0;
                if (!c.docs.varint(delta) || delta == 0 || c.doc + delta >= d_.chapters) damaged();
                c.doc += static_cast<uint32_t>(delta);
            }
            if (c.left > 0) s.buckets[windowOf(c.doc)].push_back(id);
        }
    }

    // The refs to the places of the candidates, candidate by candidate, in each stream that needs
    // them: put in order by counting, decoded only when their candidate is decided.
    void gatherPlaces(size_t words) {
        rank_.assign(words + 1, 0);
        for (size_t k = 0; k < words; ++k)
            rank_[k + 1] = rank_[k] + static_cast<uint32_t>(__builtin_popcountll(candidates_[k]));
        const uint32_t candidates = rank_[words];
        for (Stream& s : streams_) {
            if (!s.places) continue;
            s.from.assign(candidates + 1, 0);
            for (PlaceRef& ref : s.refs) {
                if (!isSet(candidates_, ref.doc)) {
                    ref.doc = UINT32_MAX;
                    continue;
                }
                ref.doc = rankOf(ref.doc);
                ++s.from[ref.doc + 1];
            }
            for (uint32_t k = 0; k < candidates; ++k)
                s.from[k + 1] += s.from[k];
            s.at.resize(s.from[candidates]);
            put_.assign(s.from.begin(), s.from.end() - 1);
            for (const PlaceRef& ref : s.refs)
                if (ref.doc != UINT32_MAX) s.at[put_[ref.doc]++] = ref;
        }
    }

    uint32_t rankOf(uint32_t i) const {
        const uint64_t below = candidates_[i / 64] & ((uint64_t{1} << (i % 64)) - 1);
        return rank_[i / 64] + static_cast<uint32_t>(__builtin_popcountll(below));
    }

    // What the refs of the stream's words in the candidate take.
    static uint64_t bytesOf(const Stream& s, uint32_t rank) {
        uint64_t b = 0;
        for (uint32_t k = s.from[rank]; k < s.from[rank + 1]; ++k)
            b += static_cast<uint64_t>(s.at[k].end - s.at[k].begin);
        return b;
    }

    // Marks the starts whose place plus offset one of the stream's words holds in the candidate: each
    // word's places walked in step with the starts, up to the last start's.
    void mark(const Stream& s, uint32_t rank, uint32_t offset) {
        if (starts_.back() < kMarkBitsUpTo) return markBits(s, rank, offset);
        const uint32_t refs = s.from[rank + 1] - s.from[rank];
        // One word: the starts it holds kept in place as they are met.
        hit_.assign(refs > 1 ? starts_.size() : 0, 0);
        const uint64_t last = uint64_t{starts_.back()} + offset;
        size_t kept = 0;
        for (uint32_t k = s.from[rank]; k < s.from[rank + 1]; ++k) {
            const PlaceRef& ref = s.at[k];
            Reader r{ref.begin, ref.end};
            uint64_t first = 0, length = 0;
            if (!r.varint(first) || ((first & 1) && !r.varint(length))) damaged();
            uint64_t place = first >> 1;
            size_t j = 0;
            for (;;) {
                while (j < starts_.size() && uint64_t{starts_[j]} + offset < place)
                    ++j;
                if (j == starts_.size() || place > last) break;
                if (uint64_t{starts_[j]} + offset == place) {
                    if (refs > 1)
                        hit_[j] = 1;
                    else
                        starts_[kept++] = starts_[j];
                }
                if (r.p == r.end) break;
                uint64_t delta = 0;
                if (!r.varint(delta)) damaged();
                place += delta;
            }
        }
        if (refs > 1)
            for (size_t j = 0; j < starts_.size(); ++j)
                if (hit_[j]) starts_[kept++] = starts_[j];
        starts_.resize(kept);
    }

    // As mark, for starts below kMarkBitsUpTo: the words' places set bits of the starts they would
    // continue, and the starts whose bit is set stay. No walk in step, whose branches a processor
    // cannot foresee, and any number of words alike.
    void markBits(const Stream& s, uint32_t rank, uint32_t offset) {
        const uint64_t last = starts_.back();
        bits_.assign(last / 64 + 1, 0);
        for (uint32_t k = s.from[rank]; k < s.from[rank + 1]; ++k) {
            const PlaceRef& ref = s.at[k];
            Reader r{ref.begin, ref.end};
            uint64_t first = 0, length = 0;
            if (!r.varint(first) || ((first & 1) && !r.varint(length))) damaged();
            for (uint64_t place = first >> 1;;) {
                if (place >= offset) {
                    const uint64_t x = place - offset;
                    if (x > last) break;
                    bits_[x / 64] |= uint64_t{1} << (x % 64);
                }
                if (r.p == r.end) break;
                uint64_t delta = 0;
                if (!r.varint(delta)) damaged();
                place += delta;
            }
        }
        size_t kept = 0;
        for (const uint32_t x : starts_) {
            starts_[kept] = x;
            kept += bits_[x / 64] >> (x % 64) & 1;
        }
        starts_.resize(kept);
    }

    // Whether each phrase decided by places stands in the candidate: its pieces' words at consecutive
    // places. The starts that the piece taking fewest bytes gives are kept while the other pieces,
    // fewest bytes first, hold their words at their places; a phrase whose starts all go is not there.
    // A piece one of whose words stands in the chapter without its places, or whose words are too
    // many to be listed, may stand anywhere: where the others line up around it, the text decides
    // (Unsure).
    Placed placed(uint32_t rank, uint32_t i) {
        bool unsure = false;
        for (const Needle& n : needles_) {
            if (!n.phrase || n.streams.size() < 2) continue;
            const size_t pieces = n.streams.size();
            order_.clear();
            bool loose = !n.exact;
            for (size_t p = 0; p < pieces; ++p) {
                Stream& s = streams_[n.streams[p]];
                if (isSet(s.loose, i)) {
                    loose = true;
                    continue;
                }
                s.bytes = bytesOf(s, rank);
                order_.push_back(static_cast<uint32_t>(p));
            }
            if (order_.empty()) {
                unsure = true;
                continue;
            }
            std::sort(order_.begin(), order_.end(), [&](uint32_t x, uint32_t y) {
                return streams_[n.streams[x]].bytes < streams_[n.streams[y]].bytes;
            });
            const uint32_t anchor = n.offsets[order_[0]];
            const Stream& a = streams_[n.streams[order_[0]]];
            // Each word's places come in order: merged one word after the other.
            starts_.clear();
            for (uint32_t k = a.from[rank]; k < a.from[rank + 1]; ++k) {
                const size_t before = starts_.size();
                if (!decodePlaces(a.at[k], starts_)) damaged();
                if (before > 0)
                    std::inplace_merge(starts_.begin(), starts_.begin() + static_cast<ptrdiff_t>(before),
                                       starts_.end());
            }
            // Places become starts: a place before the anchor's piece could start nothing.
            size_t kept = 0;
            for (uint32_t x : starts_)
                if (x >= anchor) starts_[kept++] = x - anchor;
            starts_.resize(kept);
            for (size_t o = 1; o < order_.size() && !starts_.empty(); ++o)
                mark(streams_[n.streams[order_[o]]], rank, n.offsets[order_[o]]);
            if (starts_.empty()) return Placed::No;
            if (loose) unsure = true;
        }
        return unsure ? Placed::Unsure : Placed::Yes;
    }

    const SearchIndex::Impl& d_;
    std::vector<Needle> needles_;
    std::vector<Stream> streams_;
    std::vector<uint32_t> windows_; // the end of each window
    size_t w_ = 0;
    uint32_t u_ = 0; // the next unreadable chapter
    std::vector<uint64_t> candidates_;
    std::vector<uint32_t> rank_; // candidates before each word of candidates_
    std::vector<uint32_t> put_;
    std::vector<uint32_t> fillOrder_;      // the streams, fewest postings first
    std::vector<uint32_t> starts_, order_; // a phrase's starts still possible; its pieces by bytes
    std::vector<char> hit_;
    std::vector<uint64_t> bits_; // markBits' starts continued
};

} // namespace

std::unique_ptr<IndexRun> SearchIndex::start(const Query& query) const {
    std::vector<fulltext::Needle> needles;
    bool bounded = false;
    try {
        for (const std::string& n : query.needles()) {
            needles.push_back(planNeedle(*d_, n, query.comparison));
            for (const Piece& p : needles.back().pieces)
                bounded = bounded || p.bounded;
        }
    } catch (const IndexDamaged& e) {
        std::cerr << "tavorin: full-text index damaged (" << e.what() << "): the search scans\n";
        return nullptr;
    }
    if (!bounded) return nullptr;
    return std::make_unique<Run>(*d_, std::move(needles));
}

} // namespace tavorin::fulltext
