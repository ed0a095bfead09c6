#include "reader/library/fulltext.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/text.h"
#include "reader/library/fulltext_index.h"
#include "reader/platform/error.h"
#include "reader/platform/mapped_read.h"
#include "reader/platform/processors.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <mutex>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TAVORIN_X86 1
#endif

namespace tavorin::fulltext {

namespace {

using Byte = unsigned char;

// The Unicode character of a byte of the code page, and the byte of a character (false when none).
bool byteOf(char32_t c, Byte& b) {
    for (int x = 0; x < 256; ++x)
        if (cp1256::toUnicode(static_cast<Byte>(x)) == c) {
            b = static_cast<Byte>(x);
            return true;
        }
    return false;
}

// Tables of the comparison, built once from the letter data of the text helpers.
struct Tables {
    Byte fold[256];     // sp2's mapping
    char32_t unit[256]; // the character a byte stands for once folded
    bool mark[256];     // kArabicMarks
    bool alefForm[256]; // kAlefForms
    bool refByte[256];  // the bytes references are made of
    bool spelled[256];  // a typed byte with spellings of its own
    // Bytes at which a spelling of the typed byte begins, or ends (its first or last character a byte),
    // and the bytes that may stand next to them in it (behind marks): the second character's, or the
    // one before the last, and the first or the last of a reference.
    bool spellFirst[256][256], spellLast[256][256], spellSecond[256][256], spellBeforeLast[256][256];
    // Each spelling, its written characters folded.
    std::vector<std::pair<char32_t, std::u32string>> spellings;
    // The references a typed byte's spellings hold, by what the byte-wise verification does with them.
    struct Held {
        char32_t inRun[4] = {};  // marks that begin or end a spelling (the superscript alef): the rule tells
        char32_t alone[4] = {};  // letters that are a whole spelling (alef wasla): a match
        char32_t partly[4] = {}; // letters that begin or end a longer spelling: the rule tells
    };
    Held held[256];
    bool markChar[0x300];   // U+0600 to U+08FF: the marks of kArabicMarks and kReferenceMarks
    char32_t markAs[0x300]; // U+0600 to U+08FF: the mark a shape of kMarkShapes counts as, else 0
    bool shapedMark[256];   // a byte of the code page that kMarkShapes write in other shapes
    char32_t alefUnits[4] = {};
    Tables()
        : mark{}, alefForm{}, refByte{}, spelled{}, spellFirst{}, spellLast{}, spellSecond{},
          spellBeforeLast{}, markChar{}, markAs{}, shapedMark{} {
        for (const CodeRange& r : kReferenceMarks)
            for (char32_t c = r.first; c <= r.last; ++c)
                markChar[c - 0x600] = true;
        for (Byte b : kArabicMarks)
            markChar[cp1256::toUnicode(b) - 0x600] = true;
        for (int c = 0; c < 256; ++c)
            fold[c] = sp2Byte(static_cast<Byte>(c));
        for (int c = 0; c < 256; ++c)
            unit[c] = cp1256::toUnicode(fold[c]);
        for (const MarkShape& m : kMarkShapes) {
            markAs[m.written - 0x600] = unit[m.mark];
            shapedMark[m.mark] = true;
        }
        for (Byte c : kAlefForms)
            alefForm[c] = true;
        for (Byte c : kArabicMarks)
            mark[c] = true;
        for (Byte c : std::string_view("&#0123456789;"))
            refByte[c] = true;
        alefUnits[0] = unit[kAlef];
        for (size_t i = 0; i < kAlefForms.size() && i < 3; ++i)
            alefUnits[i + 1] = unit[static_cast<Byte>(kAlefForms[i])];
        for (const Spelling& sp : kSpellings) {
            std::u32string written;
            for (char32_t c : sp.written)
                written += foldChar(c);
            spelled[sp.typed] = true;
            Byte b = 0;
            const size_t w = sp.written.size();
            if (byteOf(sp.written.front(), b)) markBytesFolding(spellFirst[sp.typed], b);
            if (byteOf(sp.written.back(), b)) markBytesFolding(spellLast[sp.typed], b);
            if (w > 1 && byteOf(sp.written[1], b)) markBytesFolding(spellSecond[sp.typed], b);
            if (w > 1 && byteOf(sp.written[w - 2], b)) markBytesFolding(spellBeforeLast[sp.typed], b);
            spellSecond[sp.typed][static_cast<Byte>('&')] =
                spellBeforeLast[sp.typed][static_cast<Byte>(';')] = true;
            spellings.emplace_back(unit[sp.typed], std::move(written));
            Held& h = held[sp.typed];
            auto put = [](char32_t(&set)[4], char32_t c) {
                size_t i = 0;
                while (set[i] && set[i] != c)
                    if (++i == std::size(set)) std::abort(); // more than the letter tables hold today
                set[i] = c;
            };
            for (char32_t c : {sp.written.front(), sp.written.back()}) {
                if (!cp1256::heldAsReference(c)) continue;
                if (isMark(c))
                    put(h.inRun, c);
                else
                    put(w == 1 ? h.alone : h.partly, c);
            }
        }
    }
    bool isMark(char32_t c) const { return c >= 0x600 && c < 0x900 && markChar[c - 0x600]; }
    // A character held as a reference, as it compares: a shape of a mark as that mark.
    char32_t referenced(char32_t c) const {
        return c >= 0x600 && c < 0x900 && markAs[c - 0x600] ? markAs[c - 0x600] : c;
    }
    static bool in(const char32_t (&set)[4], char32_t c) {
        return set[0] == c || set[1] == c || set[2] == c || set[3] == c;
    }
    char32_t foldChar(char32_t c) const {
        Byte b = 0;
        return byteOf(c, b) ? unit[b] : c;
    }
    // b and every byte that folds as b does.
    void markBytesFolding(bool (&set)[256], Byte b) const {
        for (int c = 0; c < 256; ++c)
            if (fold[c] == fold[b]) set[c] = true;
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

// ---- characters ----

// The character at text[i], folded, and its length (a reference is one character).
inline char32_t charAt(std::string_view text, size_t i, size_t& len) {
    const auto b = static_cast<Byte>(text[i]);
    if (b == '&') {
        char32_t c = 0;
        if ((len = cp1256::referenceAt(text, i, &c)) != 0) return tables().referenced(c);
    }
    len = 1;
    return tables().unit[b];
}

bool isAlefUnit(char32_t c) {
    const char32_t* a = tables().alefUnits;
    return c == a[1] || c == a[2] || c == a[3];
}

// The position after the marks that stand at text[p] on.
size_t skipMarks(std::string_view text, size_t p) {
    const bool* mark = tables().mark;
    while (p < text.size()) {
        const auto b = static_cast<Byte>(text[p]);
        if (mark[b]) {
            ++p;
            continue;
        }
        char32_t c = 0;
        const size_t len = b == '&' ? cp1256::referenceAt(text, p, &c) : 0;
        if (!len || !isMarkCharacter(c)) break;
        p += len;
    }
    return p;
}

// The start of the character that ends just before text[end].
size_t charBefore(std::string_view text, size_t end) {
    if (text[end - 1] == ';') {
        const size_t r = cp1256::referenceEndingAt(text, end);
        if (r != std::string_view::npos) return r;
    }
    return end - 1;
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

bool isMarkCharacter(char32_t c) {
    return tables().isMark(c);
}

Comparison comparisonFor(std::string_view term) {
    for (size_t i = 0, len = 0; i < term.size(); i += len)
        if (isMarkCharacter(charAt(term, i, len))) return Comparison::Exact;
    return Comparison::MarkFree;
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

// ---- the rule ----

MatchRule::MatchRule(std::string_view needle, Comparison comparison) : comparison_(comparison) {
    for (size_t i = 0, len = 0; i < needle.size(); i += len)
        units_ += charAt(needle, i, len);
}

size_t MatchRule::letterEnd(std::string_view text, size_t p, char32_t letter) const {
    size_t len = 0;
    const char32_t c = charAt(text, p, len);
    if (isMarkCharacter(c)) return Span::npos;
    return c == letter || (letter == tables().alefUnits[0] && isAlefUnit(c)) ? p + len : Span::npos;
}

size_t MatchRule::spellingEnd(std::string_view text, size_t p, std::u32string_view written) const {
    const size_t n = text.size();
    size_t q = p, len = 0;
    for (size_t j = 0; j < written.size(); ++j) {
        const char32_t w = written[j];
        if (j > 0 && isMarkCharacter(w)) {
            // A mark written: found among the marks that follow.
            for (;;) {
                if (q >= n) return Span::npos;
                const char32_t c = charAt(text, q, len);
                if (!isMarkCharacter(c)) return Span::npos;
                q += len;
                if (c == w) break;
            }
            continue;
        }
        if (j > 0) q = skipMarks(text, q);
        if (q >= n || charAt(text, q, len) != w) return Span::npos;
        q += len;
    }
    return q;
}

// Letter t of the needle written at text[p]: as itself, then as each of its spellings; its marks
// passed over, the next letter follows them, or begins among them with a spelling that begins with a
// mark. The end of the whole match, or npos.
size_t MatchRule::freeAt(std::string_view text, size_t p, size_t t) const {
    if (p >= text.size()) return Span::npos;
    const char32_t letter = units_[t];
    auto after = [&](size_t e) {
        const size_t r = skipMarks(text, e);
        if (t + 1 == units_.size()) return r;
        size_t x = freeAt(text, r, t + 1);
        for (size_t q = e, len = 0; x == Span::npos && q < r; q += len) {
            charAt(text, q, len);
            x = freeAt(text, q, t + 1);
        }
        return x;
    };
    size_t end = Span::npos;
    if (const size_t e = letterEnd(text, p, letter); e != Span::npos) end = after(e);
    for (const auto& [typed, written] : tables().spellings) {
        if (end != Span::npos) break;
        if (typed != letter) continue;
        if (const size_t e = spellingEnd(text, p, written); e != Span::npos) end = after(e);
    }
    return end;
}

size_t MatchRule::matchAt(std::string_view text, size_t p) const {
    if (units_.empty() || p >= text.size()) return Span::npos;
    size_t len = 0;
    if (comparison_ == Comparison::MarkFree)
        return isMarkCharacter(charAt(text, p, len)) ? Span::npos : freeAt(text, p, 0);
    for (char32_t u : units_) {
        if (p >= text.size() || charAt(text, p, len) != u) return Span::npos;
        p += len;
    }
    return skipMarks(text, p);
}

Span MatchRule::match(std::string_view text, size_t from) const {
    if (from > text.size()) return {};
    if (cp1256::insideReference(text, from))
        while (from < text.size() && text[from - 1] != ';')
            ++from;
    for (size_t p = from, len = 0; p < text.size(); p += len) {
        charAt(text, p, len);
        if (const size_t e = matchAt(text, p); e != Span::npos) return {p, e};
    }
    return {};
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
    : needle_(sp2(needle)), comparison_(comparison), rule_(needle_, comparison) {
    if (needle_.empty()) return;
    edges_ = std::any_of(needle_.begin(), needle_.end(),
                         [](char c) { return tables().refByte[static_cast<Byte>(c)]; });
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
    // A needle holding a mark that texts may write in another shape: the text's characters are not the
    // needle's bytes. One letter of the needle is probed, and the rule decides from the character as
    // many characters before it as the needle has before the letter.
    const char32_t* units = rule_.units().data();
    if (std::any_of(units, units + rule_.units().size(), [](char32_t u) {
            Byte b = 0;
            return byteOf(u, b) && tables().shapedMark[b];
        })) {
        shaped_ = true;
        ruleOnly_ = true;
        rarity_ = 2;
        for (size_t t = 0, len = 0, chars = 0; t < k; t += len, ++chars) {
            const char32_t u = charAt(needle_, t, len);
            if (len != 1 || tables().refByte[byteAt(t)] || isMarkCharacter(u) || cost(t) >= rarity_) continue;
            ruleOnly_ = false;
            rarity_ = cost(t);
            a_ = b_ = t;
            before_ = chars;
        }
        pa_[0] = pa_[2] = byteAt(a_);
        pa_[1] = pa_[3] = foldedAway(pa_[0]);
        return;
    }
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

namespace {

// How a needle letter may stand in the text seen from the probe letter's side (before it: its last
// character faces the probe letter; after it: its first). The vector tests look for its own bytes,
// and for the bytes of references, right beside the letter next to it.
enum class Seen {
    Plainly,  // as its bytes or a reference: without spellings, or each shows a reference there
    Carried,  // also as a byte that a reference follows (a waw carrying a superscript alef)
    Otherwise // as another byte (the hamza of hamza and alef)
};
Seen seenFrom(Byte letter, bool before) {
    Seen seen = Seen::Plainly;
    for (const Spelling& sp : kSpellings) {
        if (sp.typed != letter) continue;
        const std::u32string_view w = sp.written;
        if (cp1256::heldAsReference(before ? w.back() : w.front())) continue;
        if (w.size() < 2 || !cp1256::heldAsReference(before ? w[w.size() - 2] : w[1])) return Seen::Otherwise;
        seen = Seen::Carried;
    }
    return seen;
}

} // namespace

void FoldedFinder::chooseMarkFreeProbes(const ByteFrequency& freq) {
    const size_t k = needle_.size();
    auto letter = [&](size_t t) { return static_cast<Byte>(needle_[t]); };
    auto cost = [&](size_t t) {
        Byte set[4];
        const int n = acceptedBytes(letter(t), set);
        double c = 0;
        for (int i = 0; i < n; ++i)
            c += freq.share[set[i]];
        return c;
    };
    // A needle that holds a reference: the rule alone.
    if (rule_.units().size() != k) {
        ruleOnly_ = true;
        return;
    }
    // A letter with spellings may be probed too («أ», «اا», «آيا»): the matches that write it by a
    // spelling are looked for apart, at the spellings' key bytes, which costs a pass over the text.
    // So it is taken where it makes a probe rarer by half.
    auto penalty = [&](size_t t) { return tables().spelled[letter(t)] ? 2.0 : 1.0; };
    // Probe letter t with its neighbour u beside it (u < t: the neighbour precedes it).
    auto probeWith = [&](size_t t, size_t u) { return seenFrom(letter(u), u < t) == Seen::Plainly; };
    // Marks may stand between any two letters, so the probes are two adjacent letters of the needle.
    bool paired = false;
    double best = 0;
    for (size_t t = 0; t + 1 < k; ++t) {
        const double c = cost(t) * cost(t + 1);
        // The rarer letter of the pair is probed in every block; the other only around its hits.
        const bool secondRarer = cost(t + 1) < cost(t);
        const size_t rare = secondRarer ? t + 1 : t, other = secondRarer ? t : t + 1;
        size_t probe = rare, near = other;
        if (!probeWith(rare, other) || (probeWith(other, rare) && penalty(other) < penalty(rare)))
            std::swap(probe, near);
        if (!probeWith(probe, near) || (paired && c * penalty(probe) >= best)) continue;
        a_ = probe, b_ = near;
        rarity_ = c;
        best = c * penalty(probe);
        paired = true;
    }
    if (!paired) {
        // One letter probed alone: the rarest.
        best = 4;
        for (size_t t = 0; t < k; ++t)
            if (cost(t) * penalty(t) < best) a_ = b_ = t, rarity_ = cost(t), best = cost(t) * penalty(t);
    }
    acceptedBytes(letter(a_), pa_);
    acceptedBytes(letter(b_), pb_);
    // A probe letter in about every fourth block or more: its neighbour (or a mark) right beside it
    // is tested in every block as well, so that few blocks take the branch.
    eager_ = b_ != a_ && cost(a_) * 32 > 0.25;
    // A pair of common letters, expected in more than about one step in twenty: the letter on the
    // probe letter's other side must stand right beside it as well (or a mark must). A probe letter at
    // the needle's end gives the probe to its neighbour.
    if (eager_ && rarity_ * 64 > 0.05 && k > 2) {
        if ((b_ < a_ ? a_ + 1 == k : a_ == 0) && probeWith(b_, a_)) {
            std::swap(a_, b_);
            acceptedBytes(letter(a_), pa_);
            acceptedBytes(letter(b_), pb_);
        }
        // A mask and a value that every byte the letter at t accepts meets.
        auto maskFor = [&](size_t t, Byte& mask, Byte& value) {
            Byte accepted[4];
            const int n = acceptedBytes(letter(t), accepted);
            Byte differ = 0;
            for (int i = 1; i < n; ++i)
                differ = static_cast<Byte>(differ | (accepted[i] ^ accepted[0]));
            mask = static_cast<Byte>(~differ);
            value = static_cast<Byte>(accepted[0] & mask);
        };
        const bool ahead = b_ < a_; // the neighbour precedes: the other letters follow the probe letter
        if (ahead ? a_ + 1 < k : a_ > 0) {
            const size_t other = ahead ? a_ + 1 : a_ - 1;
            third_ = seenFrom(letter(other), !ahead) == Seen::Plainly;
            if (third_) maskFor(other, thirdMask_, thirdValue_);
            // Words as common as these make many candidates even with three letters ("in the"):
            // where the needle goes on, the letter beyond the third is tested too. Only steps without
            // a reference's byte near take that test, so a letter carried before a reference may
            // stand there.
            if (third_ && (ahead ? other + 1 < k : other > 0)) {
                const size_t beyond = ahead ? other + 1 : other - 1;
                fourth_ = seenFrom(letter(beyond), !ahead) != Seen::Otherwise;
                if (fourth_) maskFor(beyond, fourthMask_, fourthValue_);
            }
        }
    }

    // The neighbour's bytes and the marks as two nibble tables: a byte is in a group when the entries
    // of its low and its high nibble share one of the group's bits. Each high nibble of each group has
    // a bit of its own (at most four neighbour bytes, and four high nibbles of marks and the bytes of
    // references, which pass for marks here: eight bits).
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
    for (int c = 0; c < 256; ++c)
        if (tables().refByte[c]) add(static_cast<Byte>(c), kMarkBits);
    for (Byte c : pb_)
        add(c, kNearBits);

    // Only where references are common enough to pay for the test (it is a filter only: the matches
    // are the same without it).
    pastReferences_ = !edges_ && !tables().spelled[letter(b_)] && freq.share[static_cast<Byte>('&')] > 1e-4;
    // A letter takes one letter of the text, a spelling as many as it writes.
    for (size_t t = 0; t < a_; ++t) {
        size_t most = 1;
        for (const Spelling& sp : kSpellings)
            if (sp.typed == letter(t)) most = std::max(most, sp.written.size());
        reach_ += most;
    }
    spelledProbe_ = tables().spelled[letter(a_)];
    if (spelledProbe_) chooseKeys();
}

void FoldedFinder::chooseKeys() {
    bool key[256] = {};
    size_t refs = 0;
    for (const Spelling& sp : kSpellings) {
        if (sp.typed != static_cast<Byte>(needle_[a_])) continue;
        const std::u32string_view w = sp.written;
        size_t at = 0;
        while (at < w.size() && !cp1256::heldAsReference(w[at]))
            ++at;
        Byte b = 0;
        if (at < w.size()) {
            key[static_cast<Byte>('&')] = true;
            if (!Tables::in(keyRefs_, w[at])) {
                if (refs == std::size(keyRefs_)) std::abort(); // more than the letter tables hold today
                keyRefs_[refs++] = w[at];
            }
            keyBack_ = std::max(keyBack_, at);
        } else if (byteOf(w.front(), b)) {
            tables().markBytesFolding(key, b);
            keyAlone_ = keyAlone_ || w.size() == 1;
        }
    }
    int n = 0;
    for (int c = 0; c < 256; ++c)
        if (key[c]) {
            if (n == 4) std::abort(); // likewise
            keys_[n++] = static_cast<Byte>(c);
        }
    for (; n < 4; ++n)
        keys_[n] = keys_[n - 1];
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
        for (uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_and_si256(mx, my))) & fresh;
             mask; mask &= mask - 1) {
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

namespace {
// verifyAround's answer when the bytes alone cannot tell.
constexpr size_t kUnsure = FoldedFinder::npos - 1;
} // namespace

// Inline and without calls, as verify.
namespace {
// The end of the marks at s[p] on, references among them, or npos where one of them is in `stop`.
inline __attribute__((always_inline)) size_t marksAhead(const unsigned char* s, size_t n, size_t p,
                                                        const char32_t (&stop)[4]) {
    const Tables& tb = tables();
    char32_t ref = 0;
    for (;;) {
        while (p < n && tb.mark[s[p]])
            ++p;
        if (p >= n || s[p] != '&') return p;
        const size_t len = cp1256::referenceAt(s, n, p, ref);
        if (!len || !tb.isMark(ref)) return p;
        if (Tables::in(stop, ref)) return FoldedFinder::npos;
        p += len;
    }
}
} // namespace

// Inline and without calls, as verify: references are read in place, marks passed over, alef wasla
// taken for an alef; the superscript alef beside an alef, and the letters that begin or end a spelling,
// leave it to the rule.
inline __attribute__((always_inline)) FoldedFinder::Span FoldedFinder::verifyAround(const Byte* s, size_t n,
                                                                                    size_t c) const {
    const Tables& tb = tables();
    const bool* mark = tb.mark;
    const size_t k = needle_.size();
    const Span unsure{c, kUnsure};
    char32_t ref = 0;
    size_t e = c + 1; // the end of the letter matched last
    for (size_t t = a_ + 1; t < k; ++t) {
        const Byte l = static_cast<Byte>(needle_[t]);
        const Tables::Held& h = tb.held[l];
        const size_t p = marksAhead(s, n, e, h.inRun);
        if (p == npos) return unsure;
        if (p >= n) return {};
        if (s[p] == '&') {
            if (const size_t len = cp1256::referenceAt(s, n, p, ref)) {
                if (Tables::in(h.alone, ref)) {
                    e = p + len;
                    continue;
                }
                return Tables::in(h.partly, ref) ? unsure : Span{};
            }
        }
        if (!accepts(t, s[p])) {
            if (!tb.spellFirst[l][s[p]]) return {};
            size_t x = p + 1;
            while (x < n && mark[s[x]])
                ++x;
            return x < n && tb.spellSecond[l][s[x]] ? unsure : Span{};
        }
        e = p + 1;
    }
    constexpr char32_t none[4] = {};
    const size_t end = marksAhead(s, n, e, none);
    size_t q = c; // the start of the letter matched last
    for (size_t t = a_; t-- > 0;) {
        const Byte l = static_cast<Byte>(needle_[t]);
        const Tables::Held& h = tb.held[l];
        const Tables::Held& after = tb.held[static_cast<Byte>(needle_[t + 1])];
        size_t x = q;
        for (;;) {
            while (x > 0 && mark[s[x - 1]])
                --x;
            if (x == 0) return {};
            if (s[x - 1] != ';') break;
            const size_t at = cp1256::referenceEndingAt(s, x, ref);
            if (at == npos || !tb.isMark(ref)) break;
            if (Tables::in(h.inRun, ref) || Tables::in(after.inRun, ref)) return unsure;
            x = at;
        }
        if (s[x - 1] == ';') {
            const size_t at = cp1256::referenceEndingAt(s, x, ref);
            if (at != npos) {
                if (!Tables::in(h.alone, ref)) return Tables::in(h.partly, ref) ? unsure : Span{};
                q = at;
                continue;
            }
        }
        q = x - 1;
        if (!accepts(t, s[q])) {
            if (!tb.spellLast[l][s[q]]) return {};
            size_t y = q;
            while (y > 0 && mark[s[y - 1]])
                --y;
            return y > 0 && tb.spellBeforeLast[l][s[y - 1]] ? unsure : Span{};
        }
    }
    // A match of the bytes references are made of may begin or end inside one.
    if (edges_) return unsure;
    return {q, end};
}

namespace {
#if defined(TAVORIN_X86)
// Byte j all ones: byte j of x is b0 or b1 (or b2 or b3: Four).
template <bool Four>
__attribute__((target("avx2"), always_inline)) inline __m256i oneOf(__m256i x, __m256i b0, __m256i b1,
                                                                    __m256i b2, __m256i b3) {
    __m256i e = _mm256_or_si256(_mm256_cmpeq_epi8(x, b0), _mm256_cmpeq_epi8(x, b1));
    if constexpr (Four)
        e = _mm256_or_si256(e, _mm256_or_si256(_mm256_cmpeq_epi8(x, b2), _mm256_cmpeq_epi8(x, b3)));
    return e;
}

// Calls hit(k) for each k from i on that holds one of four bytes (of the first two: Four false), 64
// bytes at a time, till it returns true: then n; else where fewer than 64 are left.
template <bool Four, class Hit>
__attribute__((target("avx2"))) size_t eachOfAvx2(const unsigned char (&bytes)[4], const unsigned char* s,
                                                  size_t n, size_t i, Hit& hit) {
    const __m256i b0 = set1(bytes[0]), b1 = set1(bytes[1]), b2 = set1(bytes[2]), b3 = set1(bytes[3]);
    for (; i + 64 <= n; i += 64) {
        const __m256i e0 = oneOf<Four>(load32(s + i), b0, b1, b2, b3),
                      e1 = oneOf<Four>(load32(s + i + 32), b0, b1, b2, b3);
        const __m256i any = _mm256_or_si256(e0, e1);
        if (_mm256_testz_si256(any, any)) continue;
        for (uint64_t m = static_cast<uint32_t>(_mm256_movemask_epi8(e0)) |
                          uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(e1))} << 32;
             m; m &= m - 1)
            if (hit(i + static_cast<size_t>(__builtin_ctzll(m)))) return n;
    }
    return i;
}
#endif

// Four bytes (repeats among them) that are one byte, or two.
bool oneByte(const unsigned char (&b)[4]) {
    return b[1] == b[0] && b[2] == b[0] && b[3] == b[0];
}
bool twoBytes(const unsigned char (&b)[4]) {
    return (b[2] == b[0] || b[2] == b[1]) && (b[3] == b[0] || b[3] == b[1]);
}

// The first of four bytes (repeats among them) at or after s[i], n when none.
size_t firstOf(const unsigned char (&bytes)[4], const unsigned char* s, size_t n, size_t i) {
    if (oneByte(bytes)) {
        const void* p = i < n ? std::memchr(s + i, bytes[0], n - i) : nullptr;
        return p ? static_cast<size_t>(static_cast<const unsigned char*>(p) - s) : n;
    }
#if defined(TAVORIN_X86)
    if (hasAvx2()) {
        size_t at = n;
        auto first = [&](size_t k) {
            at = k;
            return true;
        };
        i = twoBytes(bytes) ? eachOfAvx2<false>(bytes, s, n, i, first)
                            : eachOfAvx2<true>(bytes, s, n, i, first);
        if (at < n) return at;
    }
#endif
    for (; i < n; ++i)
        if (s[i] == bytes[0] || s[i] == bytes[1] || s[i] == bytes[2] || s[i] == bytes[3]) return i;
    return n;
}

// Calls hit(k) for each k in [i, n) that holds one of four bytes (repeats among them), in order, till
// it returns true.
template <class Hit>
void eachOf(const unsigned char (&bytes)[4], const unsigned char* s, size_t n, size_t i, Hit hit) {
#if defined(TAVORIN_X86)
    // One byte, rare where it is a key: memchr leaps.
    if (hasAvx2() && !oneByte(bytes))
        i = twoBytes(bytes) ? eachOfAvx2<false>(bytes, s, n, i, hit) : eachOfAvx2<true>(bytes, s, n, i, hit);
#endif
    for (i = firstOf(bytes, s, n, i); i < n; i = firstOf(bytes, s, n, i + 1))
        if (hit(i)) return;
}
} // namespace

namespace {
// The start of the letter that stands `letters` letters of the text before text[c], the marks among
// them passed over (0 where the text begins first).
size_t lettersBack(std::string_view text, size_t c, size_t letters) {
    size_t lo = c;
    for (; letters > 0 && lo > 0; --letters) {
        lo = charBefore(text, lo);
        size_t len = 0;
        while (lo > 0 && isMarkCharacter(charAt(text, lo, len)))
            lo = charBefore(text, lo);
    }
    return lo;
}
} // namespace

FoldedFinder::Span FoldedFinder::ruleAround(const Byte* s, size_t n, size_t c, Tried& tried) const {
    const std::string_view text(reinterpret_cast<const char*>(s), n);
    // A probe letter's byte that begins a reference or lies inside one is no letter of the text.
    if (cp1256::referenceAt(text, c) || cp1256::insideReference(text, c)) return {};
    // Back over as many letters of the text as the needle's letters before the probe letter can take,
    // and the marks among them: no match holding the probe letter at c starts before.
    return ruleFrom(text, lettersBack(text, c, reach_), c, tried);
}

FoldedFinder::Span FoldedFinder::ruleFrom(std::string_view text, size_t lo, size_t c, Tried& tried) const {
    size_t q = std::max(lo, tried.below), len = 0;
    for (; q <= c; q += len) {
        if (isMarkCharacter(charAt(text, q, len))) continue;
        if (const size_t e = rule_.matchAt(text, q); e != npos) return {q, e};
    }
    tried.below = std::max(tried.below, q);
    return {};
}

FoldedFinder::Span FoldedFinder::spelledProbe(const Byte* s, size_t n, size_t limit) const {
    const std::string_view text(reinterpret_cast<const char*>(s), n);
    const size_t back = reach_ + keyBack_;
    // A key with more than that many letters between it and the limit belongs to a match that
    // starts after it.
    size_t to = n;
    if (limit < n) {
        size_t len = 0;
        charAt(text, limit, len);
        to = limit + len;
        for (size_t left = back; left > 0 && to < n; to += len)
            if (!isMarkCharacter(charAt(text, to, len))) --left;
    }
    Tried tried;
    Span found;
    const bool* second = tables().spellSecond[static_cast<Byte>(needle_[a_])];
    // True ends the search: a match, or a key past the limit.
    eachOf(keys_, s, to, 0, [&](size_t k) {
        // A key '&' is one of the spellings' references or none; a key letter no byte of a reference.
        char32_t c = 0;
        if (s[k] == '&') {
            if (!cp1256::referenceAt(s, n, k, c) || !Tables::in(keyRefs_, c)) return false;
        } else if (!keyAlone_) {
            // A spelling's first letter: its second character follows behind marks.
            size_t x = k + 1;
            while (x < n && tables().mark[s[x]])
                ++x;
            if (x >= n || !second[s[x]]) return false;
        }
        // The needle's letters before the probe letter, and the spelling's characters before its key.
        const size_t lo = lettersBack(text, k, back);
        if (lo > limit) return true;
        found = ruleFrom(text, lo, std::min(k, limit), tried);
        return found.pos != npos;
    });
    return found;
}

FoldedFinder::Span FoldedFinder::markFreeScalar(const Byte* s, size_t n, size_t i, size_t to) const {
    for (; i < to; ++i) {
        if (!accepts(a_, s[i])) continue;
        const Span m = verifyAround(s, n, i);
        if (m.end != npos) return m;
    }
    return {};
}

FoldedFinder::Span FoldedFinder::markFree(const Byte* s, size_t n) const {
    Tried tried;
    Span found;
    for (size_t from = 0;;) {
        const Span m = hasAvx2() ? markFreeAvx2(s, n, from) : markFreeScalar(s, n, from, n);
        if (m.end != kUnsure) {
            found = m;
            break;
        }
        if (const Span r = ruleAround(s, n, m.pos, tried); r.pos != npos) {
            found = r;
            break;
        }
        from = m.pos + 1;
    }
    if (!spelledProbe_) return found;
    // A match of the same start found at a spelling is the rule's own.
    const Span spelled = spelledProbe(s, n, found.pos);
    return spelled.pos <= found.pos ? spelled : found;
}

#if defined(TAVORIN_X86)
namespace {

// The fast test of the eager scan takes every byte from 0xF0 up and tatweel for a mark (a few rare
// signs besides them pass it too; the full test sorts them out), and the first and the last byte of a
// reference for one as well: a reference that stands beside a letter begins with '&' after it and ends
// with ';' before it.
constexpr unsigned char kMarkFloor = 0xF0, kTatweel = 0xDC, kRefFirst = '&', kRefLast = ';';
constexpr bool marksPassTheFastTest() {
    for (unsigned char c : kArabicMarks)
        if (c < kMarkFloor && c != kTatweel) return false;
    return true;
}
static_assert(marksPassTheFastTest());

// The constants of one mark-free scan, and its tests of 32 bytes.
template <int WideA, int WideB> struct MarkFreeVectors {
    __m256i a0, a1, a2, a3, b0, b1, low, high, nearBits, markBits, thirdMask, thirdValue, fourthMask,
        fourthValue;
    // The odd marks' table, the low nibble and the mark floor, made once for the scan.
    __m256i oddTable = oddMarksTable(), nibble = set1(0x0F), belowFloor = set1(kMarkFloor - 1);

    // Byte j all ones: byte j of x is the probe letter.
    __attribute__((target("avx2"), always_inline)) __m256i probeBytes(__m256i x) const {
        __m256i e = _mm256_cmpeq_epi8(x, a0);
        if constexpr (WideA >= 2) e = _mm256_or_si256(e, _mm256_cmpeq_epi8(x, a1));
        if constexpr (WideA == 4)
            e = _mm256_or_si256(e, _mm256_or_si256(_mm256_cmpeq_epi8(x, a2), _mm256_cmpeq_epi8(x, a3)));
        return e;
    }
    // Bit j: byte j is the probe letter.
    __attribute__((target("avx2"), always_inline)) uint32_t probe(const unsigned char* p) const {
        return static_cast<uint32_t>(_mm256_movemask_epi8(probeBytes(load32(p))));
    }
    // Byte j all ones where both e is and byte j of y is the neighbour letter.
    __attribute__((target("avx2"), always_inline)) __m256i andNear(__m256i e, __m256i y) const {
        if constexpr (WideB == 4) {
            // andnot: the bytes whose groups hold no neighbour bit go.
            const __m256i none =
                _mm256_cmpeq_epi8(_mm256_and_si256(groups(y, low, high), nearBits), _mm256_setzero_si256());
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
    __attribute__((target("avx2"), always_inline)) bool plainCandidates(const unsigned char* p,
                                                                        uint64_t& cand) const {
        const __m256i y0 = load32(p + Near), y1 = load32(p + 32 + Near);
        __m256i e0 = andNear(probeBytes(load32(p)), y0), e1 = andNear(probeBytes(load32(p + 32)), y1);
        // One test for the whole step: the largest byte reaches the mark floor, or a tatweel or a
        // reference's first or last byte stands.
        __m256i top = _mm256_max_epu8(y0, y1);
        __m256i tatweel = _mm256_or_si256(oddMarks(y0), oddMarks(y1));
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
            tatweel = _mm256_or_si256(tatweel, oddMarks(outer));
        }
        const __m256i maybeMark = _mm256_or_si256(_mm256_subs_epu8(top, belowFloor), tatweel);
        if (!_mm256_testz_si256(maybeMark, maybeMark)) return false;
        // A letter carried before a reference as the fourth, in the step's last place: the reference
        // begins just past the bytes tested.
        if constexpr (Fourth && Near < 0)
            if (p[66] == kRefFirst) return false;
        cand = static_cast<uint32_t>(_mm256_movemask_epi8(e0)) |
               uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(e1))} << 32;
        return true;
    }
    // Marks below the floor: the tatweel and the two bytes that end references, looked up by their low
    // nibbles (all three differ there) in one step.
    __attribute__((target("avx2"), always_inline)) __m256i oddMarks(__m256i x) const {
        return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(oddTable, _mm256_and_si256(x, nibble)), x);
    }
    __attribute__((target("avx2"))) static __m256i oddMarksTable() {
        static_assert((kTatweel & 15) != (kRefFirst & 15) && (kTatweel & 15) != (kRefLast & 15) &&
                      (kRefFirst & 15) != (kRefLast & 15));
        // Each other entry holds a byte whose low nibble is not its place: it meets no byte.
        constexpr auto at = [](int i) {
            return static_cast<char>(i == (kTatweel & 15)    ? kTatweel
                                     : i == (kRefFirst & 15) ? kRefFirst
                                     : i == (kRefLast & 15)  ? kRefLast
                                                             : (i + 1) & 15);
        };
        return _mm256_setr_epi8(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8), at(9), at(10),
                                at(11), at(12), at(13), at(14), at(15), at(0), at(1), at(2), at(3), at(4),
                                at(5), at(6), at(7), at(8), at(9), at(10), at(11), at(12), at(13), at(14),
                                at(15));
    }
    // Bytes that may be marks (every mark is one) at a place on the Side of a letter (+1 after it, -1
    // before it), where a reference shows its first or its last byte: fewer steps than the table lookup.
    template <int Side> __attribute__((target("avx2"), always_inline)) static __m256i maybeMarks(__m256i x) {
        return _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(x, set1(kMarkFloor)), x),
                               _mm256_or_si256(_mm256_cmpeq_epi8(x, set1(kTatweel)),
                                               _mm256_cmpeq_epi8(x, set1(Side > 0 ? kRefFirst : kRefLast))));
    }
    // Bit j: byte j may be the neighbour letter or a mark (no byte that is either is left out). A
    // neighbour of one or two bytes is compared directly.
    template <int Near>
    __attribute__((target("avx2"), always_inline)) uint32_t nearOrMark(const unsigned char* p) const {
        const __m256i x = load32(p);
        if constexpr (WideB == 4) {
            return nonzero(groups(x, low, high));
        } else {
            __m256i e = _mm256_or_si256(maybeMarks<Near>(x), _mm256_cmpeq_epi8(x, b0));
            if constexpr (WideB == 2) e = _mm256_or_si256(e, _mm256_cmpeq_epi8(x, b1));
            return static_cast<uint32_t>(_mm256_movemask_epi8(e));
        }
    }
    // Bit j: byte j may be the letter on the probe letter's other side (its Side) or a mark.
    template <int Side>
    __attribute__((target("avx2"), always_inline)) uint32_t thirdOrMark(const unsigned char* p) const {
        const __m256i x = load32(p);
        return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(
            maybeMarks<Side>(x), _mm256_cmpeq_epi8(_mm256_and_si256(x, thirdMask), thirdValue))));
    }
    // Bit j: byte j (on the Side of the probe letter) may be a mark; the neighbour test that follows
    // is exact.
    template <int Side>
    __attribute__((target("avx2"), always_inline)) uint32_t mark(const unsigned char* p) const {
        return static_cast<uint32_t>(_mm256_movemask_epi8(maybeMarks<Side>(load32(p))));
    }
    // Bit j: a reference of seven bytes (as every mark's is) stands right beside the probe letter at
    // p + j, on the neighbour's side, and the byte past it is neither the neighbour nor a mark.
    template <int Near>
    __attribute__((target("avx2"), always_inline)) uint32_t pastReference(const unsigned char* p) const {
        const unsigned char* r = Near < 0 ? p - 7 : p + 1; // the reference's '&'
        const __m256i at = _mm256_and_si256(_mm256_cmpeq_epi8(load32(r), set1(kRefFirst)),
                                            _mm256_cmpeq_epi8(load32(r + 6), set1(kRefLast)));
        const __m256i past = groups(load32(Near < 0 ? p - 8 : p + 8), low, high);
        return static_cast<uint32_t>(
            _mm256_movemask_epi8(_mm256_andnot_si256(
                _mm256_cmpeq_epi8(_mm256_and_si256(past, _mm256_or_si256(nearBits, markBits)),
                                  _mm256_setzero_si256()),
                at)) ^
            _mm256_movemask_epi8(at));
    }
    // Bit j: the neighbour stands within three bytes of p + j behind marks, or marks (or the bytes of a
    // reference) fill those three bytes. Near: +1 when the neighbour follows the probe letter, -1 when
    // it precedes it.
    template <int Near>
    __attribute__((target("avx2"), always_inline)) uint32_t neighbour(const unsigned char* p) const {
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
__attribute__((target("avx2"))) FoldedFinder::Span FoldedFinder::markFreeAvx2(const Byte* s, size_t n,
                                                                              size_t from) const {
    // Probe positions before it have no three bytes behind them (or none for the third and fourth letters).
    constexpr size_t lead = Near < 0 ? 3 : Fourth ? 2 : Third ? 1 : 0;
    if (n < 128) return markFreeScalar(s, n, from, n);
    if (from < lead) {
        const Span m = markFreeScalar(s, n, from, lead);
        if (m.end != npos) return m;
        from = lead;
    }
    // The fourth letter's bytes only where they are tested: a search per text builds these anew.
    MarkFreeVectors<WideA, WideB> v{set1(pa_[0]),
                                    set1(pa_[1]),
                                    set1(pa_[2]),
                                    set1(pa_[3]),
                                    set1(pb_[0]),
                                    set1(pb_[1]),
                                    load32(nearLow_),
                                    load32(nearHigh_),
                                    set1(kNearBits & usedBits_),
                                    set1(kMarkBits & usedBits_),
                                    set1(thirdMask_),
                                    set1(thirdValue_),
                                    Fourth ? set1(fourthMask_) : _mm256_setzero_si256(),
                                    Fourth ? set1(fourthValue_) : _mm256_setzero_si256()};
    // Values the compiler cannot see through, kept (in registers or on the stack): it would otherwise
    // make these constants anew in every step.
    __asm__("" : "+x"(v.oddTable), "+x"(v.nibble), "+x"(v.belowFloor));
    // A step reads up to 67 bytes from its start (the neighbour test of its second half); the test
    // past a reference 8 before it or 72 after, where the step has them.
    const size_t lastStep = n - 67;
    if (from > lastStep) return markFreeScalar(s, n, from, n);
    uint64_t fresh = ~uint64_t{0}; // the positions of this step that no step before took
    // Eager: most texts hold few marks, and a step whose bytes beside the probe letter hold none
    // takes the plain tests. A text whose marks turn up in many steps takes the full ones from there.
    constexpr bool tryPlain = Eager && Near != 0;
    bool plain = tryPlain;
    size_t steps = 0, markSteps = 0;
    // The next step's start, or false past the last step.
    auto advance = [&](size_t& i) {
        if (i + 64 <= lastStep) {
            i += 64;
            return true;
        }
        if (i == lastStep) return false;
        fresh = ~((uint64_t{1} << (i + 64 - lastStep)) - 1);
        i = lastStep;
        return true;
    };
    for (size_t i = from;;) {
        uint64_t cand = 0;
        if constexpr (tryPlain) {
            // The plain steps in a loop of their own, that needs few of the constants, till a step may
            // hold a mark.
            while (plain) {
                ++steps;
                if (!v.template plainCandidates<Near, Third, Fourth>(s + i, cand)) {
                    if (++markSteps > 2 + steps / 8) plain = false;
                    break;
                }
                for (cand &= fresh; cand; cand &= cand - 1) {
                    const Span hit = verifyAround(s, n, i + static_cast<size_t>(__builtin_ctzll(cand)));
                    if (hit.end != npos) return hit;
                }
                if (!advance(i)) return markFreeScalar(s, n, std::max(from, lastStep + 64), n);
            }
        }
        cand = v.probe(s + i) | uint64_t{v.probe(s + i + 32)} << 32;
        if constexpr (Near != 0 && Eager)
            cand &= v.template nearOrMark<Near>(s + i + Near) |
                    uint64_t{v.template nearOrMark<Near>(s + i + 32 + Near)} << 32;
        if constexpr (Third)
            cand &= v.template thirdOrMark<-Near>(s + i - Near) |
                    uint64_t{v.template thirdOrMark<-Near>(s + i + 32 - Near)} << 32;
        cand &= fresh;
        if (cand) {
            if constexpr (Near != 0) {
                // Eager: a probe letter with its neighbour right beside it is a candidate as it stands;
                // one with a mark beside it needs the full test.
                uint64_t test = cand;
                if constexpr (Eager)
                    test &= v.template mark<Near>(s + i + Near) |
                            uint64_t{v.template mark<Near>(s + i + 32 + Near)} << 32;
                if (test) {
                    uint64_t keep = 0;
                    if (static_cast<uint32_t>(test)) keep = v.template neighbour<Near>(s + i);
                    if (test >> 32) keep |= uint64_t{v.template neighbour<Near>(s + i + 32)} << 32;
                    // A mark's reference fills those three bytes, and the byte past it tells more
                    // (unless that reference may be the neighbour itself, or the needle's own letters
                    // are bytes of references).
                    if (pastReferences_ && (Near > 0 ? i + 72 <= n : i >= 8)) {
                        if (static_cast<uint32_t>(keep))
                            keep &= ~uint64_t{v.template pastReference<Near>(s + i)};
                        if (keep >> 32) keep &= ~(uint64_t{v.template pastReference<Near>(s + i + 32)} << 32);
                    }
                    cand &= ~test | keep;
                }
            }
            for (; cand; cand &= cand - 1) {
                const Span hit = verifyAround(s, n, i + static_cast<size_t>(__builtin_ctzll(cand)));
                if (hit.end != npos) return hit;
            }
        }
        if (!advance(i)) break;
    }
    return markFreeScalar(s, n, std::max(from, lastStep + 64), n);
}

template <int WideA, int WideB, int Near>
FoldedFinder::Span FoldedFinder::markFreeEager(const Byte* s, size_t n, size_t from) const {
    if (!third_) return markFreeAvx2<WideA, WideB, Near, true, false, false>(s, n, from);
    return fourth_ ? markFreeAvx2<WideA, WideB, Near, true, true, true>(s, n, from)
                   : markFreeAvx2<WideA, WideB, Near, true, true, false>(s, n, from);
}

template <int WideA>
FoldedFinder::Span FoldedFinder::markFreeWide(const Byte* s, size_t n, size_t from) const {
    if (b_ == a_) return markFreeAvx2<WideA, 1, 0, false, false, false>(s, n, from);
    if (!eager_)
        return b_ < a_ ? markFreeAvx2<WideA, 1, -1, false, false, false>(s, n, from)
                       : markFreeAvx2<WideA, 1, 1, false, false, false>(s, n, from);
    switch (probeWidth(pb_)) {
    case 1:
        return b_ < a_ ? markFreeEager<WideA, 1, -1>(s, n, from) : markFreeEager<WideA, 1, 1>(s, n, from);
    case 2:
        return b_ < a_ ? markFreeEager<WideA, 2, -1>(s, n, from) : markFreeEager<WideA, 2, 1>(s, n, from);
    default:
        return b_ < a_ ? markFreeEager<WideA, 4, -1>(s, n, from) : markFreeEager<WideA, 4, 1>(s, n, from);
    }
}

FoldedFinder::Span FoldedFinder::markFreeAvx2(const Byte* s, size_t n, size_t from) const {
    switch (probeWidth(pa_)) {
    case 1:
        return markFreeWide<1>(s, n, from);
    case 2:
        return markFreeWide<2>(s, n, from);
    default:
        return markFreeWide<4>(s, n, from);
    }
}
#else
FoldedFinder::Span FoldedFinder::markFreeAvx2(const Byte* s, size_t n, size_t from) const {
    return markFreeScalar(s, n, from, n);
}
#endif

FoldedFinder::Span FoldedFinder::shapedExact(const Byte* s, size_t n) const {
    const std::string_view text(reinterpret_cast<const char*>(s), n);
    for (size_t c = firstOf(pa_, s, n, 0); c < n; c = firstOf(pa_, s, n, c + 1)) {
        size_t p = c, left = before_;
        for (; left > 0 && p > 0; --left)
            p = charBefore(text, p);
        if (left > 0) continue;
        if (const size_t e = rule_.matchAt(text, p); e != npos) return {p, e};
    }
    return {};
}

FoldedFinder::Span FoldedFinder::exactAt(const Byte* s, size_t n, size_t pos) const {
    const std::string_view text(reinterpret_cast<const char*>(s), n);
    const size_t end = pos + needle_.size();
    if (edges_ && (cp1256::insideReference(text, pos) || cp1256::insideReference(text, end))) return {};
    return {pos, skipMarks(text, end)};
}

FoldedFinder::Span FoldedFinder::match(std::string_view text, size_t from) const {
    const size_t k = needle_.size();
    if (k == 0 || from > text.size()) return {};
    if (cp1256::insideReference(text, from))
        while (from < text.size() && text[from - 1] != ';')
            ++from;
    if (ruleOnly_) return rule_.match(text, from);
    // A reference of the needle may stand for a mark the text holds as its byte.
    if (!shaped_ && text.size() - from < k) return {};
    const auto* s = reinterpret_cast<const Byte*>(text.data()) + from;
    const size_t n = text.size() - from;
    Span m;
    if (comparison_ == Comparison::MarkFree) {
        m = markFree(s, n);
    } else if (shaped_) {
        m = shapedExact(s, n);
    } else {
        // A match beginning or ending inside a reference is none: the search goes on after it.
        for (size_t at = 0; m.pos == npos;) {
            if (n - at < k) return {};
            const size_t pos = hasAvx2() ? findAvx2(s + at, n - at) : findScalar(s + at, n - at, 0);
            if (pos == npos) return {};
            m = exactAt(s, n, at + pos);
            at += pos + 1;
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

std::vector<Chunk> chunksOf(size_t records, size_t perChunk, size_t from = 0) {
    std::vector<Chunk> out;
    for (size_t b = from; b < records; b += perChunk)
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
        : src_(src), file_(src.table().memoFile()),
          block_(std::max<uint32_t>(1, src.table().memoBlockSize())),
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
            const uint64_t next =
                blockMask_ ? (end + blockMask_) & ~blockMask_ : (end + block_ - 1) / block_ * block_;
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
    uint64_t blockMask_;       // block_ - 1 when block_ is a power of two (rounding up without a division)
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

ScanSummary scanSequential(const ScanSource& src, const Matcher& m, Delivery& out, size_t from = 0) {
    TextReader reader(src);
    std::string why;
    for (size_t i = from; i < src.size(); ++i) {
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

ScanSummary scanFrom(const ScanSource& src, const Matcher& m, Delivery& out, const ScanOptions& options,
                     size_t from) {
    const std::vector<Chunk> chunks = chunksOf(src.size(), std::max<size_t>(1, options.chunkRecords), from);
    unsigned threads = options.threads ? options.threads : usableProcessorCount();
    threads = std::min<unsigned>(threads, static_cast<unsigned>(chunks.size()));
    if (threads <= 1) return scanSequential(src, m, out, from);
    return scanParallel(src, m, chunks, out, threads);
}

// The index's decisions delivered in order: its found chapters as they are, the others it names read
// and matched as the scan does. A damaged index hands the rest of the chapters to the scan.
ScanSummary scanIndexed(const ScanSource& src, const Matcher& m, Delivery& out, IndexRun& run,
                        const ScanOptions& options) {
    TextReader reader(src);
    std::vector<Decision> window;
    std::string why;
    size_t step = 0;
    try {
        while (run.next(window)) {
            for (const Decision& d : window) {
                if ((++step & 15) == 0 && !out.idle()) return out.summary;
                if (!d.verify) {
                    if (!out.result(src.recno(d.chapter))) return out.summary;
                    continue;
                }
                switch (examine(src, reader, m, d.chapter, why)) {
                case Outcome::Miss:
                    break;
                case Outcome::Hit:
                    if (!out.result(src.recno(d.chapter))) return out.summary;
                    break;
                case Outcome::Unreadable:
                    out.skip(src.recno(d.chapter), why);
                    break;
                }
            }
            if (!out.idle()) return out.summary;
        }
    } catch (const IndexDamaged& e) {
        std::cerr << "tavorin: full-text index damaged (" << e.what() << "): the search scans on\n";
        return scanFrom(src, m, out, options, e.from());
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
    if (options.index) {
        // The words' byte frequencies stand in for the texts': sampling these would read them (and
        // the release after the sample would cost the pages of the last search).
        const Matcher m(query, options.index->frequency());
        if (std::unique_ptr<IndexRun> run = options.index->start(query))
            return scanIndexed(src, m, out, *run, options);
        return scanFrom(src, m, out, options, 0);
    }
    // A memo file that cannot be read where it is sampled gives the flat table; its records tell.
    ByteFrequency freq;
    const std::string_view memoFile = chapters.table().memoFile();
    readMapped([&] { freq = ByteFrequency::sample(memoFile); });
    // The sample mapped a large page at each of its places; they go before the scan starts.
    releaseMappedPages(memoFile);
    const Matcher m(query, freq);
    return scanFrom(src, m, out, options, 0);
}

} // namespace tavorin::fulltext
