#include "reader/library/fulltext.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/text.h"
#include "reader/platform/error.h"
#include "reader/platform/mapped_read.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAVORIN_X86 1
#endif
#if defined(__unix__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tavorin::fulltext {

namespace {

struct FoldTable {
    unsigned char to[256];
    FoldTable() {
        for (int c = 0; c < 256; ++c)
            to[c] = sp2Byte(static_cast<unsigned char>(c));
    }
};
const FoldTable& fold() {
    static const FoldTable t;
    return t;
}

// The byte that folds onto b besides b itself (b itself when none does).
unsigned char foldedAway(unsigned char b) {
    for (int c = 0; c < 256; ++c)
        if (c != b && fold().to[c] == b) return static_cast<unsigned char>(c);
    return b;
}

bool hasAvx2() {
#if defined(TAVORIN_X86)
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
#else
    return false;
#endif
}

} // namespace

// ---- term ----

std::string normaliseTerm(std::string_view typed) {
    return collapseBlanks(sp2(alltrim(typed)));
}

std::vector<std::string> splitWords(std::string_view term) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start <= term.size()) {
        size_t end = term.find(' ', start);
        if (end == std::string_view::npos) end = term.size();
        if (end > start) words.emplace_back(term.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

int searchMode(int optionValue) {
    return optionValue == 1 || optionValue == 2 ? optionValue : 0;
}

Query makeQuery(std::string_view typed, int optionValue) {
    Query q;
    q.term = normaliseTerm(typed);
    q.mode = searchMode(optionValue);
    if (q.term.empty()) return q;
    q.words = splitWords(q.term);
    const std::string& first = q.words.front();
    q.positioning = q.mode == 2 ? q.term : q.mode == 1 ? first : " " + first + " ";
    q.highlight = q.mode == 2 ? q.term : first;
    return q;
}

std::vector<std::string> Query::needles() const {
    std::vector<std::string> out;
    if (term.empty()) return out;
    if (mode == 2) return {term};
    for (const std::string& w : words) {
        std::string n = mode == 1 ? w : " " + w + " ";
        if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(std::move(n));
    }
    return out;
}

// ---- byte frequencies ----

ByteFrequency::ByteFrequency() {
    std::fill(std::begin(share), std::end(share), 1.0 / 256);
}

ByteFrequency ByteFrequency::sample(std::string_view text) {
    ByteFrequency f;
    if (text.empty()) return f;
    constexpr size_t kSlices = 16, kSlice = 16 * 1024;
    uint64_t counts[256] = {};
    uint64_t total = 0;
    auto count = [&](std::string_view part) {
        for (unsigned char c : part)
            ++counts[c];
        total += part.size();
    };
    if (text.size() <= kSlices * kSlice) {
        count(text);
    } else {
        const size_t step = (text.size() - kSlice) / (kSlices - 1);
        for (size_t i = 0; i < kSlices; ++i)
            count(text.substr(i * step, kSlice));
    }
    for (int c = 0; c < 256; ++c)
        f.share[c] = (counts[c] + 1.0) / (total + 256.0);
    return f;
}

// ---- one needle ----

FoldedFinder::FoldedFinder(std::string needle, const ByteFrequency& freq) : needle_(sp2(needle)) {
    const size_t k = needle_.size();
    a1_ = a2_ = b1_ = b2_ = 0;
    if (k == 0) return;
    auto byteAt = [&](size_t t) { return static_cast<unsigned char>(needle_[t]); };
    auto cost = [&](size_t t) {
        const unsigned char b = byteAt(t), alt = foldedAway(b);
        return freq.share[b] + (alt != b ? freq.share[alt] : 0.0);
    };
    size_t best = 0;
    for (size_t t = 1; t < k; ++t)
        if (cost(t) < cost(best)) best = t;
    size_t second = best;
    for (size_t t = 0; t < k; ++t)
        if (t != best && (second == best || cost(t) < cost(second))) second = t;
    a_ = std::min(best, second);
    b_ = std::max(best, second);
    a1_ = byteAt(a_);
    a2_ = foldedAway(a1_);
    b1_ = byteAt(b_);
    b2_ = foldedAway(b1_);
    rarity_ = a_ == b_ ? cost(a_) : cost(a_) * cost(b_);
}

bool FoldedFinder::verify(const unsigned char* s) const {
    const size_t k = needle_.size();
    if (std::memcmp(s, needle_.data(), k) == 0) return true;
    const unsigned char* to = fold().to;
    const auto* n = reinterpret_cast<const unsigned char*>(needle_.data());
    for (size_t t = 0; t < k; ++t)
        if (to[s[t]] != n[t]) return false;
    return true;
}

size_t FoldedFinder::findScalar(const unsigned char* s, size_t n, size_t i) const {
    const size_t k = needle_.size();
    const unsigned char* to = fold().to;
    for (; i + k <= n; ++i)
        if (to[s[i + a_]] == a1_ && to[s[i + b_]] == b1_ && verify(s + i)) return i;
    return npos;
}

#if defined(TAVORIN_X86)
__attribute__((target("avx2"))) size_t FoldedFinder::findAvx2(const unsigned char* s, size_t n) const {
    const size_t k = needle_.size();
    const size_t last = n - k;
    const __m256i va1 = _mm256_set1_epi8(static_cast<char>(a1_));
    const __m256i va2 = _mm256_set1_epi8(static_cast<char>(a2_));
    const __m256i vb1 = _mm256_set1_epi8(static_cast<char>(b1_));
    const __m256i vb2 = _mm256_set1_epi8(static_cast<char>(b2_));
    size_t i = 0;
    for (; i + b_ + 32 <= n; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + a_));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + b_));
        const __m256i mx = _mm256_or_si256(_mm256_cmpeq_epi8(x, va1), _mm256_cmpeq_epi8(x, va2));
        const __m256i my = _mm256_or_si256(_mm256_cmpeq_epi8(y, vb1), _mm256_cmpeq_epi8(y, vb2));
        unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(mx, my)));
        while (mask) {
            const size_t pos = i + static_cast<size_t>(__builtin_ctz(mask));
            if (pos > last) return npos;
            if (verify(s + pos)) return pos;
            mask &= mask - 1;
        }
    }
    return findScalar(s, n, i);
}
#else
size_t FoldedFinder::findAvx2(const unsigned char* s, size_t n) const {
    return findScalar(s, n, 0);
}
#endif

