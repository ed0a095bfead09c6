#include "tools/discbuilder/synthetic_library.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/dbf.h"
#include "reader/helpers/text.h"
#include "reader/library/catalogue_schema.h"
#include "tools/discbuilder/sample_catalogue.h"
#include "tools/discbuilder/sample_text.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <unordered_map>

namespace tavorin::disc {
namespace {

namespace fs = std::filesystem;

// Letters that make words; vowel marks and Quranic signs inside a word are skipped, anything else
// ends the word. A zero-width non-joiner stays inside a word.
bool isWordLetter(char32_t c) {
    // U+0640, the lengthening stroke, falls in the gap between the first two ranges and therefore
    // ends a word.
    return (c >= 0x0621 && c <= 0x063A) || (c >= 0x0641 && c <= 0x064A) || c == 0x067E || c == 0x0686 ||
           c == 0x0698 || c == 0x06A9 || c == 0x06AF || c == 0x06CC || c == 0x06C0;
}
bool isInWordMark(char32_t c) {
    return (c >= 0x064B && c <= 0x065F) || c == 0x0670 || (c >= 0x06D6 && c <= 0x06ED);
}

// Folds the Persian letters and alef maksura onto the Arabic yeh and kaf, so that spellings
// differing only in these letters count as one word. It is applied to Persian text only; Arabic
// words keep their alef maksura until title() replaces it.
char32_t persianForm(char32_t c) {
    switch (c) {
    case 0x06CC: // Persian yeh
    case 0x0649: // alef maksura
        return 0x064A;
    case 0x06A9: // keheh
        return 0x0643;
    default:
        return c;
    }
}

// A vowel mark the search knows (the code page holds it): kept inside a vowelled word.
bool isKeptMark(char32_t c) {
    const std::string b = cp1256::fromUnicode(std::u32string(1, c));
    // The mark must become exactly one byte before that byte is looked up among the marks.
    return b.size() == 1 && isInWordMark(c) && kArabicMarks.find(b[0]) != std::string_view::npos;
}

// Words of a text, in cp1256; vowelled: with the marks the code page holds.
template <typename Fn> void forEachWord(std::string_view utf8, bool persian, Fn&& fn, bool vowelled = false) {
    std::u32string word;
    // Hands over the word collected so far, if there is one. A non-joiner left at its end is
    // dropped first, or the same word with and without it would be counted as two.
    auto end = [&] {
        while (!word.empty() && word.back() == 0x200C)
            word.pop_back();
        if (!word.empty()) fn(cp1256::fromUnicode(word));
        word.clear();
    };
    size_t i = 0;
    while (i < utf8.size()) {
        const char32_t c = nextCodePoint(utf8, i);
        if (isWordLetter(c)) {
            word += persian ? persianForm(c) : c;
        } else if (c == 0x200C && !word.empty()) {
            // Only inside a word: a non-joiner before the first letter reaches the last branch,
            // where end() finds nothing to report.
            word += c;
        } else if (vowelled && !word.empty() && isKeptMark(c)) {
            word += c;
        } else if (!isInWordMark(c)) {
            // Marks that are not kept match none of the branches, so the letters around them stay
            // one word.
            end();
        }
    }
    // The text may end in the middle of a word.
    end();
}

// A vowelled word (cp1256) as the Uthmani script writes it, the way the sample's Uthmani Quran holds
// it: its characters the code page lacks as references, about as many as that text has (about one a
// word). The article's alef is alef wasla; a consonant that closes a syllable (after a vowel, without
// a mark of its own and before no long vowel, as the plain spelling leaves it) takes the Uthmani sukun; in
// about every third word a fatha's alef is a superscript alef, in every twelfth a pause sign follows.
std::string uthmaniForm(const std::string& word) {
    using Byte = unsigned char;
    constexpr Byte alef = kAlef, lam = 0xE1, fatha = 0xF3, sukun = 0xFA;
    // FNV-1a: the same choices on every machine.
    uint64_t hash = 0xCBF29CE484222325ull;
    for (char c : word)
        hash = (hash ^ static_cast<Byte>(c)) * 0x100000001B3ull;
    // The article stands at the start, or after a one-letter prefix (wa, li, bi, fa) and its marks.
    size_t articleAt = 0;
    if (!word.empty() && std::string_view("\xE6\xE1\xC8\xDD").find(word[0]) != std::string_view::npos) {
        articleAt = 1;
        while (articleAt < word.size() && kArabicMarks.find(word[articleAt]) != std::string_view::npos)
            ++articleAt;
    }
    std::string out;
    out.reserve(word.size() + 16);
    bool superscript = hash % 3 == 0;
    for (size_t i = 0; i < word.size(); ++i) {
        const auto c = static_cast<Byte>(word[i]);
        const auto next = i + 1 < word.size() ? static_cast<Byte>(word[i + 1]) : 0;
        if (c == alef && next == lam && (i == 0 || i == articleAt)) {
            cp1256::appendReference(out, 0x0671);
        } else if (c == sukun) {
            cp1256::appendReference(out, 0x06E1);
        } else if (i > 0 && kArabicMarks.find(word[i - 1]) != std::string_view::npos &&
                   word[i - 1] != '\xF8' &&
                   std::string_view("\xC7\xE6\xED\xEC\xC1").find(word[i]) == std::string_view::npos &&
                   (next == 0 || (kArabicMarks.find(static_cast<char>(next)) == std::string_view::npos &&
                                  std::string_view("\xC7\xE6\xED\xEC\xC1").find(static_cast<char>(next)) ==
                                      std::string_view::npos))) {
            out += static_cast<char>(c);
            cp1256::appendReference(out, 0x06E1);
        } else if (c == alef && superscript && i > 0 && static_cast<Byte>(word[i - 1]) == fatha && next) {
            cp1256::appendReference(out, kSuperscriptAlef);
            superscript = false;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (hash / 3 % 12 == 0) cp1256::appendReference(out, 0x06DA);
    return out;
}

// Sorts both lists together, heaviest first, by ordering indexes. Equal weights fall back to byte
// order of the words, so the result does not depend on the order in which they were found. WordSet
// relies on this when it takes the first words as the common ones.
void sortByWeight(std::vector<std::string>& words, std::vector<double>& weights) {
    std::vector<size_t> idx(words.size());
    std::iota(idx.begin(), idx.end(), 0);
    std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
        return weights[a] != weights[b] ? weights[a] > weights[b] : words[a] < words[b];
    });
    std::vector<std::string> w;
    std::vector<double> g;
    for (size_t k : idx) {
        w.push_back(std::move(words[k]));
        g.push_back(weights[k]);
    }
    words = std::move(w);
    weights = std::move(g);
}

void countWords(const std::vector<std::string>& texts, bool persian, std::vector<std::string>& words,
                std::vector<double>& weights, std::unordered_map<std::string, size_t>& at,
                bool vowelled = false) {
    for (const auto& t : texts)
        forEachWord(
            t, persian,
            [&](std::string w) {
                // The map holds each word's position in both lists. words.size() is the slot the
                // word is about to get, so it must be taken before the push; w is copied here
                // because it is moved into the list afterwards.
                auto [it, fresh] = at.emplace(w, words.size());
                if (fresh) {
                    words.push_back(std::move(w));
                    weights.push_back(0);
                }
                weights[it->second] += 1;
            },
            vowelled);
}

// A small fast generator (xoshiro256**), seeded through splitmix64: the same seed gives the same
// library on every machine.
class Rng {
public:
    // The four values mixed are distinct and the mixing is one-to-one, so at most one word of the
    // state is zero. The generator would stay at zero for ever if all four were; a seed of 0 is
    // therefore fine.
    explicit Rng(uint64_t seed) {
        for (auto& s : s_) {
            seed += 0x9E3779B97F4A7C15ull;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            s = z ^ (z >> 31);
        }
    }
    uint64_t next() {
        const uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }
    // Uniform in [0, n).
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(((next() >> 32) * n) >> 32); }
    // Uniform in (0, 1].
    double unit() { return (static_cast<double>(next() >> 11) + 1.0) * 0x1.0p-53; }

private:
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t s_[4];
};

// Walker's alias table: one draw and one comparison per word.
class AliasTable {
public:
    // Each slot keeps its own word for a part of the draws and gives the rest to one alias.
    // Weights 3 and 1 scale to 1.5 and 0.5: slot 1 keeps half and passes half to word 0, slot 0
    // keeps all, so word 0 gets 3/4. The weights must have a positive sum.
    explicit AliasTable(const std::vector<double>& weights) {
        const size_t n = weights.size();
        // Slots that are never paired, including those left over through rounding, keep the full
        // threshold and themselves as alias, so they return their own word.
        threshold_.assign(n, 0xFFFFFFFFu);
        alias_.resize(n);
        std::iota(alias_.begin(), alias_.end(), 0u);
        const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
        std::vector<double> p(n);
        std::vector<uint32_t> small, large;
        for (size_t i = 0; i < n; ++i) {
            p[i] = weights[i] * static_cast<double>(n) / total;
            (p[i] < 1.0 ? small : large).push_back(static_cast<uint32_t>(i));
        }
        while (!small.empty() && !large.empty()) {
            const uint32_t s = small.back(), l = large.back();
            small.pop_back();
            threshold_[s] = static_cast<uint32_t>(p[s] * 4294967295.0);
            alias_[s] = l;
            // The large entry pays for what the small slot lacked. Once it falls below 1 it needs
            // an alias of its own and changes lists.
            p[l] -= 1.0 - p[s];
            if (p[l] < 1.0) {
                large.pop_back();
                small.push_back(l);
            }
        }
    }
    // The upper half of the number picks the slot and the lower half is compared with its
    // threshold, so one call of next() serves both. The table must hold at least one word.
    uint32_t draw(Rng& r) const {
        const uint64_t x = r.next();
        const auto i = static_cast<uint32_t>(((x >> 32) * threshold_.size()) >> 32);
        return static_cast<uint32_t>(x) <= threshold_[i] ? i : alias_[i];
    }

private:
    std::vector<uint32_t> threshold_;
    std::vector<uint32_t> alias_;
};

// A language's words packed into one buffer, each followed by a blank, for quick copying. A word may
// be written otherwise than it counts (with references): the text holds the written form, and its
// length is reckoned with the word, so that the library is the same one but for those forms.
struct WordSet {
    std::string bytes;
    std::vector<uint32_t> start;
    std::vector<uint8_t> length;
    std::vector<std::string> written; // empty: each word as it is
    AliasTable alias;
    size_t common = 0; // how many of the first words are common enough for titles

