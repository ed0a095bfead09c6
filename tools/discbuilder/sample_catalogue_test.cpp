/*
 * Checks the disc builder's text, LaTeX and catalogue steps from small strings up to a whole
 * build. The small tests call one helper each and compare exact bytes. The manifest tests write a
 * throwaway manifest and source into a scratch folder, load them, build, and read the resulting
 * tables back. The last test builds the real sample library twice and compares it with its Quran
 * source verse by verse; it is skipped when a source file is absent. Expected code page text is
 * written in UTF-8 here and converted before comparing.
 */
#include "tools/discbuilder/sample_catalogue.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/dbf.h"
#include "reader/helpers/text.h"
#include "reader/library/test_support.h"
#include "tools/discbuilder/sample_json.h"
#include "tools/discbuilder/sample_latex.h"
#include "tools/discbuilder/sample_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <tuple>

namespace fs = std::filesystem;
using namespace tavorin;
using namespace tavorin::disc;

namespace {

// Without the environment variable the current folder is taken, so the real-library test then
// finds its manifest only when started from the source root.
fs::path sourceDir() {
    const char* s = std::getenv("TAVORIN_SOURCE_DIR");
    return s ? fs::path(s) : fs::current_path();
}

using test::ScratchDir;

// Parent folders are made first because an ofstream does not create them. The stream is a
// temporary, so it is flushed and closed when the statement ends and a following read sees the
// whole text.
void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string bytes(const char* utf8) {
    return cp1256::fromUtf8(utf8);
}

// A manifest with one quran-json book read from npm/quran.json below the fixture folder.
std::string fixtureManifest(const std::string& title, const std::string& mappings, int lan = 2) {
    return R"({"mappings": {"marks": [{"from": "\u0627\u0653", "to": "\u0622"}],
                      "fold": [{"from": "\u06cc", "to": "\u064a"}, {"from": "\u0649", "to": "\u064a"},
                               {"from": "\u06a9", "to": "\u0643"}]},
 "nameMappings": ["fold"],
 "books": [{"code": "T1", "title": ")" +
           title + R"(", "writer": "", "publisher": "", "lan": )" + std::to_string(lan) +
           R"(, "source": {"package": "npm:fixture", "format": "quran-json",
           "files": ["quran.json"], "chapterPrefix": "سورة ",
           "basmalah": "بِسۡمِ", "basmalahExcept": [1]}, "mappings": )" +
           mappings + R"(, "credit": "منبع آزمایشی"}]})";
}

// Two chapters, because the manifest exempts chapter 1 from the basmalah line and chapter 2 has to
// get it. The first also carries markup characters, signs the code page lacks and an alef maksura,
// which later tests rely on.
const char* kFixtureQuran =
    R"([{"name": "الفاتحة", "verses": [{"text": "ٱلۡحَمۡدُ لِلَّهِ ۖ رَبِّ"}, {"text": "جَآءَ عَلَى <b> & بِ"}]},)"
    R"( {"name": "الإخلاص", "verses": [{"text": "قُلۡ"}]}])";

// The source goes into node_modules beside the sample folder, which is where the files of an
// "npm:" package are looked up for this manifest.
Manifest fixture(const ScratchDir& dir, const std::string& title, const std::string& mappings, int lan = 2) {
    writeFile(dir.path() / "sample" / "manifest.json", fixtureManifest(title, mappings, lan));
    writeFile(dir.path() / "node_modules" / "quran.json", kFixtureQuran);
    return loadManifest(dir.path() / "sample" / "manifest.json");
}

} // namespace

// The plain alef rule goes in first, yet it must not fire on the alef with maddah; just the lone
// alef at the end becomes X.
TEST(SampleText, MapperTakesTheLongestMatch) {
    TextMapper m;
    m.add("ا", "X");
    m.add("آ", "آ");
    EXPECT_EQ(m.apply("آب ا"), "آب X");
    EXPECT_EQ(m.apply(""), "");
}