size_t FoldedFinder::find(std::string_view text, size_t from) const {
    const size_t k = needle_.size();
    if (k == 0 || from > text.size() || text.size() - from < k) return npos;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data()) + from;
    const size_t n = text.size() - from;
    const size_t at = hasAvx2() ? findAvx2(s, n) : findScalar(s, n, 0);
    return at == npos ? npos : at + from;
}

size_t findFolded(std::string_view text, std::string_view needle, size_t from) {
    return FoldedFinder(std::string(needle)).find(text, from);
}

// ---- condition ----

Matcher::Matcher(const Query& query, const ByteFrequency& freq) {
    for (std::string& n : query.needles())
        finders_.emplace_back(std::move(n), freq);
    std::stable_sort(finders_.begin(), finders_.end(),
                     [](const FoldedFinder& a, const FoldedFinder& b) { return a.rarity() < b.rarity(); });
}

bool Matcher::matches(std::string_view text) const {
    if (finders_.empty()) return false;
    for (const FoldedFinder& f : finders_)
        if (f.find(text) == FoldedFinder::npos) return false;
    return true;
}

// ---- progress ----

int progressPercent(uint32_t recno, uint32_t recordCount) {
    if (recordCount == 0) return 0;
    // Whole numbers: the integer part of the exact quotient, free of floating-point rounding.
    const uint64_t p = static_cast<uint64_t>(recno) * 100 / recordCount;
    return static_cast<int>(std::min<uint64_t>(p, 100));
}

std::string progressText(int count) {
    static const std::string label = cp1256::fromUtf8(" :تعداد جواب ");
    return std::to_string(count) + label;
}

std::string unreadInScanText(int count, uint32_t firstRecno, std::string_view firstTitle) {
    static const std::string before = cp1256::fromUtf8("متن "),
                             after = cp1256::fromUtf8(" فصل قابل خواندن نبود و در جستجو بررسي نشد"),
                             first = cp1256::fromUtf8("اولين آنها: ركورد "),
                             titled = cp1256::fromUtf8(" با عنوان «"), close = cp1256::fromUtf8("»");
    std::string out = before + std::to_string(count) + after + "\r" + first + std::to_string(firstRecno);
    if (!firstTitle.empty()) out += titled + std::string(firstTitle) + close;
    return out;
}

// ---- scan ----

namespace {

using Clock = std::chrono::steady_clock;

// A run of consecutive live records (indexes into the physical order), scanned as one piece of work.
struct Chunk {
    size_t begin = 0, end = 0;
};

std::vector<Chunk> chunksOf(size_t records, size_t perChunk) {
    std::vector<Chunk> out;
    for (size_t b = 0; b < records; b += perChunk)
        out.push_back({b, std::min(records, b + perChunk)});
    return out;
}

class ScanSource {
public:
    explicit ScanSource(const ChapterTable& chapters)
        : table_(chapters.table()), field_(chapters.dscField()), live_(chapters.physicalOrder()) {
        const char type = table_.fields()[static_cast<size_t>(field_)].type;
        memo_ = type == 'M' || type == 'G' || type == 'P';
    }

