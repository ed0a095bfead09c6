#include "reader/library/fulltext.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/text.h"
#include "reader/platform/error.h"
#include "reader/platform/mapped_read.h"
#include "reader/platform/processors.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAVORIN_X86 1
#endif

namespace tavorin::fulltext {

namespace {

// Byte tables of the comparison, built once from the letter data above.
struct Tables {
    unsigned char fold[256]; // sp2's mapping
    bool mark[256];          // kArabicMarks
    bool alefForm[256];      // kAlefForms
    Tables() : mark{}, alefForm{} {
        for (int c = 0; c < 256; ++c)
            fold[c] = sp2Byte(static_cast<unsigned char>(c));
        for (unsigned char c : kAlefForms)
            alefForm[c] = true;
        for (unsigned char c : kArabicMarks)
            mark[c] = true;
    }
};
// Built before main from plain data; nothing searches earlier.
const Tables kTables;
inline const Tables& tables() {
    return kTables;
}

// The byte that folds onto b besides b itself (b itself when none does).
unsigned char foldedAway(unsigned char b) {
    for (int c = 0; c < 256; ++c)
        if (c != b && tables().fold[c] == b) return static_cast<unsigned char>(c);
    return b;
}

// The text bytes a needle byte matches in a mark-free comparison, written to out's four places: the
// distinct ones, then repeats, so that out[1] is out[0] for one byte and out[2] is out[0] for up to two.
// Returns how many differ.
int acceptedBytes(unsigned char b, unsigned char out[4]) {
    int n = 0;
    auto add = [&](unsigned char c) {
        if (std::find(out, out + n, c) == out + n) out[n++] = c;
    };
    add(b);
    add(foldedAway(b));
    if (b == kAlef)
        for (unsigned char c : kAlefForms)
            add(c);
    const int distinct = n;
    for (; n < 4; ++n)
        out[n] = n == 2 ? out[0] : out[n - 1];
    return distinct;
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

bool isArabicMark(unsigned char c) {
    return tables().mark[c];
}

Comparison comparisonFor(std::string_view term) {
    return std::any_of(term.begin(), term.end(),
                       [](char c) { return isArabicMark(static_cast<unsigned char>(c)); })
               ? Comparison::Exact
               : Comparison::MarkFree;
}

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
    q.comparison = comparisonFor(q.term);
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

FoldedFinder::FoldedFinder(std::string needle, const ByteFrequency& freq)
    : FoldedFinder(needle, comparisonFor(needle), freq) {}

FoldedFinder::FoldedFinder(std::string needle, Comparison comparison, const ByteFrequency& freq)
    : needle_(sp2(needle)), comparison_(comparison) {
    if (needle_.empty()) return;
    if (comparison_ == Comparison::MarkFree)
        chooseMarkFreeProbes(freq);
    else
        chooseExactProbes(freq);
}

void FoldedFinder::chooseExactProbes(const ByteFrequency& freq) {
    const size_t k = needle_.size();
    auto byteAt = [&](size_t t) { return static_cast<Byte>(needle_[t]); };
    auto cost = [&](size_t t) {
        const Byte b = byteAt(t), alt = foldedAway(b);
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
    pa_[0] = byteAt(a_);
    pa_[1] = foldedAway(pa_[0]);
    pb_[0] = byteAt(b_);
    pb_[1] = foldedAway(pb_[0]);
    rarity_ = a_ == b_ ? cost(a_) : cost(a_) * cost(b_);
}

void FoldedFinder::chooseMarkFreeProbes(const ByteFrequency& freq) {
    const size_t k = needle_.size();
    auto cost = [&](size_t t) {
        Byte set[4];
        const int n = acceptedBytes(static_cast<Byte>(needle_[t]), set);
        double c = 0;
        for (int i = 0; i < n; ++i)
            c += freq.share[set[i]];
        return c;
    };
    // Marks may stand between any two letters, so the probes are two adjacent letters of the needle.
    a_ = b_ = 0;
    rarity_ = cost(0);
    if (k > 1) {
        size_t first = 0;
        rarity_ = cost(0) * cost(1);
        for (size_t t = 1; t + 1 < k; ++t) {
            const double c = cost(t) * cost(t + 1);
            if (c < rarity_) rarity_ = c, first = t;
        }
        // The rarer letter of the pair is probed in every block; the other only around its hits.
        const bool secondRarer = cost(first + 1) < cost(first);
        a_ = secondRarer ? first + 1 : first;
        b_ = secondRarer ? first : first + 1;
    }
    acceptedBytes(static_cast<Byte>(needle_[a_]), pa_);
    acceptedBytes(static_cast<Byte>(needle_[b_]), pb_);
    // A probe letter in about every fourth block or more: its neighbour (or a mark) right beside it
    // is tested in every block as well, so that few blocks take the branch.
    eager_ = b_ != a_ && cost(a_) * 32 > 0.25;
    // A pair of common letters, expected in more than about one step in twenty: the letter on the
    // probe letter's other side must stand right beside it as well (or a mark must). A probe letter at
    // the needle's end gives the probe to its neighbour.
    if (eager_ && rarity_ * 64 > 0.05 && k > 2) {
        if (b_ < a_ ? a_ + 1 == k : a_ == 0) {
            std::swap(a_, b_);
            acceptedBytes(static_cast<Byte>(needle_[a_]), pa_);
            acceptedBytes(static_cast<Byte>(needle_[b_]), pb_);
        }
        // A mask and a value that every byte the letter at t accepts meets.
        auto maskFor = [&](size_t t, Byte& mask, Byte& value) {
            Byte accepted[4];
            const int n = acceptedBytes(static_cast<Byte>(needle_[t]), accepted);
            Byte differ = 0;
            for (int i = 1; i < n; ++i)
                differ = static_cast<Byte>(differ | (accepted[i] ^ accepted[0]));
            mask = static_cast<Byte>(~differ);
            value = static_cast<Byte>(accepted[0] & mask);
        };
        const size_t other = b_ < a_ ? a_ + 1 : a_ - 1;
        third_ = true;
        maskFor(other, thirdMask_, thirdValue_);
        // Words as common as these make many candidates even with three letters ("in the"): where
        // the needle goes on, the letter beyond the third is tested too.
        if (b_ < a_ ? other + 1 < k : other > 0) {
            fourth_ = true;
            maskFor(b_ < a_ ? other + 1 : other - 1, fourthMask_, fourthValue_);
        }
    }

    // The neighbour's bytes and the marks as two nibble tables: a byte is in a group when the entries
    // of its low and its high nibble share one of the group's bits. Each high nibble of each group has
    // a bit of its own (at most four neighbour bytes and two high nibbles of marks: six bits).
    auto add = [&](Byte c, Byte group) {
        const int hi = c >> 4, lo = c & 15;
        Byte bit = 0;
        for (Byte b = 1; b; b = static_cast<Byte>(b << 1))
            if ((b & group) && (nearHigh_[hi] & b)) bit = b;
        for (Byte b = 1; !bit; b = static_cast<Byte>(b << 1))
            if ((b & group) && !(usedBits_ & b)) bit = b;
        usedBits_ |= bit;
        nearHigh_[hi] = nearHigh_[hi + 16] = static_cast<Byte>(nearHigh_[hi] | bit);
        nearLow_[lo] = nearLow_[lo + 16] = static_cast<Byte>(nearLow_[lo] | bit);
    };
    for (Byte c : kArabicMarks)
        add(c, kMarkBits);
    for (Byte c : pb_)
        add(c, kNearBits);
}

bool FoldedFinder::accepts(size_t t, Byte c) const {
    const Byte n = static_cast<Byte>(needle_[t]);
    return tables().fold[c] == n || (n == kAlef && tables().alefForm[c]);
}

// Inline and without calls: the vector loops that use it keep their vectors in registers.
inline __attribute__((always_inline)) bool FoldedFinder::verify(const Byte* s) const {
    const size_t k = needle_.size();
    const Byte* to = tables().fold;
    const auto* n = reinterpret_cast<const Byte*>(needle_.data());
    for (size_t t = 0; t < k; ++t)
        if (to[s[t]] != n[t]) return false;
    return true;
}

size_t FoldedFinder::findScalar(const Byte* s, size_t n, size_t i) const {
    const size_t k = needle_.size();
    const Byte* to = tables().fold;
    for (; i + k <= n; ++i)
        if (to[s[i + a_]] == pa_[0] && to[s[i + b_]] == pb_[0] && verify(s + i)) return i;
    return npos;
}

#if defined(TAVORIN_X86)
namespace {

__attribute__((target("avx2"))) inline __m256i load32(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) inline __m256i set1(unsigned char b) {
    return _mm256_set1_epi8(static_cast<char>(b));
}

// Bit j set when byte j of x is nonzero.
__attribute__((target("avx2"))) inline uint32_t nonzero(__m256i x) {
    return ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, _mm256_setzero_si256())));
}

// Each byte of x looked up in two nibble tables; the groups a byte belongs to are the bits both share.
__attribute__((target("avx2"))) inline __m256i groups(__m256i x, __m256i low, __m256i high) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    return _mm256_and_si256(_mm256_shuffle_epi8(low, _mm256_and_si256(x, nibble)),
                            _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble)));
}

} // namespace

