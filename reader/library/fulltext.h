#pragma once
// Full-text search over the chapter texts: the term and its mode, the condition a chapter text must
// meet, and the scan of the chapter table in physical record order.
//
// Chapter texts are compared as the page shows them: a text byte and a term byte are equal when they
// are equal after sp2's byte mapping (ک = ك, ى = ي). The mapping keeps lengths, so every position
// found is a position in the stored text.

#include "reader/library/catalogue.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavorin::fulltext {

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
    std::string positioning; // where the result page puts its anchor
    std::string highlight;   // the phrase highlighted in mode 2 (the first word otherwise)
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
// Two probe bytes (the rarest of the needle) are compared 32 bytes at a time; their candidates are
// verified byte by byte.
class FoldedFinder {
public:
    static constexpr size_t npos = static_cast<size_t>(-1);
    explicit FoldedFinder(std::string needle, const ByteFrequency& freq = ByteFrequency());

    // Position of the first occurrence at or after from; npos when none (or the needle is empty).
    size_t find(std::string_view text, size_t from = 0) const;
    const std::string& needle() const { return needle_; }
    // Expected share of text positions that pass both probes: lower is faster and rarer.
    double rarity() const { return rarity_; }

private:
    size_t findScalar(const unsigned char* s, size_t n, size_t i) const;
    size_t findAvx2(const unsigned char* s, size_t n) const;
    bool verify(const unsigned char* s) const;
    std::string needle_;
    size_t a_ = 0, b_ = 0;            // probe positions, a_ <= b_
    unsigned char a1_, a2_, b1_, b2_; // bytes accepted at each probe (the second is the folded-away form)
    double rarity_ = 1;
};

// First occurrence of the normalised needle in text folded by sp2's mapping, from a position.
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
    // of the one-thread scan. 0 takes the machine's cores.
    unsigned threads = 1;
    // Records in one piece of work of a thread.
    size_t chunkRecords = 256;
};

struct ScanSummary {
    int count = 0;
    bool cancelled = false;
    int skipped = 0; // chapters whose text could not be read
};

// Scans the live chapter records in physical order for texts meeting the query's condition. The
// chapter table stands at its end position (record count + 1) afterwards. A query with an empty term
// finds nothing.
ScanSummary scan(ChapterTable& chapters, const Query& query, const ScanHooks& hooks,
                 ScanOptions options = {});

} // namespace tavorin::fulltext
