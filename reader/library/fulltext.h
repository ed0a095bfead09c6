#pragma once
// Full-text search over the chapter texts: the term and its mode, the condition a chapter text must
// meet, and the scan of the chapter table in physical record order.
//
// Chapter texts are compared as the page shows them: as characters, a reference (cp1256.h) being the
// one character it stands for, and a text character and a term character equal when they are equal
// after sp2's byte mapping (ک = ك, ى = ي). Arabic texts are vowelled and readers type words bare: a
// term without vowel marks passes over the text's marks, takes a bare alef for any alef form and
// letters for the Uthmani spellings of the text helpers' tables; a term that holds a mark is compared
// exactly. MatchRule is that rule written plainly; FoldedFinder finds what it finds, faster. Every
// position found is a byte position in the stored text.
#include "reader/library/catalogue.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin::fulltext {

class SearchIndex;

// A byte of kArabicMarks (the text helpers' table).
bool isArabicMark(unsigned char c);
// A character that is a mark: a byte of kArabicMarks (as its Unicode character) or one of
// kReferenceMarks.
bool isMarkCharacter(char32_t c);

// How a term meets the text. Exact: character for character after sp2's mapping, a shape of a mark
// being that mark (kMarkShapes: the Uthmani sukun is a sukun). MarkFree: as if the
// text held no marks (the marks after any letter of the term are passed over), a bare alef matching
// its forms too, and each letter matching its spellings (kSpellings).
enum class Comparison { Exact, MarkFree };
// The comparison a term asks for: MarkFree unless it holds a mark (a byte or a reference).
Comparison comparisonFor(std::string_view term);

// The match of a folded text position range: its first character and one past its end. The end takes
// in the marks that follow the last character, so that a highlight never cuts a mark off its letter.
struct Span {
    static constexpr size_t npos = static_cast<size_t>(-1);
    size_t pos = npos, end = npos;
};

// The matching rule written plainly, one character after the other, trying every way a letter may be
// written: slow, and the measure of every faster search (FoldedFinder, and any index built later). A
// MarkFree match begins at a letter; an Exact one at any character.
class MatchRule {
public:
    MatchRule(std::string_view needle, Comparison comparison);
    // The first match that starts at or after from (a position inside a reference counts as its end).
    Span match(std::string_view text, size_t from = 0) const;
    // The end of the match that starts at text[p] (a character's first byte), npos when none does.
    size_t matchAt(std::string_view text, size_t p) const;
    bool empty() const { return units_.empty(); }
    // The term's characters, folded: each a Unicode character.
    const std::u32string& units() const { return units_; }

private:
    size_t freeAt(std::string_view text, size_t p, size_t t) const;
    size_t letterEnd(std::string_view text, size_t p, char32_t letter) const;
    size_t spellingEnd(std::string_view text, size_t p, std::u32string_view written) const;

    std::u32string units_;
    Comparison comparison_;
};

// The typed term trimmed, folded by sp2, with runs of blanks collapsed to one.
std::string normaliseTerm(std::string_view typed);
// The words of a normalised term, split at single blanks (WORD_HTML).
std::vector<std::string> splitWords(std::string_view term);
// The option group's value as a mode: 1 and 2 stand, every other value is the opening state 0.
int searchMode(int optionValue);

struct Query {
    std::string term;               // normalised; empty means there is nothing to search
    std::vector<std::string> words; // WORD_HTML
    int mode = 0;
    Comparison comparison = Comparison::Exact; // decided by the whole term
    std::string positioning;                   // where the result page puts its anchor
    std::string highlight;                     // the phrase highlighted in mode 2 (the first word otherwise)
    // The texts a chapter must all contain: each " word " (mode 0), each word (1), the term (2).
    std::vector<std::string> needles() const;
};
Query makeQuery(std::string_view typed, int optionValue);

// Byte frequencies of the texts to be searched; rare bytes make the fastest probes.
struct ByteFrequency {
    double share[256];
    ByteFrequency(); // a flat table
    // Sampled from a few places of the text (a memo file): costs well under a millisecond.
    static ByteFrequency sample(std::string_view text);
};