__attribute__((target("avx2"))) size_t FoldedFinder::findAvx2(const Byte* s, size_t n) const {
    const size_t k = needle_.size();
    const size_t last = n - k;
    const Byte* const sa = s + a_;
    const Byte* const sb = s + b_;
    const size_t stop = n - b_;
    if (stop < 32) return findScalar(s, n, 0);
    const __m256i va1 = set1(pa_[0]), va2 = set1(pa_[1]), vb1 = set1(pb_[0]), vb2 = set1(pb_[1]);
    // Blocks of 32 start positions; the last block ends at the text's end and leaves out the
    // positions its predecessor took.
    const size_t lastBlock = stop - 32;
    uint32_t fresh = ~uint32_t{0}; // the positions of this block that no block before took
    for (size_t i = 0;;) {
        const __m256i x = load32(sa + i), y = load32(sb + i);
        const __m256i mx = _mm256_or_si256(_mm256_cmpeq_epi8(x, va1), _mm256_cmpeq_epi8(x, va2));
        const __m256i my = _mm256_or_si256(_mm256_cmpeq_epi8(y, vb1), _mm256_cmpeq_epi8(y, vb2));
        for (uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(mx, my))) & fresh; mask;
             mask &= mask - 1) {
            const size_t pos = i + static_cast<size_t>(__builtin_ctz(mask));
            if (pos > last) return npos;
            if (verify(s + pos)) return pos;
        }
        if (i + 32 <= lastBlock) {
            i += 32;
            continue;
        }
        if (i == lastBlock) return npos;
        fresh = ~((uint32_t{1} << (i + 32 - lastBlock)) - 1);
        i = lastBlock;
    }
}
#else
size_t FoldedFinder::findAvx2(const Byte* s, size_t n) const {
    return findScalar(s, n, 0);
}
#endif