TEST(SampleText, EncodingKeepsEveryCharacterAndRejectsWhatNoReferenceHolds) {
    const Encoded ok = encodeCp1256("سال ۱۳۸۵ نامۀ");
    ASSERT_TRUE(ok.ok());
    // Persian digits become ASCII digits, and U+06C0 becomes three bytes: heh, the zero width
    // non-joiner 0x9D and yeh 0xED.
    EXPECT_EQ(ok.bytes, bytes("سال ") + "1385" + bytes(" نامه") + "\x9D\xED");
    // What the code page lacks goes in as references, the superscript alef and alef wasla as well.
    const Encoded kept = encodeCp1256("ذَٰلِكَ ٱلۡ ۚ\u2009x");
    ASSERT_TRUE(kept.ok());
    // References are decimal: alef wasla is U+0671, and 0x671 is 1649. The thin space U+2009
    // becomes 8201 in the same way.
    EXPECT_EQ(kept.bytes,
              bytes("ذَ") + "&#1648;" + bytes("لِكَ ") + "&#1649;" + bytes("ل") + "&#1761; &#1754;&#8201;x");
    // Reading the references back must give the input again, which is what makes storing them
    // lossless.
    EXPECT_EQ(cp1256::textToUtf8(kept.bytes), "ذَٰلِكَ ٱلۡ ۚ\u2009x");

    // Each row holds the input, the first character refused and its byte offset. "ab " fills bytes
    // 0 to 2, so the fault behind it is at 3. The broken literal is split in two because \xFF
    // would otherwise take the following c as another hex digit.
    const std::tuple<std::string, char32_t, size_t> bad[] = {
        {"ab \u0085", U'\u0085', 3}, // a control character the code page lacks
        {"ab \xFF"
         "c",
         U'\uFFFD', 3},           // broken UTF-8
        {"\uFDD0", U'\uFDD0', 0}, // a noncharacter
    };
    for (const auto& [text, c, at] : bad) {
        const Encoded e = encodeCp1256(text);
        EXPECT_FALSE(e.ok()) << codePointName(c);
        EXPECT_EQ(e.bad, c);
        EXPECT_EQ(e.badOffset, at);
    }
    EXPECT_EQ(codePointName(U'\u0671'), "U+0671");
}

TEST(SampleText, HtmlEscapingAndLineTidying) {
    EXPECT_EQ(escapeHtml("a<b>&c"), "a&lt;b&gt;&amp;c");
    // The empty line at the start goes, the four line breaks in a row shrink to one empty line,
    // and the blanks and empty lines at the end vanish.
    EXPECT_EQ(tidyLines("\n  a   b \t\n\n\n\nc  \n\n"), "a b\n\nc");
    // An empty line is stored too: two breaks in a row give CR, blank, CR, blank.
    EXPECT_EQ(toCrLines("a\nb\n\nc"), "a\r b\r \r c");
}

TEST(SampleLatex, InlineRules) {
    // Output is HTML-ready, so a literal '<' comes out as an entity even from \verb and from
    // mathematics. Commands such as \index, \label and \vspace disappear along with their
    // argument, while \emph loses its markup and keeps its words.
    const struct {
        const char* tex;
        const char* text;
    } cases[] = {
        {"a % comment\n   b", "a b"},
        {"\\lr{\\LaTeX} and \\TeX{} x", "LaTeX and TeX x"},
        {"one~two---three--four ``q''", "one two—three–four \"q\""},
        {"\\verb|\\x<y|", "\\x&lt;y"},
        {"5 \\% \\& \\_ a<b", "5 % &amp; _ a&lt;b"},
        {"\\emph{x}\\index{hidden}\\label{l}\\vspace{2ex}y", "xy"},
        {"\\ci{section} \\cite{book}", "\\section [book]"},
        {"\\emp{q}", "«q»"},
        {"line\\\\next", "line next"},                 // inline text joins lines
        {"$\\pi<1$ and $$x^2$$", "\\pi&lt;1 and x^2"}, // mathematics as written
        {"\\X{\\alpha}&\\BB{\\left}{(}", "\\alpha \\left ("},
    };
    for (const auto& c : cases)
        EXPECT_EQ(latexToText(c.tex), c.text) << c.tex;
}