    WordSet(const std::vector<std::string>& words, const std::vector<double>& weights) : alias(weights) {
        for (const auto& w : words) {
            start.push_back(static_cast<uint32_t>(bytes.size()));
            length.push_back(static_cast<uint8_t>(std::min<size_t>(w.size(), 255)));
            bytes.append(w, 0, 255);
        }
        common = std::min<size_t>(words.size(), 400);
    }
    std::string_view word(uint32_t i) const { return std::string_view(bytes).substr(start[i], length[i]); }
    std::string_view form(uint32_t i) const {
        return written.empty() ? word(i) : std::string_view(written[i]);
    }
};

struct Marker {
    const char* utf8;
    uint32_t count; // chapters holding it (fewer when the library is smaller)
};
// Letter pairs no Persian or Arabic word holds, so that each marker's count is exact.
constexpr Marker kMarkers[] = {
    {"ژخژخ", 1}, {"ظثظث", 10}, {"غضغض", 100}, {"ثژثژ", 1000}, {"ضغضغ ژظژظ", 10},
};

// Chapter text of about `target` bytes: sentences of words with commas and stops, lines ending in CR.
void fillText(std::string& out, size_t target, const WordSet& w, bool persian, Rng& r) {
    out.clear();
    uint32_t sentence = 6 + r.below(14), line = 30 + r.below(90);
    size_t longer = 0; // what the written forms add
    while (out.size() - longer < target) {
        const uint32_t i = w.alias.draw(r);
        const std::string_view form = w.form(i);
        out.append(form);
        longer += form.size() - w.word(i).size();
        if (--sentence == 0) {
            out += persian && r.below(10) == 0 ? '\xBF' : '.'; // Arabic question mark or full stop
            sentence = 6 + r.below(14);
        } else if (r.below(100) < 7) {
            out += '\xA1'; // Arabic comma
        }
        if (--line == 0) {
            out += '\r';
            line = 30 + r.below(90);
        } else {
            out += ' ';
        }
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\r'))
        out.pop_back();
}

// Puts the marker after a blank near the middle of the text: it then has a blank on both sides.
void plant(std::string& text, const std::string& marker) {
    // For "ab cd ef" the search starts at 4 and finds the blank at 5, giving "ab cd", the marker,
    // then "ef". If the second half has no blank, the last one in the text is used.
    size_t at = text.find(' ', text.size() / 2);
    if (at == std::string::npos) at = text.rfind(' ');
    if (at == std::string::npos) {
        text = marker + " " + text; // a one-word text: the marker leads, followed by a blank
        return;
    }
    text.insert(at + 1, marker + " ");
}

std::string title(const WordSet& w, Rng& r, const std::string& head, size_t width, int words) {
    std::string t = head;
    for (int k = 0; k < words; ++k) {
        // Every common word is equally likely here; the weights count only in running text.
        const std::string_view word = w.word(r.below(static_cast<uint32_t>(std::max<size_t>(w.common, 1))));
        // The width is in bytes. A word that would pass it ends the title instead of being cut;
        // the head is taken as it is.
        if (t.size() + 1 + word.size() > width) break;
        t += ' ';
        t += word;
    }
    // Titles hold the letter forms the search matches (an Arabic word's alef maksura becomes yeh).
    std::replace(t.begin(), t.end(), '\xEC', '\xED');
    return t;
}

// Chapters per book: one very big book, a few big ones, the rest spread Zipf-like, at least one each.
std::vector<int> chaptersPerBook(int books, int chapters, Rng& r) {
    std::vector<int> n(books, 1);
    int left = chapters - books;
    if (books > 1 && left > 0) {
        // With 100 books and 5000 chapters, 4900 are left after one each and the big book gets
        // min(2450, 2500) = 2450 more.
        const int big = std::min(left / 2, std::max(2500, chapters / 80));
        n[books / 3] += big;
        left -= big;
        for (int k = 0; k < 5 && left > 0 && books > 6; ++k) {
            const int more = std::min(left, 300 + static_cast<int>(r.below(600)));
            // For more than six books the offsets 1 + k * (books / 7) are distinct and stay below
            // the number of books, so no book is chosen twice and the very big one is not chosen
            // at all.
            n[(books / 3 + 1 + k * (books / 7)) % books] += more;
            left -= more;
        }
    }
    // The rest follows a Pareto spread (many books of a few chapters, some of thousands), kept below
    // the very big book so that it stays the biggest; what a capped book cannot take goes to the others.
    const int bigIdx = books / 3;
    const int cap = std::max(1, n[bigIdx] - 1);
    std::vector<double> w(books);
    for (int i = 0; i < books; ++i)
        w[i] = i == bigIdx ? 0.0 : 1.0 / r.unit() - 1.0;
    int rest = std::max(left, 0);
    // Each round divides the same amount among the books still below the cap. Shares are rounded
    // down and cut at the cap, and what is not taken stays in rest for the next round.
    for (int round = 0; round < 6 && rest > 0; ++round) {
        double total = 0;
        for (int i = 0; i < books; ++i)
            if (n[i] < cap) total += w[i];
        if (total <= 0) break;
        const int amount = rest;
        for (int i = 0; i < books; ++i) {
            if (n[i] >= cap || w[i] <= 0) continue;
            const int more = std::min(static_cast<int>(amount * (w[i] / total)), cap - n[i]);
            n[i] += more;
            rest -= more;
        }
    }
    // Hands out the last chapters one at a time, so that the sum is exactly the number asked for.
    // The very big book accepts them even past the cap, which guarantees that the loop ends.
    for (int i = 0; rest > 0; i = (i + 1) % books) {
        if (i == bigIdx || n[i] < cap) {
            ++n[i];
            --rest;
        }
    }
    if (books == 1) n[0] = chapters;
    return n;
}

// Chapter lengths: a heavy (Pareto) tail of very long chapters over many short ones, scaled so that
// they add up to about `bytes`.
std::vector<size_t> chapterLengths(int chapters, uint64_t bytes, Rng& r) {
    constexpr size_t kShortest = 64;
    std::vector<double> x(chapters);
    for (auto& v : x)
        v = std::min(2000.0, std::pow(r.unit(), -1.0 / 1.3));
    const double total = std::accumulate(x.begin(), x.end(), 0.0);
    // With fewer bytes than 64 a chapter the subtraction would wrap round, so the room is 0 and
    // every chapter gets the shortest length.
    const double room =
        bytes > kShortest * chapters ? static_cast<double>(bytes - kShortest * chapters) : 0.0;
    std::vector<size_t> len(chapters);
    for (int i = 0; i < chapters; ++i)
        len[i] = kShortest + static_cast<size_t>(room * x[i] / total);
    return len;
}

} // namespace

// Words counted in the texts carry their counts as weights. Dictionary words that the Persian
// texts lack are added as a tail of rare words, which together weigh tailShare times the whole
// Persian count.
Vocabulary vocabularyFrom(const std::vector<std::string>& persianTexts,
                          const std::vector<std::string>& arabicTexts, const std::string& dictionary,
                          double tailShare) {
    Vocabulary v;
    std::unordered_map<std::string, size_t> persianAt, arabicAt, vowelledAt;
    countWords(persianTexts, true, v.persianWords, v.persianWeights, persianAt);
    countWords(arabicTexts, false, v.arabicWords, v.arabicWeights, arabicAt);
    // Counts the Arabic texts again with their marks, in a map of its own: the same letters
    // vowelled in two ways are two words here and one in the bare list.
    countWords(arabicTexts, false, v.arabicVowelledWords, v.arabicVowelledWeights, vowelledAt, true);
    sortByWeight(v.persianWords, v.persianWeights);
    sortByWeight(v.arabicWords, v.arabicWeights);
    sortByWeight(v.arabicVowelledWords, v.arabicVowelledWeights);

    std::vector<std::string> tail;
    size_t a = 0;
    while (a < dictionary.size()) {
        size_t b = dictionary.find('\n', a);
        if (b == std::string::npos) b = dictionary.size();
        std::string_view line = std::string_view(dictionary).substr(a, b - a);
        // A dictionary line may carry affix flags after a slash. The word count on the first line
        // of such a file has no letters and yields no word.
        line = line.substr(0, line.find('/'));
        forEachWord(line, true, [&](std::string w) {
            // Refuses words known from the texts and repeats within the dictionary. The stored 0
            // is not used as a position, since counting is over.
            if (persianAt.emplace(w, 0).second) tail.push_back(std::move(w));
        });
        a = b + 1;
    }
    const double corpus = std::accumulate(v.persianWeights.begin(), v.persianWeights.end(), 0.0);
    // With a count of 1000, a share of 0.1 and 500 tail words, each weighs 0.2. The minimum of 1
    // keeps the weights above zero when the texts gave no words.
    const double each =
        tail.empty() ? 0 : std::max(corpus, 1.0) * tailShare / static_cast<double>(tail.size());
    // Appended after the sort, so the words from the texts stay in front, where titles take
    // theirs.
    for (auto& w : tail) {
        v.persianWords.push_back(std::move(w));
        v.persianWeights.push_back(each);
    }
    return v;
}

Vocabulary defaultVocabulary() {
    // Debian packages installed by scripts/install-deps: texlive-lang-arabic and myspell-fa.
    const fs::path quran = "/usr/share/texlive/texmf-dist/tex/latex/quran";
    const fs::path lshort = "/usr/share/doc/texlive-doc/latex/lshort-persian";
    const fs::path dictionary = "/usr/share/hunspell/fa_IR.dic";
    auto read = [](const fs::path& p, const char* package) {
        std::error_code ec;
        // The form with an error code makes an unreadable path count as missing, so the user gets
        // the package name instead of a file system exception.
        if (!fs::is_regular_file(p, ec))
            throw BuildError("", "vocabulary",
                             "missing " + p.string() + " (package " + package +
                                 ", installed by scripts/install-deps)");
        return readSourceFile(p);
    };
    std::vector<std::string> persian = {read(quran / "qurantext-fa.translation.def", "texlive-lang-arabic")};
    for (const char* f : {"things.tex.gz", "typeset.tex.gz", "math.tex.gz", "spec.tex.gz", "graphic.tex.gz",
                          "custom.tex.gz", "lssym.tex.gz", "overview.tex.gz", "transpreface.tex"})
        persian.push_back(read(lshort / f, "texlive-lang-arabic"));
    const std::vector<std::string> arabic = {read(quran / "qurantext-simple.def", "texlive-lang-arabic")};
    return vocabularyFrom(persian, arabic, read(dictionary, "myspell-fa"));
}

// Gives record numbers from 1, at the middle of count equal slices: 100 chapters and 10 markers
// give 6, 16 and so on to 96. As count is cut to the number of chapters, no record repeats, and a
// count of 0 gives an empty list. The products are 64-bit so that they cannot overflow.
std::vector<uint32_t> markerRecords(uint32_t chapters, uint32_t count) {
    std::vector<uint32_t> out;
    count = std::min(count, chapters);
    for (uint32_t k = 0; k < count; ++k)
        out.push_back(1 + static_cast<uint32_t>((2ull * k + 1) * chapters / (2ull * count)));
    return out;
}

SyntheticSummary writeSyntheticLibrary(const Vocabulary& vocabulary, int books, int chapters, uint64_t bytes,
                                       const fs::path& out, uint64_t seed, bool vowelArabic,
                                       bool references) {
    if (books < 1 || chapters < books)
        throw BuildError("", "synthetic",
                         "a synthetic library needs at least one book and one chapter a book");
    if (vocabulary.persianWords.empty() || vocabulary.arabicWords.empty())
        throw BuildError("", "synthetic", "the vocabulary needs Persian and Arabic words");
    if (vowelArabic && vocabulary.arabicVowelledWords.empty())
        throw BuildError("", "synthetic", "a vowelled library needs vowelled Arabic words");
    if (references && !vowelArabic)
        throw BuildError("", "synthetic", "references are added to a vowelled library only");

    // Words that hold a marker would make its count inexact.
    std::vector<std::string> markerWords;
    for (const auto& m : kMarkers) {
        const std::string w = cp1256::fromUtf8(m.utf8);
        for (size_t a = 0, b; a <= w.size(); a = b + 1) {
            b = std::min(w.find(' ', a), w.size());
            markerWords.push_back(w.substr(a, b - a));
        }
    }
    auto filtered = [&](const std::vector<std::string>& words, const std::vector<double>& weights) {
        std::pair<std::vector<std::string>, std::vector<double>> f;
        for (size_t k = 0; k < words.size(); ++k) {
            const bool clash = std::any_of(markerWords.begin(), markerWords.end(), [&](const std::string& m) {
                return words[k].find(m) != std::string::npos;
            });
            if (!clash && !words[k].empty()) {
                f.first.push_back(words[k]);
                f.second.push_back(weights[k]);
            }
        }
        return f;
    };
    const auto [pw, pg] = filtered(vocabulary.persianWords, vocabulary.persianWeights);
    const auto [aw, ag] = filtered(vocabulary.arabicWords, vocabulary.arabicWeights);
    const WordSet persian(pw, pg), arabic(aw, ag);
    // The Arabic books' running text: their words as the vocabulary vowels them, or bare.
    std::optional<WordSet> vowelled;
    if (vowelArabic) {
        const auto [vw, vg] = filtered(vocabulary.arabicVowelledWords, vocabulary.arabicVowelledWeights);
        vowelled.emplace(vw, vg);
        if (references)
            for (const std::string& w : vw)
                vowelled->written.push_back(uthmaniForm(w));
    }
    const WordSet& arabicText = vowelled ? *vowelled : arabic;

    Rng rng(seed);
    const std::vector<int> perBook = chaptersPerBook(books, chapters, rng);
    const std::vector<size_t> lengths = chapterLengths(chapters, bytes, rng);

    SyntheticSummary summary;
    summary.books = books;
    summary.chapters = chapters;
    // Which markers each chapter receives, in marker order.
    std::vector<std::vector<uint16_t>> planted(chapters);
    for (size_t m = 0; m < std::size(kMarkers); ++m) {
        PlantedMarker pm{kMarkers[m].utf8, cp1256::fromUtf8(kMarkers[m].utf8),
                         markerRecords(static_cast<uint32_t>(chapters), kMarkers[m].count)};
        for (uint32_t rec : pm.records)
            planted[rec - 1].push_back(static_cast<uint16_t>(m));
        summary.markers.push_back(std::move(pm));
    }

    const fs::path data = out / "data";
    fs::create_directories(data);
    std::vector<int> lan(books);
    {
        dbf::Writer main(data / "LibMain.dbf", schema::libMainFields());
        int persianBooks = 0, arabicBooks = 0;
        const std::string bookWord = cp1256::fromUtf8("كتاب"), writerWord = cp1256::fromUtf8("نويسنده"),
                          publisherWord = cp1256::fromUtf8("انتشارات");
        for (int b = 0; b < books; ++b) {
            // The biggest book is Persian; about four books in ten are Arabic.
            lan[b] = b == books / 3 ? 1 : rng.below(10) < 4 ? 2 : 1;
            const WordSet& w = lan[b] == 1 ? persian : arabic;
            const std::string code = "S" + std::to_string(100000 + b).substr(1);
            const std::string name =
                title(w, rng, bookWord + " " + std::to_string(b + 1), schema::kDiscWidths.bookName, 3);
            const std::string writer =
                rng.below(4) == 0 ? "" : title(persian, rng, writerWord, schema::kDiscWidths.writer, 2);
            const std::string publisher =
                rng.below(3) == 0 ? "" : title(persian, rng, publisherWord, schema::kDiscWidths.publisher, 1);
            const int idp = lan[b] == 1 ? ++persianBooks : 0, ida = lan[b] == 2 ? ++arabicBooks : 0;
            main.append({code, name, writer, publisher, std::to_string(lan[b]), std::to_string(b + 1),
                         std::to_string(idp), std::to_string(ida)});
            if (perBook[b] > summary.biggestBookChapters) {
                summary.biggestBookChapters = perBook[b];
                summary.biggestBook = code;
            }
        }
        main.finish();
    }
    {
        dbf::Writer list(data / "LibList.dbf", schema::libListFields());
        std::vector<std::string> row(4);
        const std::string chapterWord = cp1256::fromUtf8("فصل"), noteWord = cp1256::fromUtf8("پانوشت");
        uint32_t rec = 0;
        for (int b = 0; b < books; ++b) {
            const WordSet& w = lan[b] == 1 ? persian : arabic;
            const WordSet& text = lan[b] == 1 ? persian : arabicText;
            row[0] = "S" + std::to_string(100000 + b).substr(1);
            for (int c = 0; c < perBook[b]; ++c, ++rec) {
                row[1] = title(w, rng, chapterWord + " " + std::to_string(c + 1),
                               schema::kDiscWidths.chapterName, 1 + rng.below(4));
                fillText(row[2], lengths[rec], text, lan[b] == 1, rng);
                for (uint16_t m : planted[rec])
                    plant(row[2], summary.markers[m].word);
                row[3].clear();
                if (rng.below(5) == 0) fillText(row[3], 40 + rng.below(400), text, lan[b] == 1, rng);
                summary.textBytes += row[2].size();
                summary.longestChapter =
                    std::max(summary.longestChapter, static_cast<uint32_t>(row[2].size()));
                list.append(row);
            }
        }
        list.finish();
    }
    return summary;
}

SyntheticSummary writeSyntheticLibrary(int books, int chapters, uint64_t bytes, const fs::path& out,
                                       uint64_t seed, bool vowelArabic, bool references) {
    return writeSyntheticLibrary(defaultVocabulary(), books, chapters, bytes, out, seed, vowelArabic,
                                 references);
}

} // namespace tavorin::disc