// Inline and without calls, as verify.
inline __attribute__((always_inline)) FoldedFinder::Span FoldedFinder::verifyAround(const Byte* s, size_t n,
                                                                                    size_t c) const {
    const bool* mark = tables().mark;
    const size_t k = needle_.size();
    size_t p = c;
    for (size_t t = a_ + 1; t < k; ++t) {
        ++p;
        while (p < n && mark[s[p]])
            ++p;
        if (p >= n || !accepts(t, s[p])) return {};
    }
    size_t end = p + 1;
    while (end < n && mark[s[end]])
        ++end;
    size_t q = c;
    for (size_t t = a_; t-- > 0;) {
        do {
            if (q == 0) return {};
            --q;
        } while (mark[s[q]]);
        if (!accepts(t, s[q])) return {};
    }
    return {q, end};
}

FoldedFinder::Span FoldedFinder::markFreeScalar(const Byte* s, size_t n, size_t i, size_t to) const {
    for (; i < to; ++i) {
        if (!accepts(a_, s[i])) continue;
        const Span m = verifyAround(s, n, i);
        if (m.pos != npos) return m;
    }
    return {};
}

#if defined(TAVORIN_X86)
namespace {

// The fast test of the eager scan takes every byte from 0xF0 up and tatweel for a mark (a few rare
// signs besides them pass it too; the full test sorts them out).
constexpr unsigned char kMarkFloor = 0xF0, kTatweel = 0xDC;
constexpr bool marksPassTheFastTest() {
    for (unsigned char c : kArabicMarks)
        if (c < kMarkFloor && c != kTatweel) return false;
    return true;
}
static_assert(marksPassTheFastTest());

// The constants of one mark-free scan, and its tests of 32 bytes.
template <int WideA, int WideB> struct MarkFreeVectors {
    __m256i a0, a1, a2, a3, b0, b1, low, high, nearBits, markBits, thirdMask, thirdValue, fourthMask, fourthValue;

    // Byte j all ones: byte j of x is the probe letter.
    __attribute__((target("avx2"))) __m256i probeBytes(__m256i x) const {
        __m256i e = _mm256_cmpeq_epi8(x, a0);
        if constexpr (WideA >= 2) e = _mm256_or_si256(e, _mm256_cmpeq_epi8(x, a1));
        if constexpr (WideA == 4)
            e = _mm256_or_si256(e, _mm256_or_si256(_mm256_cmpeq_epi8(x, a2), _mm256_cmpeq_epi8(x, a3)));
        return e;
    }
    // Bit j: byte j is the probe letter.
    __attribute__((target("avx2"))) uint32_t probe(const unsigned char* p) const {
        return static_cast<uint32_t>(_mm256_movemask_epi8(probeBytes(load32(p))));
    }
    // Byte j all ones where both e is and byte j of y is the neighbour letter.
    __attribute__((target("avx2"))) __m256i andNear(__m256i e, __m256i y) const {
        if constexpr (WideB == 4) {
            // andnot: the bytes whose groups hold no neighbour bit go.
            const __m256i none = _mm256_cmpeq_epi8(_mm256_and_si256(groups(y, low, high), nearBits),
                                                   _mm256_setzero_si256());
            return _mm256_andnot_si256(none, e);
        } else {
            __m256i b = _mm256_cmpeq_epi8(y, b0);
            if constexpr (WideB == 2) b = _mm256_or_si256(b, _mm256_cmpeq_epi8(y, b1));
            return _mm256_and_si256(e, b);
        }
    }
    // The eager tests of 64 probe positions at p where the bytes they look at beside the probe letter
    // hold no mark: the neighbour and the third letter compared as they stand. False (cand untouched)
    // when one of those bytes may be a mark.
    template <int Near, bool Third, bool Fourth>
    __attribute__((target("avx2"))) bool plainCandidates(const unsigned char* p, uint64_t& cand) const {
        const __m256i y0 = load32(p + Near), y1 = load32(p + 32 + Near);
        __m256i e0 = andNear(probeBytes(load32(p)), y0), e1 = andNear(probeBytes(load32(p + 32)), y1);
        // One test for the whole step: the largest byte reaches the mark floor, or a tatweel stands.
        __m256i top = _mm256_max_epu8(y0, y1);
        __m256i tatweel = _mm256_or_si256(_mm256_cmpeq_epi8(y0, set1(kTatweel)), _mm256_cmpeq_epi8(y1, set1(kTatweel)));
        if constexpr (Third) {
            const __m256i z0 = load32(p - Near), z1 = load32(p + 32 - Near);
            e0 = _mm256_and_si256(e0, _mm256_cmpeq_epi8(_mm256_and_si256(z0, thirdMask), thirdValue));
            e1 = _mm256_and_si256(e1, _mm256_cmpeq_epi8(_mm256_and_si256(z1, thirdMask), thirdValue));
            // The neighbour's bytes cover the third letter's but for the two at the far end (and
            // the fourth letter's but for the three there).
            __m256i outer = Near < 0 ? z1 : z0;
            if constexpr (Fourth) {
                const __m256i w0 = load32(p - 2 * Near), w1 = load32(p + 32 - 2 * Near);
                e0 = _mm256_and_si256(e0, _mm256_cmpeq_epi8(_mm256_and_si256(w0, fourthMask), fourthValue));
                e1 = _mm256_and_si256(e1, _mm256_cmpeq_epi8(_mm256_and_si256(w1, fourthMask), fourthValue));
                outer = Near < 0 ? w1 : w0;
            }
            top = _mm256_max_epu8(top, outer);
            tatweel = _mm256_or_si256(tatweel, _mm256_cmpeq_epi8(outer, set1(kTatweel)));
        }
        const __m256i maybeMark = _mm256_or_si256(_mm256_subs_epu8(top, set1(kMarkFloor - 1)), tatweel);
        if (!_mm256_testz_si256(maybeMark, maybeMark)) return false;
        cand = static_cast<uint32_t>(_mm256_movemask_epi8(e0)) |
               uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(e1))} << 32;
        return true;
    }
    // Bytes that may be marks (every mark is one): fewer steps than the table lookup.
    __attribute__((target("avx2"))) static __m256i maybeMarks(__m256i x) {
        return _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(x, set1(kMarkFloor)), x),
                               _mm256_cmpeq_epi8(x, set1(kTatweel)));
    }
    // Bit j: byte j may be the neighbour letter or a mark (no byte that is either is left out). A
    // neighbour of one or two bytes is compared directly.
    __attribute__((target("avx2"))) uint32_t nearOrMark(const unsigned char* p) const {
        const __m256i x = load32(p);
        if constexpr (WideB == 4) {
            return nonzero(groups(x, low, high));
        } else {
            __m256i e = _mm256_or_si256(maybeMarks(x), _mm256_cmpeq_epi8(x, b0));
            if constexpr (WideB == 2) e = _mm256_or_si256(e, _mm256_cmpeq_epi8(x, b1));
            return static_cast<uint32_t>(_mm256_movemask_epi8(e));
        }
    }
    // Bit j: byte j may be the letter on the probe letter's other side or a mark.
    __attribute__((target("avx2"))) uint32_t thirdOrMark(const unsigned char* p) const {
        const __m256i x = load32(p);
        return static_cast<uint32_t>(_mm256_movemask_epi8(
            _mm256_or_si256(maybeMarks(x), _mm256_cmpeq_epi8(_mm256_and_si256(x, thirdMask), thirdValue))));
    }
    // Bit j: byte j may be a mark; the neighbour test that follows is exact.
    __attribute__((target("avx2"))) uint32_t mark(const unsigned char* p) const {
        return static_cast<uint32_t>(_mm256_movemask_epi8(maybeMarks(load32(p))));
    }
    // Bit j: the neighbour stands within three bytes of p + j behind marks, or marks fill those three
    // bytes. Near: +1 when the neighbour follows the probe letter, -1 when it precedes it.
    template <int Near> __attribute__((target("avx2"))) uint32_t neighbour(const unsigned char* p) const {
        // Bit j of nb and mk: the byte at w + j, for j up to 33.
        const unsigned char* w = Near < 0 ? p - 3 : p + 1;
        const __m256i g1 = groups(load32(w), low, high), g2 = groups(load32(w + 2), low, high);
        const uint64_t nb = nonzero(_mm256_and_si256(g1, nearBits)) |
                            uint64_t{nonzero(_mm256_and_si256(g2, nearBits)) >> 30} << 32;
        const uint64_t mk = nonzero(_mm256_and_si256(g1, markBits)) |
                            uint64_t{nonzero(_mm256_and_si256(g2, markBits)) >> 30} << 32;
        if constexpr (Near < 0)
            return static_cast<uint32_t>((nb >> 2) | ((mk >> 2) & ((nb >> 1) | ((mk >> 1) & (nb | mk)))));
        else
            return static_cast<uint32_t>(nb | (mk & ((nb >> 1) | ((mk >> 1) & ((nb >> 2) | (mk >> 2))))));
    }
};