TEST(SampleLatex, SectionsFootnotesAndEnvironments) {
    // The words ahead of \chapter must be dropped, and those between \chapter and the first
    // \section form a section of their own. \subsection opens no new section, and "Empty" holds
    // nothing but a comment, so three sections remain.
    const char* tex = R"(\documentclass{book} title page text
\chapter{Intro}
Chapter words.\footnote{First \emph{note}.}
\section{One}
Para one
goes on.

Para two\Footnote{Second}.
\subsection{Sub}
\begin{itemize}
\item alpha
\item[B] beta
\end{itemize}
\begin{verbatim}
  \raw{<x>}
\end{verbatim}
\begin{comment}
hidden
\end{comment}
\section*{Empty}
% nothing
\section{Two}
Last.
)";
    const auto s = latexToSections(tex);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].title, "Intro");
    // The note's mark is set off by a blank, although the source has none before \footnote.
    EXPECT_EQ(s[0].text, "Chapter words. (1)");
    EXPECT_EQ(s[0].footnotes, std::vector<std::string>{"First note."});
    EXPECT_EQ(s[1].title, "One");
    // A single line break joins, an empty line parts paragraphs, and an item's own label replaces
    // the bullet. The two leading blanks of the verbatim line become &nbsp;, since plain blanks
    // would be collapsed.
    EXPECT_EQ(
        s[1].text,
        "Para one goes on.\n\nPara two (1).\n<b>Sub</b>\n\n• alpha\nB: beta\n\n&nbsp;&nbsp;\\raw{&lt;x&gt;}");
    // Numbering starts again in each section, so this note is (1) in its text as well.
    EXPECT_EQ(s[1].footnotes, std::vector<std::string>{"Second"});
    EXPECT_EQ(s[2].title, "Two");
    EXPECT_EQ(s[2].text, "Last.");
}

TEST(SampleManifest, FixtureBookIsMappedEscapedAndWritten) {
    ScratchDir dir;
    const Manifest m = fixture(dir, "کتاب یک", R"(["marks"])");
    const fs::path data = dir.path() / "out" / "data";
    // The data folder does not exist yet; the builder has to create it.
    const auto books = buildSampleCatalogue(m, data);
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0].code, "T1");
    // The book lists only "marks", so the folded kaf and yeh in the title come from the manifest's
    // nameMappings.
    EXPECT_EQ(books[0].title, bytes("كتاب يك"));
    EXPECT_EQ(books[0].idall, 1);
    // A book of language 2 takes the next Arabic number and has 0 as its Persian one.
    EXPECT_EQ(books[0].idarabic, 1);
    EXPECT_EQ(books[0].idpersian, 0);
    EXPECT_EQ(books[0].chapters, 2);

    auto main = dbf::Table::open(data / "LibMain.dbf");
    ASSERT_EQ(main.recordCount(), 1u);
    // Raw fields keep their padding: the code is filled with blanks to its width of 10. Records
    // are counted from 1.
    EXPECT_EQ(main.raw(1, main.fieldIndex("codebook")), "T1        ");
    EXPECT_EQ(main.number(1, main.fieldIndex("lan")), 2);
    auto list = dbf::Table::open(data / "LibList.dbf");
    ASSERT_EQ(list.recordCount(), 2u);
    // Every character of the source, the ones the code page lacks as references; alef with maddah
    // written as two characters is the code page's alef madda; Arabic keeps alef maksura.
    EXPECT_EQ(list.memo(1, list.fieldIndex("dsc")),
              test::cp("ٱلۡحَمۡدُ لِلَّهِ ۖ رَبِّ (1)\r جَآءَ عَلَى &lt;b&gt; &amp; بِ (2)"));
    // The credit stands with the book's first chapter, in the footnote field; the second chapter
    // has no note and its field is empty.
    EXPECT_EQ(list.memo(1, list.fieldIndex("subdsc")), bytes("منبع آزمايشي"));
    EXPECT_EQ(list.memo(2, list.fieldIndex("subdsc")), "");
    EXPECT_EQ(list.memo(2, list.fieldIndex("dsc")), test::cp("بِسۡمِ\r قُلۡ (1)")); // the basmalah line
    // The manifest's prefix and the chapter name take 12 bytes in the code page, and the rest of
    // the field is padding.
    EXPECT_EQ(std::string(list.raw(2, list.fieldIndex("name"))).substr(0, 12), bytes("سورة الإخلاص"));
}