// One needle (normalised term bytes) searched in text folded by sp2's mapping, without copying.
// Exact: two probe bytes (the rarest of the needle) are compared 32 bytes at a time; a match must not
// begin or end inside a reference. MarkFree: the rarer letter of the rarest pair of adjacent needle
// letters is probed 32 bytes at a time; around its hits the other letter must stand within three bytes
// behind marks (or more marks, a reference's bytes among them, follow). The probe letter is best one
// without spellings of its own, so that a match holds its byte; a probe letter with spellings (all the
// needle's have some, or they make far rarer probes) has the matches that write it by one looked for
// apart, at the bytes its spellings are seen by. Candidates are verified byte by byte; one with a reference
// or a spelling in reach is verified by the MatchRule instead, from every place a match holding it could
// start.
class FoldedFinder {
public:
    using Span = fulltext::Span;
    static constexpr size_t npos = Span::npos;
    // The comparison the needle itself asks for.
    explicit FoldedFinder(std::string needle, const ByteFrequency& freq = ByteFrequency());
    FoldedFinder(std::string needle, Comparison comparison, const ByteFrequency& freq = ByteFrequency());

    // Position of the first match at or after from; npos when none (or the needle is empty).
    size_t find(std::string_view text, size_t from = 0) const { return match(text, from).pos; }
    // The first match that starts at or after from (a position inside a reference counts as its end)
    // and lies in text[from..]: the MatchRule's.
    Span match(std::string_view text, size_t from = 0) const;
    const std::string& needle() const { return needle_; }
    Comparison comparison() const { return comparison_; }
    // Expected share of text positions that pass both probes: lower is faster and rarer.
    double rarity() const { return rarity_; }

private:
    using Byte = unsigned char;
    // Starts the MatchRule has tried (all below the position) while one text is searched.
    struct Tried {
        size_t below = 0;
    };
    void chooseExactProbes(const ByteFrequency& freq);
    void chooseMarkFreeProbes(const ByteFrequency& freq);
    void chooseKeys();
    size_t findScalar(const Byte* s, size_t n, size_t i) const;
    size_t findAvx2(const Byte* s, size_t n) const;
    Span exactAt(const Byte* s, size_t n, size_t pos) const;
    // Exact, a needle holding a mark that has other shapes: the first match, at the probe letter.
    Span shapedExact(const Byte* s, size_t n) const;
    bool verify(const Byte* s) const;
    // MarkFree: the match whose probe letter stands at c, a Span of npos for none, or c and kUnsure
    // when a reference or a spelling may be part of it. Without calls: the vector loops that use it
    // keep their vectors in registers.
    Span verifyAround(const Byte* s, size_t n, size_t c) const;
    // MarkFree: the first match the MatchRule finds from the starts before c that a match holding the
    // probe letter at c could have, and that were not tried yet.
    Span ruleAround(const Byte* s, size_t n, size_t c, Tried& tried) const;
    // The first match the MatchRule finds from the starts in [lo, c] not tried yet.
    Span ruleFrom(std::string_view text, size_t lo, size_t c, Tried& tried) const;
    // MarkFree: the first match, the vector or the scalar scan and the rule where they cannot tell.
    Span markFree(const Byte* s, size_t n) const;
    // MarkFree, a probe letter with spellings: the first match that starts at or before limit and
    // writes the probe letter by a spelling, the rule deciding at each of the spellings' key bytes.
    Span spelledProbe(const Byte* s, size_t n, size_t limit) const;
    // MarkFree, from here on: the first match whose probe letter stands at or after from (and in
    // [from, to)), or where the bytes cannot tell.
    Span markFreeScalar(const Byte* s, size_t n, size_t from, size_t to) const;
    template <int WideA, int WideB, int Near, bool Eager, bool Third, bool Fourth>
    Span markFreeAvx2(const Byte* s, size_t n, size_t from) const;
    template <int WideA, int WideB, int Near> Span markFreeEager(const Byte* s, size_t n, size_t from) const;
    template <int WideA> Span markFreeWide(const Byte* s, size_t n, size_t from) const;
    Span markFreeAvx2(const Byte* s, size_t n, size_t from) const;
    bool accepts(size_t t, Byte c) const;