// How many bytes a probe accepts, as the vector tests take them: 1, 2 or 4.
int probeWidth(const unsigned char (&bytes)[4]) {
    return bytes[2] != bytes[0] ? 4 : bytes[1] != bytes[0] ? 2 : 1;
}

} // namespace

// WideA, WideB: how many bytes the probe letter and its neighbour accept (1, 2 or 4). Near: where the
// neighbour letter stands, +1 after the probe letter, -1 before it, 0 without one. Eager: the byte
// beside the probe letter is tested in every block (neighbour or mark), else the neighbour only in
// blocks holding the probe letter. Third (eager only): the byte on the other side is tested in every
// block too. 64 probe positions a step; the last step ends at the text's end and leaves out the
// positions its predecessor took.
template <int WideA, int WideB, int Near, bool Eager, bool Third, bool Fourth>
__attribute__((target("avx2"))) FoldedFinder::Span FoldedFinder::markFreeAvx2(const Byte* s, size_t n) const {
    // Probe positions before it have no three bytes behind them (or none for the third and fourth letters).
    constexpr size_t lead = Near < 0 ? 3 : Fourth ? 2 : Third ? 1 : 0;
    if (n < 128) return markFreeScalar(s, n, 0, n);
    if constexpr (lead > 0) {
        const Span m = markFreeScalar(s, n, 0, lead);
        if (m.pos != npos) return m;
    }
    // The fourth letter's bytes only where they are tested: a search per text builds these anew.
    const MarkFreeVectors<WideA, WideB> v{set1(pa_[0]),      set1(pa_[1]),      set1(pa_[2]),
                                          set1(pa_[3]),      set1(pb_[0]),      set1(pb_[1]),
                                          load32(nearLow_),  load32(nearHigh_), set1(kNearBits & usedBits_),
                                          set1(kMarkBits & usedBits_), set1(thirdMask_), set1(thirdValue_),
                                          Fourth ? set1(fourthMask_) : _mm256_setzero_si256(),
                                          Fourth ? set1(fourthValue_) : _mm256_setzero_si256()};
    // A step reads up to 67 bytes from its start (the neighbour test of its second half).
    const size_t lastStep = n - 67;
    uint64_t fresh = ~uint64_t{0}; // the positions of this step that no step before took
    // Eager: most texts hold few marks, and a step whose bytes beside the probe letter hold none
    // takes the plain tests. A text whose marks turn up in many steps takes the full ones from there.
    constexpr bool tryPlain = Eager && Near != 0;
    bool plain = tryPlain;
    size_t steps = 0, markSteps = 0;
    for (size_t i = lead;;) {
        uint64_t cand = 0;
        bool marks = true;
        if constexpr (tryPlain) {
            if (plain) {
                ++steps;
                marks = !v.template plainCandidates<Near, Third, Fourth>(s + i, cand);
                if (marks && ++markSteps > 2 + steps / 8) plain = false;
            }
        }
        if (marks) {
            cand = v.probe(s + i) | uint64_t{v.probe(s + i + 32)} << 32;
            if constexpr (Near != 0 && Eager)
                cand &= v.nearOrMark(s + i + Near) | uint64_t{v.nearOrMark(s + i + 32 + Near)} << 32;
            if constexpr (Third)
                cand &= v.thirdOrMark(s + i - Near) | uint64_t{v.thirdOrMark(s + i + 32 - Near)} << 32;
        }
        cand &= fresh;
        if (cand) {
            if constexpr (Near != 0) {
                // Eager: a probe letter with its neighbour right beside it is a candidate as it stands;
                // one with a mark beside it needs the full test.
                uint64_t test = marks ? cand : 0;
                if constexpr (Eager) test &= v.mark(s + i + Near) | uint64_t{v.mark(s + i + 32 + Near)} << 32;
                if (test) {
                    uint64_t keep = 0;
                    if (static_cast<uint32_t>(test)) keep = v.template neighbour<Near>(s + i);
                    if (test >> 32) keep |= uint64_t{v.template neighbour<Near>(s + i + 32)} << 32;
                    cand &= ~test | keep;
                }
            }
            for (; cand; cand &= cand - 1) {
                const Span hit = verifyAround(s, n, i + static_cast<size_t>(__builtin_ctzll(cand)));
                if (hit.pos != npos) return hit;
            }
        }
        if (i + 64 <= lastStep) {
            i += 64;
            continue;
        }
        if (i == lastStep) break;
        fresh = ~((uint64_t{1} << (i + 64 - lastStep)) - 1);
        i = lastStep;
    }
    return markFreeScalar(s, n, lastStep + 64, n);
}