TEST(SampleManifest, BadInputNamesTheBookAndFieldAndWritesNothing) {
    struct Case {
        std::string title;
        std::string mappings;
        int lan;
        std::string field;
    };
    // Each case names the field the error must report. The long title has 60 + 7 + 40 = 107
    // characters against a field width of 100. The last case declares the fixture text Persian,
    // and its first chapter holds an alef maksura that "marks" does not map.
    const Case cases[] = {
        {"کتاب\u0085", "[]", 2, "name"}, // a control character the code page lacks
        {std::string(60, 'x') + "کتاب یک" + std::string(40, 'y'), R"(["marks"])", 2, "name"}, // too long
        {"کتاب", R"(["marks"])", 1, "dsc (chapter 1)"}, // Persian text with alef maksura
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        const Manifest m = fixture(dir, c.title, c.mappings, c.lan);
        const fs::path data = dir.path() / "out" / "data";
        try {
            buildSampleCatalogue(m, data);
            ADD_FAILURE() << "no error for " << c.field;
        } catch (const BuildError& e) {
            // The error has to lead a manifest editor to the book and field, so both are checked
            // besides the message.
            EXPECT_EQ(e.book(), "T1");
            EXPECT_EQ(e.field(), c.field);
            EXPECT_NE(std::string(e.what()).find("T1"), std::string::npos);
        }
        // No folder at all may be left behind, which holds only if the checks come before the
        // first write.
        EXPECT_FALSE(fs::exists(data)) << c.field;
    }

    ScratchDir dir;
    Manifest m = fixture(dir, "کتاب", R"(["marks"])");
    // The source is removed after loading, so the failure has to come from the build, under the
    // field "source".
    fs::remove(dir.path() / "node_modules" / "quran.json");
    try {
        buildSampleCatalogue(m, dir.path() / "data");
        ADD_FAILURE() << "no error for a missing source";
    } catch (const BuildError& e) {
        EXPECT_EQ(e.field(), "source");
        EXPECT_NE(std::string(e.what()).find("quran.json"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(dir.path() / "data"));
}

TEST(SampleManifest, MalformedManifestsAreRefused) {
    // Among the faults are an empty book list, a 13-character code where 10 fit, a language other
    // than 1 or 2, a mapping table that is not defined, a repeated code and JSON that breaks off.
    const char* bad[] = {
        R"({"books": []})",
        R"({"books": [{"code": "TOO-LONG-CODE", "title": "x", "lan": 1, "credit": "c", "source": {"package": "p", "format": "latex-book"}}]})",
        R"({"books": [{"code": "A", "title": "x", "lan": 3, "credit": "c", "source": {"package": "p", "format": "latex-book"}}]})",
        R"({"books": [{"code": "A", "title": "x", "lan": 1, "credit": "c", "mappings": ["none"], "source": {"package": "p", "format": "latex-book"}}]})",
        R"({"books": [{"code": "A", "title": "x", "lan": 1, "credit": "c", "source": {"package": "p", "format": "f"}},
                      {"code": "A", "title": "y", "lan": 1, "credit": "c", "source": {"package": "p", "format": "f"}}]})",
        R"({"books": [ )",
        // a mapping table that drops a character
        R"({"mappings": {"x": [{"from": "\u06d6", "to": ""}]}, "books": [{"code": "A", "title": "x", "lan": 1, "credit": "c", "source": {"package": "p", "format": "latex-book"}}]})",
    };
    for (const char* text : bad) {
        ScratchDir dir;
        writeFile(dir.path() / "manifest.json", text);
        // The broken JSON must surface as a BuildError too, not as the JSON reader's own
        // ParseError.
        EXPECT_THROW(loadManifest(dir.path() / "manifest.json"), BuildError) << text;
    }
}