    uint32_t recno(size_t i) const { return live_[i]; }
    size_t size() const { return live_.size(); }
    bool memo() const { return memo_; }
    const dbf::Table& table() const { return table_; }
    int field() const { return field_; }

private:
    const dbf::Table& table_;
    int field_;
    const std::vector<uint32_t>& live_;
    bool memo_ = false;
};

// Reads the texts of one scanning thread. The memo pages it has passed leave the process's resident
// set every few MiB (they stay in the page cache): a search over a library larger than memory keeps a
// small footprint, and the texts are never copied.
class TextReader {
public:
    explicit TextReader(const ScanSource& src) : src_(src), file_(src.table().memoFile()) {}
    ~TextReader() { release(); }
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    std::string_view text(size_t i) {
        const uint32_t r = src_.recno(i);
        if (!src_.memo()) return src_.table().raw(r, src_.field());
        const dbf::Table::Span s = src_.table().memoSpan(r, src_.field());
        if (s.length == 0) return {};
        if (lo_ == hi_ || s.offset < lo_ || s.offset > hi_ + kGap) {
            release();
            lo_ = s.offset;
        }
        hi_ = std::max(hi_, s.offset + s.length);
        if (hi_ - lo_ >= kReleaseBytes) {
            release();
            lo_ = hi_ = s.offset + s.length;
        }
        return file_.substr(s.offset, s.length);
    }

private:
    static constexpr uint64_t kReleaseBytes = 4u << 20;
    static constexpr uint64_t kGap = 64u << 10;
    static constexpr uint64_t kFaultAround = (2u << 20) + (64u << 10); // a large folio and a window

    void release() {
#if defined(__unix__)
        if (hi_ > lo_) {
            static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
            // A fault maps the pages around it (a window, or the whole large folio of the page cache),
            // also pages before the range that were released already: those go again. The last
            // partial page stays for the next range.
            const uint64_t back = std::min<uint64_t>(lo_, kFaultAround);
            const uintptr_t from = reinterpret_cast<uintptr_t>(file_.data() + (lo_ - back)) & ~(page - 1);
            const uintptr_t to = reinterpret_cast<uintptr_t>(file_.data() + hi_) & ~(page - 1);
            if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
        }
#endif
        lo_ = hi_ = 0;
    }

    const ScanSource& src_;
    std::string_view file_;
    uint64_t lo_ = 0, hi_ = 0; // memo bytes passed since the last release
};

// Delivers results and polls the cancel flag: the part of the scan that runs on the caller's thread.
class Delivery {
public:
    Delivery(ChapterTable& chapters, const ScanHooks& hooks) : chapters_(chapters), hooks_(hooks) {
        nextPoll_ = Clock::now() + hooks_.pollInterval;
    }

    // A record whose text cannot be read: reported, and the scan goes on.
    void skip(uint32_t recno, const std::string& why) {
        ++summary.skipped;
        if (hooks_.skipped) hooks_.skipped(recno, why);
    }

    // False when the scan must end.
    bool result(uint32_t recno) {
        Hit& h = hit_; // reused: its strings keep their room from one result to the next
        h.recno = recno;
        chapters_.go(recno);
        h.title.assign(alltrim(chapters_.name()));
        h.count = ++summary.count;
        h.percent = progressPercent(recno, chapters_.recordCount());
        h.text.assign(progressText(h.count));
        if (hooks_.found) hooks_.found(h);
        nextPoll_ = Clock::now() + hooks_.pollInterval;
        return !cancelNow();
    }

    // Between results: polls when the interval has passed. False when the scan must end.
    bool idle() {
        const Clock::time_point now = Clock::now();
        if (now < nextPoll_) return true;
        nextPoll_ = now + hooks_.pollInterval;
        return !cancelNow();
    }

    Clock::duration timeToPoll() const { return std::max(nextPoll_ - Clock::now(), Clock::duration::zero()); }