    std::string needle_;
    Comparison comparison_ = Comparison::Exact;
    MatchRule rule_;
    // MarkFree: no letter can be probed (each has spellings, or the needle holds a reference): the
    // MatchRule searches alone.
    bool ruleOnly_ = false;
    // The needle holds bytes a reference is made of ('&', '#', digits, ';'): a match found byte by byte
    // must not begin or end inside a reference.
    bool edges_ = false;
    // Exact: the needle holds a mark that kMarkShapes write in other shapes; the probe letter a_ has
    // before_ characters of the needle before it.
    bool shaped_ = false;
    size_t before_ = 0;
    // MarkFree: the neighbour test may look past a reference beside the probe letter (the neighbour
    // is written as no reference, and no letter of the needle is a byte of one).
    bool pastReferences_ = false;
    // MarkFree: how many letters of the text the needle's letters before the probe letter take at
    // most (a spelling takes several).
    size_t reach_ = 0;
    // MarkFree: every letter of the needle has spellings, and the probe letter's are looked for by
    // their key bytes (the first byte of the first reference a spelling holds, else of its first
    // character; padded as pa_), the characters of those references, and how many characters of a
    // spelling stand before its key at most.
    bool spelledProbe_ = false;
    Byte keys_[4] = {};
    char32_t keyRefs_[4] = {};
    size_t keyBack_ = 0;
    bool keyAlone_ = false; // a spelling keyed by its first letter is that letter alone
    // Probe positions in the needle. Exact: a_ <= b_. MarkFree: a_ the probe letter, b_ its neighbour
    // (a_ - 1 or a_ + 1; a_ itself for a needle of one letter).
    size_t a_ = 0, b_ = 0;
    Byte pa_[4] = {}, pb_[4] = {}; // bytes accepted at each probe (padded by repeating the first)
    // MarkFree: the neighbour's bytes and the marks (with the bytes of references) as nibble tables
    // for the vector scan.
    static constexpr Byte kNearBits = 0x0F, kMarkBits = 0xF0;
    Byte nearLow_[32] = {}, nearHigh_[32] = {}, usedBits_ = 0;
    bool eager_ = false;
    // MarkFree, eager: the letter on the probe letter's other side is tested too (third_), by a mask
    // and a value that every byte it accepts meets.
    bool third_ = false;
    Byte thirdMask_ = 0, thirdValue_ = 0;
    // MarkFree, with the third letter: the one beyond it, tested likewise where no mark stands near.
    bool fourth_ = false;
    Byte fourthMask_ = 0, fourthValue_ = 0;
    double rarity_ = 1;
};

// First occurrence of the normalised needle in text folded by sp2's mapping, from a position, with the
// comparison the needle asks for.
size_t findFolded(std::string_view text, std::string_view needle, size_t from = 0);

// The mode's condition, compiled once for a scan.
class Matcher {
public:
    explicit Matcher(const Query& query, const ByteFrequency& freq = ByteFrequency());
    bool matches(std::string_view text) const;

private:
    std::vector<FoldedFinder> finders_; // rarest first, so most texts fail on the first
};

// Progress of the scan at a result: integer part of recno / recordCount * 100, at most 100.
int progressPercent(uint32_t recno, uint32_t recordCount);
// The progress window's line at a result: the count and " :تعداد جواب ".
std::string progressText(int count);
// The message after a scan that passed over chapters it could not read: how many, and the first of
// them by record number and title (cp1256, two lines).
std::string unreadInScanText(int count, uint32_t firstRecno, std::string_view firstTitle);

struct Hit {
    uint32_t recno = 0;
    std::string title; // chapter title, surrounding blanks removed
    int count = 0;     // results so far, this one included
    int percent = 0;
    std::string text; // progressText(count)
};

struct ScanHooks {
    // Each chapter found, in physical record order.
    std::function<void(const Hit&)> found;
    // Each chapter whose text cannot be read (a damaged memo block, or a memo file that shrank or whose
    // disc went away), in its place in the order, with why: the scan passes over it and goes on.
    std::function<void(uint32_t recno, const std::string& why)> skipped;
    // The cancel flag: tested after every result and polled while the scan finds nothing, so that a
    // key press reaches it (the window processes its events here). True ends the scan.
    std::function<bool()> cancelled;
    std::chrono::milliseconds pollInterval{20};
};

struct ScanOptions {
    // Threads scanning ahead of the delivery in chunks; results, progress and cancellation are those
    // of the one-thread scan. 0 takes as many as the process may use CPUs (its affinity mask).
    unsigned threads = 1;
    // Records in one piece of work of a thread.
    size_t chunkRecords = 1024;
    // The index of the chapter table (fulltext_index.h), when it has one that fits: the chapters it
    // decides are not read, and the results are the same.
    const SearchIndex* index = nullptr;
};

struct ScanSummary {
    int count = 0;
    bool cancelled = false;
    int skipped = 0; // chapters whose text could not be read
};

// Scans the live chapter records in physical order for texts meeting the query's condition, through
// the index where one is given. The chapter table stands at its end position (record count + 1)
// afterwards. A query with an empty term finds nothing.
ScanSummary scan(ChapterTable& chapters, const Query& query, const ScanHooks& hooks,
                 ScanOptions options = {});

} // namespace tavorin::fulltext