template <int WideA, int WideB, int Near>
FoldedFinder::Span FoldedFinder::markFreeEager(const Byte* s, size_t n) const {
    if (!third_) return markFreeAvx2<WideA, WideB, Near, true, false, false>(s, n);
    return fourth_ ? markFreeAvx2<WideA, WideB, Near, true, true, true>(s, n)
                   : markFreeAvx2<WideA, WideB, Near, true, true, false>(s, n);
}

template <int WideA> FoldedFinder::Span FoldedFinder::markFreeWide(const Byte* s, size_t n) const {
    if (b_ == a_) return markFreeAvx2<WideA, 1, 0, false, false, false>(s, n);
    if (!eager_)
        return b_ < a_ ? markFreeAvx2<WideA, 1, -1, false, false, false>(s, n) : markFreeAvx2<WideA, 1, 1, false, false, false>(s, n);
    switch (probeWidth(pb_)) {
    case 1:
        return b_ < a_ ? markFreeEager<WideA, 1, -1>(s, n) : markFreeEager<WideA, 1, 1>(s, n);
    case 2:
        return b_ < a_ ? markFreeEager<WideA, 2, -1>(s, n) : markFreeEager<WideA, 2, 1>(s, n);
    default:
        return b_ < a_ ? markFreeEager<WideA, 4, -1>(s, n) : markFreeEager<WideA, 4, 1>(s, n);
    }
}

