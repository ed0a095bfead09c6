// Fuzz target of the full-text search and its result page: a term and a chapter text from the input.
// The exact folded search agrees with a plain one over sp2's mapping, and the comparison that passes
// over vowel marks finds every text the exact one finds, no later; the condition, the anchor, the
// marking and the line breaks run whole; probes chosen from the text's own byte frequencies find the
// same match as the default ones. Input: an option byte (its value modulo 3 is the mode, and the
// option group's value when the result opens), the term, a zero byte, then the text.

#include "reader/helpers/text.h"
#include "reader/library/fulltext.h"
#include "reader/library/result_page.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace tavorin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t zero = in.find('\0');
    if (zero == std::string_view::npos) return 0;
    const std::string_view term = in.substr(0, zero), text = in.substr(zero + 1);
    const int mode = data[0] % 3, option = (data[0] / 3) % 3;

    const fulltext::FoldedFinder finder{std::string(term), fulltext::Comparison::Exact};
    const std::string folded = sp2(text), needle = sp2(term);
    const size_t want = needle.empty() ? std::string::npos : folded.find(needle);
    const size_t got = finder.find(text);
    if ((want == std::string::npos) != (got == fulltext::FoldedFinder::npos) ||
        (got != fulltext::FoldedFinder::npos && got != want))
        std::abort();
    if (fulltext::comparisonFor(term) == fulltext::Comparison::MarkFree) {
        const fulltext::FoldedFinder::Span bare = fulltext::FoldedFinder{std::string(term)}.match(text);
        if (got != fulltext::FoldedFinder::npos &&
            (bare.pos > got || bare.end > text.size() || bare.end <= bare.pos))
            std::abort();
    }

    // Probes chosen from the text's own byte frequencies (as a library's memo file gives them) take
    // other filters of the vector scan: the match found is the same.
    const fulltext::ByteFrequency freq = fulltext::ByteFrequency::sample(text);
    const fulltext::FoldedFinder::Span flat = fulltext::FoldedFinder{std::string(term)}.match(text);
    const fulltext::FoldedFinder::Span tuned = fulltext::FoldedFinder{std::string(term), freq}.match(text);
    if (flat.pos != tuned.pos || flat.end != tuned.end) std::abort();

    const fulltext::Query q = fulltext::makeQuery(term, mode);
    volatile bool hit = fulltext::Matcher(q).matches(text);
    (void)hit;
    volatile size_t n = resultpage::markText(text, q, option).size() + resultpage::breakLines(text).size() +
                        resultpage::anchorPosition(text, q.positioning);
    (void)n;
    return 0;
}