// The real sample library, when the packages that hold its sources are installed.
TEST(SampleCatalogue, BuildsFromTheInstalledSources) {
    const Manifest m = loadManifest(sourceDir() / "sample" / "manifest.json");
    // Files of "npm:" packages are looked up below npmDir, others at the path as given. The first
    // one absent skips the whole test.
    for (const auto& b : m.books)
        for (const auto& f : b.source.files)
            if (b.source.package.rfind("npm:", 0) == 0 ? !fs::exists(m.npmDir / f) : !fs::exists(f))
                GTEST_SKIP() << "source not installed: " << f;

    ScratchDir dir;
    const auto books = buildSampleCatalogue(m, dir.path() / "a");
    // The second build serves the byte comparison at the end.
    buildSampleCatalogue(m, dir.path() / "b");

    int persian = 0, arabic = 0;
    for (size_t k = 0; k < books.size(); ++k) {
        const auto& b = books[k];
        // Overall numbers follow manifest order from 1, while Persian and Arabic books are counted
        // separately. The order Persian, Arabic, Persian would give Persian numbers 1, 0, 2.
        EXPECT_EQ(b.idall, static_cast<int>(k + 1));
        if (b.lan == 1) {
            EXPECT_EQ(b.idpersian, ++persian);
            EXPECT_EQ(b.idarabic, 0);
        } else {
            ASSERT_EQ(b.lan, 2);
            EXPECT_EQ(b.idarabic, ++arabic);
            EXPECT_EQ(b.idpersian, 0);
        }
        EXPECT_FALSE(b.credits.empty());
    }
    EXPECT_GE(persian, 3);
    EXPECT_GE(arabic, 2);

    auto main = dbf::Table::open(dir.path() / "a" / "LibMain.dbf");
    auto list = dbf::Table::open(dir.path() / "a" / "LibList.dbf");
    ASSERT_EQ(main.recordCount(), books.size());
    const int code = list.fieldIndex("codebook"), name = list.fieldIndex("name"),
              dsc = list.fieldIndex("dsc"), sub = list.fieldIndex("subdsc");
    // Keys keep the blank padding of the code field. It has the same width in both tables, so
    // chapter records find their book without trimming.
    std::map<std::string, int> lanOf;
    for (uint32_t r = 1; r <= main.recordCount(); ++r) {
        lanOf[std::string(main.raw(r, main.fieldIndex("codebook")))] =
            static_cast<int>(main.number(r, main.fieldIndex("lan")));
        // 0xEC is alef maksura and 0x98 is keheh in the code page, the two letter forms that
        // folding replaces.
        for (const char* f : {"name", "writer", "publisher"})
            EXPECT_EQ(main.raw(r, main.fieldIndex(f)).find_first_of("\xEC\x98"), std::string_view::npos)
                << f << r;
    }

    // Chapters stand grouped by book in book order; the search-folded letter forms appear in no title
    // and in no Persian text; Arabic text keeps alef maksura; nothing but our own markup is a tag.
    std::vector<std::string> order;
    std::map<std::string, int> chapters;
    size_t maksuraInArabic = 0, footnotes = 0, shortest = SIZE_MAX, longest = 0;
    for (uint32_t r = 1; r <= list.recordCount(); ++r) {
        const std::string c(list.raw(r, code));
        // A code is noted whenever it differs from the one before. A book whose chapters were
        // split up would appear twice and make the count below too high.
        if (order.empty() || order.back() != c) order.push_back(c);
        ++chapters[c];
        EXPECT_EQ(list.raw(r, name).find_first_of("\xEC\x98"), std::string_view::npos) << r;
        const std::string_view text = list.memo(r, dsc);
        shortest = std::min(shortest, text.size());
        longest = std::max(longest, text.size());
        if (lanOf.at(c) == 1) {
            EXPECT_EQ(text.find_first_of("\xEC\x98"), std::string_view::npos) << r;
            EXPECT_EQ(list.memo(r, sub).find_first_of("\xEC\x98"), std::string_view::npos) << r;
        } else {
            maksuraInArabic += std::count(text.begin(), text.end(), '\xEC');
            // The Arabic texts hold no markup, so any '<' would be a source character that escaped
            // conversion to an entity.
            EXPECT_EQ(text.find('<'), std::string_view::npos) << r;
        }
        // Stored line breaks are CR and a blank; a '\n' would mean that last conversion was left
        // out.
        EXPECT_EQ(text.find('\n'), std::string_view::npos) << r;
        // This counts chapters that have a note field, not single notes.
        if (!list.memo(r, sub).empty()) ++footnotes;
    }
    // The loop below indexes order by book, so a mismatch has to stop the test here.
    ASSERT_EQ(order.size(), books.size());
    for (size_t k = 0; k < books.size(); ++k) {
        EXPECT_EQ(rtrim(order[k]), books[k].code);
        EXPECT_EQ(chapters[order[k]], books[k].chapters);
    }
    EXPECT_EQ(books[0].chapters, 114);
    EXPECT_GT(maksuraInArabic, 1000u);
    EXPECT_GT(footnotes, books.size() + 10); // credits plus the LaTeX book's own footnotes
    // The two bounds make sure the library offers both very short and very long chapters.
    EXPECT_LT(shortest, 200u);
    EXPECT_GT(longest, 40000u);

    // The Uthmani Quran as written: each verse line, read back with its references, is the source's
    // verse but for the exact equivalents the book's table maps (alef with maddah as two characters).
    const json::Value quran = json::parse(readSourceFile(m.npmDir / m.books[0].source.files[0]));
    // Holds just the table the Quran text is built with, so that the same replacements can be
    // applied to the source verses.
    TextMapper exact;
    for (const auto& [table, rows] : m.mappingTables)
        if (table == "uthmani")
            for (const CharMapping& r : rows)
                exact.add(r.from, r.to);
    // The loop below takes records 1 to 114 as suras 1 to 114, which is right only while this book
    // comes first.
    ASSERT_EQ(m.books[0].code, "QURANU");
    size_t verses = 0;
    for (uint32_t r = 1; r <= 114; ++r) {
        const std::string text = cp1256::textToUtf8(list.memo(r, dsc));
        const auto& source = quran.arr()[r - 1].find("verses")->arr();
        // Sura 1 and sura 9 have no added basmalah line. In the others the first verse starts two
        // bytes after the first CR, past the CR and its blank.
        size_t at = r == 1 || r == 9 ? 0 : text.find("\r ") + 2; // after the basmalah line
        for (size_t v = 0; v < source.size(); ++v, ++verses) {
            // Repeats the builder's steps in order: map, escape, tidy, then add the verse number.
            // Escaping before mapping could change what a rule matches.
            const std::string want = tidyLines(escapeHtml(exact.apply(source[v].find("text")->str()))) +
                                     " (" + std::to_string(v + 1) + ")";
            // Stops at the first difference, because the position of each verse depends on the
            // lengths of those before it.
            ASSERT_EQ(text.compare(at, want.size(), want), 0) << "sura " << r << " verse " << v + 1;
            at += want.size() + 2; // the line break: CR and a blank
        }
    }
    EXPECT_EQ(verses, 6236u);
    // A spot check on sura 2 with letters and signs that are stored as references.
    EXPECT_NE(cp1256::textToUtf8(list.memo(2, dsc)).find("ذَٰلِكَ ٱلۡكِتَٰبُ لَا رَيۡبَۛ فِيهِۛ"), std::string::npos);

    // Same input, same bytes: record numbers stay the same from one build to the next.
    for (const char* f : {"LibMain.dbf", "LibList.dbf", "LibList.fpt"})
        EXPECT_EQ(readSourceFile(dir.path() / "a" / f), readSourceFile(dir.path() / "b" / f)) << f;
}