FoldedFinder::Span FoldedFinder::markFreeAvx2(const Byte* s, size_t n) const {
    switch (probeWidth(pa_)) {
    case 1:
        return markFreeWide<1>(s, n);
    case 2:
        return markFreeWide<2>(s, n);
    default:
        return markFreeWide<4>(s, n);
    }
}
#else
FoldedFinder::Span FoldedFinder::markFreeAvx2(const Byte* s, size_t n) const {
    return markFreeScalar(s, n, 0, n);
}
#endif

FoldedFinder::Span FoldedFinder::match(std::string_view text, size_t from) const {
    const size_t k = needle_.size();
    if (k == 0 || from > text.size() || text.size() - from < k) return {};
    const auto* s = reinterpret_cast<const Byte*>(text.data()) + from;
    const size_t n = text.size() - from;
    Span m;
    if (comparison_ == Comparison::MarkFree) {
        m = hasAvx2() ? markFreeAvx2(s, n) : markFreeScalar(s, n, 0, n);
    } else {
        m.pos = hasAvx2() ? findAvx2(s, n) : findScalar(s, n, 0);
        if (m.pos != npos) {
            m.end = m.pos + k;
            while (m.end < n && tables().mark[s[m.end]])
                ++m.end;
        }
    }
    if (m.pos == npos) return {};
    return {m.pos + from, m.end + from};
}

