// Fuzz target of the full-text search and its result page: a term and a chapter text from the input.
// The finder finds what the matching rule written plainly finds (MatchRule: references as the
// characters they stand for, marks passed over, the Uthmani spellings), in both comparisons and with
// probes chosen from the default or from the text's own byte frequencies; the comparison that passes
// over vowel marks finds every text the exact one finds, no later; the condition, the anchor, the
// marking and the line breaks run whole. Input: an option byte (its value modulo 3 is the mode, and
// the option group's value when the result opens), the term, a zero byte, then the text.

#include "reader/helpers/text.h"
#include "reader/library/fulltext.h"
#include "reader/library/result_page.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace tavorin;

namespace {

// The finder's match against the rule's, from a place the input chooses.
void agree(std::string_view term, std::string_view text, fulltext::Comparison how,
           const fulltext::ByteFrequency& freq, size_t from) {
    const fulltext::Span got = fulltext::FoldedFinder{std::string(term), how, freq}.match(text, from);
    const fulltext::Span want = fulltext::MatchRule(sp2(term), how).match(text, from);
    if (got.pos != want.pos || got.end != want.end) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t zero = in.find('\0');
    if (zero == std::string_view::npos) return 0;
    const std::string_view term = in.substr(0, zero), text = in.substr(zero + 1);
    const int mode = data[0] % 3, option = (data[0] / 3) % 3;
    const size_t from = text.empty() ? 0 : (static_cast<size_t>(data[0]) * 131) % (text.size() + 1);

    // Probes chosen from the text's own byte frequencies (as a library's memo file gives them) take
    // other filters of the vector scan than the default ones: the match found is the rule's either way.
    const fulltext::ByteFrequency flat, tuned = fulltext::ByteFrequency::sample(text);
    for (const fulltext::ByteFrequency* freq : {&flat, &tuned}) {
        agree(term, text, fulltext::Comparison::Exact, *freq, 0);
        agree(term, text, fulltext::comparisonFor(term), *freq, from);
    }
    if (fulltext::comparisonFor(term) == fulltext::Comparison::MarkFree) {
        const size_t exact =
            fulltext::FoldedFinder{std::string(term), fulltext::Comparison::Exact}.find(text);
        const fulltext::Span bare = fulltext::FoldedFinder{std::string(term)}.match(text);
        if (exact != fulltext::FoldedFinder::npos &&
            (bare.pos > exact || bare.end > text.size() || bare.end <= bare.pos))
            std::abort();
    }

    const fulltext::Query q = fulltext::makeQuery(term, mode);
    volatile bool hit = fulltext::Matcher(q).matches(text);
    (void)hit;
    volatile size_t n = resultpage::markText(text, q, option).size() + resultpage::breakLines(text).size() +
                        resultpage::anchorPosition(text, q.positioning);
    (void)n;
    return 0;
}