    ScanSummary summary;

private:
    bool cancelNow() {
        if (hooks_.cancelled && hooks_.cancelled()) summary.cancelled = true;
        return summary.cancelled;
    }
    ChapterTable& chapters_;
    const ScanHooks& hooks_;
    Clock::time_point nextPoll_;
    Hit hit_;
};

// Whether record i's text meets the condition; a text that cannot be read is neither, and why is said.
enum class Outcome { Miss, Hit, Unreadable };
Outcome examine(const ScanSource& src, TextReader& reader, const Matcher& m, size_t i, std::string& why) {
    bool hit = false;
    try {
        if (readMapped([&] { hit = m.matches(reader.text(i)); })) return hit ? Outcome::Hit : Outcome::Miss;
        why = src.table().memoFault(src.recno(i), src.field());
    } catch (const ReaderError& e) {
        why = e.what();
    }
    return Outcome::Unreadable;
}

ScanSummary scanSequential(const ScanSource& src, const Matcher& m, Delivery& out) {
    TextReader reader(src);
    std::string why;
    for (size_t i = 0; i < src.size(); ++i) {
        if ((i & 15) == 0 && !out.idle()) return out.summary;
        switch (examine(src, reader, m, i, why)) {
        case Outcome::Miss:
            break;
        case Outcome::Hit:
            if (!out.result(src.recno(i))) return out.summary;
            break;
        case Outcome::Unreadable:
            out.skip(src.recno(i), why);
            break;
        }
    }
    return out.summary;
}

ScanSummary scanParallel(const ScanSource& src, const Matcher& m, const std::vector<Chunk>& chunks,
                         Delivery& out, unsigned threads) {
    struct Skip {
        uint32_t recno;
        std::string why;
    };
    struct Piece {
        std::vector<uint32_t> hits;
        std::vector<Skip> skips;
        std::exception_ptr error;
        bool done = false;
    };
    std::vector<Piece> pieces(chunks.size());
    std::mutex mu;
    std::condition_variable cv;
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};

    auto work = [&] {
        TextReader reader(src);
        for (size_t c = next++; c < chunks.size() && !stop; c = next++) {
            std::vector<uint32_t> hits;
            std::vector<Skip> skips;
            std::exception_ptr error;
            try {
                std::string why;
                for (size_t i = chunks[c].begin; i < chunks[c].end && !stop; ++i) {
                    const Outcome o = examine(src, reader, m, i, why);
                    if (o == Outcome::Hit) hits.push_back(src.recno(i));
                    if (o == Outcome::Unreadable) skips.push_back({src.recno(i), why});
                }
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lk(mu);
            pieces[c].hits = std::move(hits);
            pieces[c].skips = std::move(skips);
            pieces[c].error = error;
            pieces[c].done = true;
            cv.notify_all();
        }
    };
    struct Workers {
        std::vector<std::thread> t;
        std::atomic<bool>& stop;
        ~Workers() {
            stop = true;
            for (std::thread& x : t)
                x.join();
        }
    } workers{{}, stop};
    for (unsigned i = 0; i < threads; ++i)
        workers.t.emplace_back(work);

    for (size_t c = 0; c < chunks.size(); ++c) {
        {
            std::unique_lock lk(mu);
            while (!pieces[c].done) {
                cv.wait_for(lk, out.timeToPoll());
                if (pieces[c].done) break;
                lk.unlock();
                if (!out.idle()) return out.summary;
                lk.lock();
            }
        }
        if (!out.idle()) return out.summary;
        if (pieces[c].error) std::rethrow_exception(pieces[c].error);
        // Results and skipped records in their record order, as the one-thread scan delivers them.
        const std::vector<uint32_t>& hits = pieces[c].hits;
        const std::vector<Skip>& skips = pieces[c].skips;
        for (size_t h = 0, k = 0; h < hits.size() || k < skips.size();) {
            if (k < skips.size() && (h == hits.size() || skips[k].recno < hits[h])) {
                out.skip(skips[k].recno, skips[k].why);
                ++k;
            } else if (!out.result(hits[h++])) {
                return out.summary;
            }
        }
    }
    return out.summary;
}

} // namespace

ScanSummary scan(ChapterTable& chapters, const Query& query, const ScanHooks& hooks, ScanOptions options) {
    struct AtEnd {
        ChapterTable& t;
        ~AtEnd() { t.goEnd(); }
    } atEnd{chapters};
    Delivery out(chapters, hooks);
    if (query.term.empty()) return out.summary;
    const ScanSource src(chapters);
    // A memo file that cannot be read where it is sampled gives the flat table; its records tell.
    ByteFrequency freq;
    const std::string_view memoFile = chapters.table().memoFile();
    readMapped([&] { freq = ByteFrequency::sample(memoFile); });
    const Matcher m(query, freq);
    const std::vector<Chunk> chunks = chunksOf(src.size(), std::max<size_t>(1, options.chunkRecords));
    unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    threads = std::min<unsigned>(threads, static_cast<unsigned>(chunks.size()));
    if (threads <= 1) return scanSequential(src, m, out);
    return scanParallel(src, m, chunks, out, threads);
}

} // namespace tavorin::fulltext