size_t findFolded(std::string_view text, std::string_view needle, size_t from) {
    return FoldedFinder(std::string(needle)).find(text, from);
}

// ---- condition ----

Matcher::Matcher(const Query& query, const ByteFrequency& freq) {
    for (std::string& n : query.needles())
        finders_.emplace_back(std::move(n), query.comparison, freq);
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

namespace {
// Writes progressText(count) into out, keeping out's room.
void writeProgressText(std::string& out, int count) {
    static const std::string label = cp1256::fromUtf8(" :تعداد جواب ");
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, count).ptr;
    out.assign(digits, end);
    out += label;
}
} // namespace

std::string progressText(int count) {
    std::string out;
    writeProgressText(out, count);
    return out;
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
        : table_(chapters.table()), field_(chapters.dscField()), nameField_(chapters.nameField()),
          live_(chapters.physicalOrder()) {
        const char type = table_.fields()[static_cast<size_t>(field_)].type;
        memo_ = type == 'M' || type == 'G' || type == 'P';
    }

    uint32_t recno(size_t i) const { return live_[i]; }
    size_t size() const { return live_.size(); }
    bool memo() const { return memo_; }
    const dbf::Table& table() const { return table_; }
    int field() const { return field_; }
    // Fetches record i's text field and title into the cache ahead of their use.
    void prefetch(size_t i) const {
        const uint32_t r = live_[i];
        __builtin_prefetch(table_.raw(r, field_).data());
        if (nameField_ < 0) return;
        const std::string_view name = table_.raw(r, nameField_);
        for (size_t at = 0; at < name.size(); at += 64)
            __builtin_prefetch(name.data() + at);
    }

private:
    const dbf::Table& table_;
    int field_, nameField_;
    const std::vector<uint32_t>& live_;
    bool memo_ = false;
};

// Reads the texts of one scanning thread. The memo pages it has passed leave the process's resident
// set every few MiB (they stay in the page cache): a search over a library larger than memory keeps a
// small footprint, and the texts are never copied.
class TextReader {
public:
    explicit TextReader(const ScanSource& src)
        : src_(src), file_(src.table().memoFile()), block_(std::max<uint32_t>(1, src.table().memoBlockSize())),
          blockMask_((block_ & (block_ - 1)) == 0 ? block_ - 1 : 0) {}
    ~TextReader() { release(false); }
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    std::string_view text(size_t i) {
        const uint32_t r = src_.recno(i);
        if (!src_.memo()) return src_.table().raw(r, src_.field());
        // The record a few ahead is fetched too: a text searched to its end leaves no time to wait for it.
        if (i + kRecordsAhead < src_.size()) src_.prefetch(i + kRecordsAhead);
        const dbf::Table::Span s = src_.table().memoSpan(r, src_.field());
        if (s.length == 0) return {};
        // What was passed goes before this text is read, never this text itself.
        if (lo_ == hi_ || s.offset < lo_ || s.offset > hi_ + kGap) {
            release(false);
            lo_ = hi_ = s.offset;
        } else if (hi_ - lo_ >= kReleaseBytes) {
            release(true);
            lo_ = hi_ = s.offset;
        }
        hi_ = std::max(hi_, s.offset + s.length);
        // Memos usually follow each other: where the search stopped early in the last text, the next
        // one's header is fetched while this text is searched (a search that stops early in each text
        // would wait for every header otherwise). Ahead of a text read to its end the fetch only gets
        // in the way of the stream.
        if (stoppedEarly_) {
            const uint64_t end = s.offset + s.length;
            const uint64_t next = blockMask_ ? (end + blockMask_) & ~blockMask_ : (end + block_ - 1) / block_ * block_;
            if (next < file_.size()) __builtin_prefetch(file_.data() + next);
        }
        return file_.substr(s.offset, s.length);
    }

    // Whether the search of the last text stopped before its end (it was found there).
    void searched(bool stoppedEarly) { stoppedEarly_ = stoppedEarly; }

private:
    static constexpr uint64_t kReleaseBytes = 4u << 20;
    static constexpr size_t kRecordsAhead = 4;
    static constexpr uint64_t kGap = 64u << 10;

    // A fault maps the pages around it: a window of small pages, or the whole large page (the file is
    // mapped in large pages where the system can), also before lo_ and past hi_. So whole large pages
    // go; the last one stays when the run goes on there (keepLast).
    void release(bool keepLast) {
        if (hi_ > lo_) {
            const uint64_t from = lo_ / kLargePage * kLargePage;
            const uint64_t to = std::min<uint64_t>(
                keepLast ? hi_ / kLargePage * kLargePage : (hi_ + kLargePage - 1) / kLargePage * kLargePage,
                file_.size());
            if (to > from) releaseMappedPages(file_.substr(from, to - from));
        }
        lo_ = hi_ = 0;
    }

    const ScanSource& src_;
    std::string_view file_;
    uint64_t block_;
    uint64_t blockMask_; // block_ - 1 when block_ is a power of two (rounding up without a division)
    uint64_t lo_ = 0, hi_ = 0; // memo bytes passed since the last release
    bool stoppedEarly_ = false;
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
        writeProgressText(h.text, h.count);
        if (hooks_.found) hooks_.found(h);
        return !cancelNow(); // after every result; the clock is left to the idle polls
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
        if (readMapped([&] { hit = m.matches(reader.text(i)); })) {
            reader.searched(hit);
            return hit ? Outcome::Hit : Outcome::Miss;
        }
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
    // The sample mapped a large page at each of its places; they go before the scan starts.
    releaseMappedPages(memoFile);
    const Matcher m(query, freq);
    const std::vector<Chunk> chunks = chunksOf(src.size(), std::max<size_t>(1, options.chunkRecords));
    unsigned threads = options.threads ? options.threads : usableProcessorCount();
    threads = std::min<unsigned>(threads, static_cast<unsigned>(chunks.size()));
    if (threads <= 1) return scanSequential(src, m, out);
    return scanParallel(src, m, chunks, out, threads);
}

} // namespace tavorin::fulltext
