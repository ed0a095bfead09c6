/*
 * Turns a manifest of books into the two catalogue tables. loadManifest parses and checks the
 * manifest; buildSampleCatalogue then hands each book to encodeBook, which picks a reader by
 * source format, gets chapters in UTF-8 and passes their fields through a TextPipeline and
 * encodeField to reach checked cp1256 bytes. Tables are written only after the last book has been
 * encoded, and rows of both are tied together by the book code. Encoded books point back into the
 * manifest, so it must stay alive and unchanged during the build. Faults found in the manifest or
 * in a source are thrown as BuildError, mostly through fail.
 */
#include "tools/discbuilder/sample_catalogue.h"

#include "reader/helpers/dbf.h"
#include "reader/library/catalogue_schema.h"
#include "tools/discbuilder/sample_json.h"
#include "tools/discbuilder/sample_latex.h"
#include "tools/discbuilder/sample_text.h"

#include <algorithm>
#include <set>

namespace tavorin::disc {
namespace {

namespace fs = std::filesystem;

// A chapter as read from its source: UTF-8, text and notes HTML-ready with '\n' line breaks.
struct SourceChapter {
    std::string name;
    std::string text;
    // Footnotes in reading order and without numbers; notesText numbers them. The two Quran
    // readers leave this empty.
    std::vector<std::string> notes;
};

// A chapter ready for the table: cp1256, CR line breaks.
struct EncodedChapter {
    std::string name;
    // The chapter's running text.
    std::string dsc;
    // The numbered footnotes; in a book's first chapter the credit line follows them.
    std::string subdsc;
};

struct EncodedBook {
    // Not owned: points at the BookSpec inside the caller's manifest.
    const BookSpec* book = nullptr;
    std::string name, writer, publisher;
    std::vector<EncodedChapter> chapters;
};

// Being noreturn, it lets callers use it as the last statement of a branch or catch block without
// returning a value. An empty book code, as when the manifest entry has not given one yet, shows
// as "?" in the message, while the exception keeps the empty string.
[[noreturn]] void fail(const std::string& book, const std::string& field, const std::string& what) {
    throw BuildError(book, field,
                     "book " + (book.empty() ? std::string("?") : book) + ", " + field + ": " + what);
}

// An absent key and an explicit null count the same: an error if required, otherwise an empty
// string. Required demands presence only, so an empty text still passes and callers that need
// content check for it themselves.
std::string textOf(const json::Value& v, const char* key, const std::string& book, bool required = false) {
    const json::Value* m = v.find(key);
    if (!m || m->isNull()) {
        if (required) fail(book, key, "missing in the manifest");
        return {};
    }
    if (!m->isString()) fail(book, key, "must be a text in the manifest");
    return m->str();
}

// An absent key gives an empty list, but one element that is not a text rejects the whole list.
std::vector<std::string> textsOf(const json::Value& v, const char* key, const std::string& book) {
    std::vector<std::string> out;
    const json::Value* m = v.find(key);
    if (!m) return out;
    if (!m->isArray()) fail(book, key, "must be a list of texts in the manifest");
    for (const auto& e : m->arr()) {
        if (!e.isString()) fail(book, key, "must be a list of texts in the manifest");
        out.push_back(e.str());
    }
    return out;
}

// A pair may leave out 'to', which then reads as empty. That is accepted here because TeX macros
// may expand to nothing; loadManifest refuses it separately for the named tables. An empty 'from'
// is refused for both, as it names no sequence to replace.
std::vector<CharMapping> mappingsOf(const json::Value& list, const std::string& book,
                                    const std::string& field) {
    if (!list.isArray()) fail(book, field, "must be a list of {from, to} pairs");
    std::vector<CharMapping> out;
    for (const auto& e : list.arr()) {
        if (!e.isObject()) fail(book, field, "must be a list of {from, to} pairs");
        CharMapping m{textOf(e, "from", book, true), textOf(e, "to", book)};
        if (m.from.empty()) fail(book, field, "a pair with an empty 'from'");
        out.push_back(std::move(m));
    }
    return out;
}

// The package prefix alone decides the root: "npm:" files lie below npmDir, the rest below
// debRoot.
fs::path sourcePath(const Manifest& m, const SourceSpec& s, const std::string& file) {
    if (s.package.rfind("npm:", 0) == 0) return m.npmDir / file;
    fs::path p(file);
    // Joining an absolute path with / would discard debRoot, so its root is stripped first: with
    // debRoot /tmp/fix, /usr/a.tex becomes /tmp/fix/usr/a.tex.
    return p.is_absolute() ? m.debRoot / p.relative_path() : m.debRoot / p;
}

std::string readSource(const BookSpec& b, const fs::path& file) {
    std::error_code ec;
    // The error_code overload keeps a failed lookup from throwing, so an unreadable path ends in
    // the same message as a missing file, with the package to install.
    if (!fs::is_regular_file(file, ec))
        fail(b.code, "source",
             "missing source file " + file.string() + " (package " + b.source.package +
                 ", installed by scripts/install-deps)");
    try {
        return readSourceFile(file);
    } catch (const std::exception& e) {
        fail(b.code, "source", e.what());
    }
}

json::Value parseJsonSource(const BookSpec& b, const fs::path& file) {
    try {
        // Only parse errors are caught here; the BuildError that readSource throws for a missing
        // file passes through with its own message.
        return json::parse(readSource(b, file));
    } catch (const json::ParseError& e) {
        fail(b.code, "source", file.string() + ": " + e.what());
    }
}

// Escaping comes first so that markup characters of the source reach the page as text. The number
// is appended after tidying: verse 3 ends in " (3)".
std::string verseLine(std::string_view text, int number) {
    return tidyLines(escapeHtml(text)) + " (" + std::to_string(number) + ")";
}

// quran-json: a list of suras, each with its name and verses.
std::vector<SourceChapter> readQuranJson(const Manifest& m, const BookSpec& b) {
    if (b.source.files.size() != 1) fail(b.code, "source", "a quran-json source names exactly one file");
    const json::Value doc = parseJsonSource(b, sourcePath(m, b.source, b.source.files[0]));
    if (!doc.isArray()) fail(b.code, "source", "quran-json: expected a list of suras");
    std::vector<SourceChapter> out;
    for (const auto& sura : doc.arr()) {
        const json::Value* verses = sura.find("verses");
        if (!verses || !verses->isArray()) fail(b.code, "source", "quran-json: a sura without verses");
        SourceChapter c;
        c.name = b.source.chapterPrefix + textOf(sura, "name", b.code, true);
        // The sura's 1-based position in the file, taken before it is added to out; this is what
        // basmalahExcept is compared with.
        const int number = static_cast<int>(out.size() + 1);
        const auto& except = b.source.basmalahExcept;
        if (!b.source.basmalah.empty() && std::find(except.begin(), except.end(), number) == except.end())
            c.text = tidyLines(escapeHtml(b.source.basmalah));
        // Verse numbers restart in each sura and do not count the basmalah line, so the first
        // verse is (1) with or without it.
        int n = 0;
        for (const auto& v : verses->arr()) {
            if (!c.text.empty()) c.text += '\n';
            c.text += verseLine(textOf(v, "text", b.code, true), ++n);
        }
        out.push_back(std::move(c));
    }
    return out;
}

// The Quran of the LaTeX quran package: one macro per verse, numbered through the whole text; the
// sura boundaries come from quran-json's sura list (verse counts and names).
std::vector<SourceChapter> readTexQuran(const Manifest& m, const BookSpec& b) {
    if (b.source.files.size() != 1 || b.source.suras.empty() || b.source.verseMacro.empty())
        fail(b.code, "source", "a tex-quran source names one file, its verse macro and a sura list");
    const std::string def = readSource(b, sourcePath(m, b.source, b.source.files[0]));
    // The sura list is looked up below npmDir whatever package the text itself comes from.
    const json::Value suras = parseJsonSource(b, m.npmDir / b.source.suras);
    if (!suras.isArray()) fail(b.code, "source", "sura list: expected a list");

    // Macros are expanded while verses are collected, before HTML escaping, so their replacement
    // text is escaped like the rest of the verse.
    TextMapper macros;
    for (const auto& mac : b.source.macros)
        macros.add(mac.from, mac.to);

    std::vector<std::string> verses;
    // Matches the start of a verse definition. What follows the prefix, up to the opening brace,
    // is skipped: verses are counted by their order in the file, not by the macro's own suffix.
    const std::string head = "\\qt@newcmd\\" + b.source.verseMacro;
    for (size_t at = def.find(head); at != std::string::npos; at = def.find(head, at)) {
        at += head.size();
        const size_t open = def.find('{', at);
        // The verse body runs from the opening brace to the \qt@no{ marker. If no brace was found,
        // open is npos and this search fails too, so the check below catches both cases.
        const size_t no = def.find("\\qt@no{", open);
        // The marker must stand on the same line as the brace; otherwise a verse without one would
        // swallow the next definition. On a last line without a newline, eol is npos and that part
        // of the check is skipped.
        const size_t eol = def.find('\n', open);
        if (open == std::string::npos || no == std::string::npos || (eol != std::string::npos && no > eol))
            fail(b.code, "source",
                 "verse " + std::to_string(verses.size() + 1) + " is not in the expected form");
        verses.push_back(macros.apply(def.substr(open + 1, no - open - 1)));
        at = no;
    }
    // Index of the first verse not yet given to a sura. With counts 7 and 286, the second sura
    // takes verses[7] to verses[292] and next ends at 293.
    size_t next = 0;
    std::vector<SourceChapter> out;
    for (const auto& sura : suras.arr()) {
        const json::Value* count = sura.find("total_verses");
        if (!count || !count->isNumber()) fail(b.code, "source", "sura list: a sura without total_verses");
        const auto n = static_cast<size_t>(count->num());
        // Checked before the copy loop, which indexes verses without a bound of its own.
        if (next + n > verses.size())
            fail(b.code, "source",
                 "the text holds " + std::to_string(verses.size()) + " verses, fewer than the suras");
        SourceChapter c;
        c.name = b.source.chapterPrefix + textOf(sura, "name", b.code, true);
        for (size_t k = 0; k < n; ++k) {
            if (k) c.text += '\n';
            // A leading basmalah macro expands to its own line.
            std::string v = verses[next + k];
            // Splitting at the last line break puts everything before it in lead, unnumbered, so
            // the verse number lands on the verse's own line and not on the basmalah's.
            const size_t br = v.rfind('\n');
            std::string lead;
            if (br != std::string::npos) {
                lead = tidyLines(escapeHtml(v.substr(0, br))) + '\n';
                v = v.substr(br + 1);
            }
            c.text += lead + verseLine(v, static_cast<int>(k + 1));
        }
        next += n;
        out.push_back(std::move(c));
    }
    // Too few verses fail inside the loop; this catches a surplus. Either mismatch would mean that
    // sura boundaries and verse numbers had slipped.
    if (next != verses.size())
        fail(b.code, "source",
             "the text holds " + std::to_string(verses.size()) + " verses, the suras " +
                 std::to_string(next));
    return out;
}

std::vector<SourceChapter> readLatexBook(const Manifest& m, const BookSpec& b) {
    if (b.source.files.empty()) fail(b.code, "source", "a latex-book source names its files");
    std::string all;
    for (const auto& f : b.source.files) {
        all += readSource(b, sourcePath(m, b.source, f));
        // A blank line ends a paragraph in LaTeX, so the last paragraph of one file cannot run
        // into the first of the next, even if the file lacks a final newline.
        all += "\n\n";
    }
    std::vector<SourceChapter> out;
    for (auto& s : latexToSections(all))
        out.push_back({std::move(s.title), std::move(s.text), std::move(s.footnotes)});
    if (out.empty()) fail(b.code, "source", "the LaTeX files hold no chapter or section");
    return out;
}

// The pointer leads into the manifest's own vector and holds only while mappingTables is
// unchanged. Null means no table has that name; if two share it, the first wins.
const std::vector<CharMapping>* findTable(const Manifest& m, const std::string& name) {
    for (const auto& [n, t] : m.mappingTables)
        if (n == name) return &t;
    return nullptr;
}

// Tables apply in order: a later table sees what the earlier ones made.
class TextPipeline {
public:
    // Builds one mapper per named table, in the order given. Names are checked again here although
    // loadManifest does so, because a Manifest can also be filled in directly by a caller.
    TextPipeline(const Manifest& m, const std::vector<std::string>& names, const std::string& book) {
        for (const auto& n : names) {
            const auto* t = findTable(m, n);
            if (!t) fail(book, "mappings", "no mapping table named \"" + n + "\" in the manifest");
            TextMapper tm;
            for (const auto& r : *t)
                tm.add(r.from, r.to);
            steps_.push_back(std::move(tm));
        }
    }
    // With a table turning a into b followed by one turning b into c, an a comes out as c; in the
    // opposite order it comes out as b. No tables leave the text as it is.
    std::string apply(std::string_view utf8) const {
        std::string s(utf8);
        for (const auto& st : steps_)
            s = st.apply(s);
        return s;
    }

private:
    std::vector<TextMapper> steps_;
};

// Maps, encodes and checks one text. Persian texts and all titles must hold none of the two letter
// forms that the search folds away (alef maksura 0xEC, keheh 0x98): a stored one could never be found.
std::string encodeField(const BookSpec& b, const std::string& field, std::string_view utf8,
                        const TextPipeline& pipe, bool searchForms, size_t width = 0) {
    // Mapped sequences may leave blanks side by side: running text is tidied again after mapping.
    const std::string mapped = width ? pipe.apply(utf8) : tidyLines(pipe.apply(utf8));
    // Encoding runs on the mapped text, so badOffset below is a byte position in mapped, not in
    // the utf8 argument.
    Encoded e = encodeCp1256(mapped);
    if (!e.ok()) {
        // Some 40 bytes either side of the character, within its line, cut at character boundaries.
        auto continuation = [&](size_t i) { return (static_cast<unsigned char>(mapped[i]) & 0xC0) == 0x80; };
        // The comparison avoids unsigned wrap-around near the start: offset 100 gives 60, offset
        // 25 gives 0.
        size_t start = e.badOffset > 40 ? e.badOffset - 40 : 0;
        // Looks for a line break strictly before the bad character. At offset 0 the subtraction
        // would wrap to npos and search the whole text, hence the guard.
        const size_t line = e.badOffset ? mapped.rfind('\n', e.badOffset - 1) : std::string::npos;
        if (line != std::string::npos) start = std::max(start, line + 1);
        while (start < e.badOffset && continuation(start))
            ++start;
        // If no newline follows, find returns npos, the largest value, so one of the other two
        // limits wins.
        size_t end = std::min({mapped.size(), e.badOffset + 40, mapped.find('\n', e.badOffset)});
        // Both ends move forward past continuation bytes, whose top bits are 10. For a letter
        // stored as DB 8C, a cut falling on 8C moves one byte on, so start drops the half letter
        // and end completes it.
        while (end < mapped.size() && continuation(end))
            ++end;
        const std::string context = mapped.substr(start, end - start);
        fail(b.code, field,
             "character " + codePointName(e.bad) + " has no cp1256 form and no reference (near \"" + context +
                 "\")");
    }
    if (searchForms) {
        // cp1256 uses one byte per character, so a plain byte search cannot hit the middle of a
        // letter. It runs after mapping, which gives the book's tables their chance to fold these
        // forms first.
        const size_t bad = e.bytes.find_first_of("\xEC\x98");
        if (bad != std::string::npos)
            fail(b.code, field,
                 std::string("holds ") + (e.bytes[bad] == '\xEC' ? "alef maksura (0xEC)" : "keheh (0x98)") +
                     ", which the search cannot match: add a folding table to the book's mappings");
    }
    // The limit counts encoded bytes: ten Persian letters take 20 bytes in UTF-8 but 10 here. A
    // text that is too long stops the build instead of being cut.
    if (width && e.bytes.size() > width)
        fail(b.code, field,
             "\"" + std::string(utf8) + "\" is " + std::to_string(e.bytes.size()) +
                 " bytes in cp1256, longer than its field (" + std::to_string(width) + ")");
    return e.bytes;
}

// Two notes become "1- first" and "2- second" on separate lines; no notes give an empty string,
// which encodeBook relies on when it adds the credit.
std::string notesText(const std::vector<std::string>& notes) {
    std::string out;
    for (size_t k = 0; k < notes.size(); ++k) {
        if (!out.empty()) out += '\n';
        out += std::to_string(k + 1) + "- " + notes[k];
    }
    return out;
}

EncodedBook encodeBook(const Manifest& m, const BookSpec& b) {
    std::vector<SourceChapter> chapters;
    if (b.source.format == "quran-json")
        chapters = readQuranJson(m, b);
    else if (b.source.format == "tex-quran")
        chapters = readTexQuran(m, b);
    else if (b.source.format == "latex-book")
        chapters = readLatexBook(m, b);
    else
        fail(b.code, "source", "unknown source format \"" + b.source.format + "\"");

    // Titles and running text have separate pipelines: the manifest-wide tables for names and
    // credit, the book's own tables for chapter text and footnotes.
    const TextPipeline names(m, m.nameMappings, b.code);
    const TextPipeline text(m, b.mappings, b.code);
    // Arabic running text keeps the letter forms that encodeField refuses in Persian; titles and
    // credit are checked in both languages.
    const bool persian = b.lan == 1;
    EncodedBook out;
    out.book = &b;
    out.name = encodeField(b, "name", b.title, names, true, schema::kDiscWidths.bookName);
    out.writer = encodeField(b, "writer", b.writer, names, true, schema::kDiscWidths.writer);
    out.publisher = encodeField(b, "publisher", b.publisher, names, true, schema::kDiscWidths.publisher);
    for (size_t k = 0; k < chapters.size(); ++k) {
        const auto& c = chapters[k];
        const std::string where = " (chapter " + std::to_string(k + 1) + ")";
        EncodedChapter e;
        e.name = encodeField(b, "chapter name" + where, c.name, names, true, schema::kDiscWidths.chapterName);
        // Line breaks turn into CR only after encodeField, whose tidying and error context work on
        // '\n'.
        e.dsc = toCrLines(encodeField(b, "dsc" + where, c.text, text, persian));
        e.subdsc = encodeField(b, "subdsc" + where, notesText(c.notes), text, persian);
        // The source's credit (Persian, like the titles) ends the footnotes of the book's first chapter.
        if (k == 0) {
            // The separator is added only after existing footnotes, so a chapter without any
            // starts directly with the credit.
            if (!e.subdsc.empty()) e.subdsc += '\n';
            e.subdsc += encodeField(b, "credit", escapeHtml(b.credit), names, true);
        }
        // Converted once the credit is joined on, so the break before it becomes CR as well.
        e.subdsc = toCrLines(e.subdsc);
        out.chapters.push_back(std::move(e));
    }
    return out;
}

} // namespace

Manifest loadManifest(const fs::path& file) {
    std::string raw;
    try {
        raw = readSourceFile(file);
    } catch (const std::exception& e) {
        throw BuildError("", "manifest", std::string("manifest: ") + e.what());
    }
    json::Value doc;
    try {
        doc = json::parse(raw);
    } catch (const json::ParseError& e) {
        throw BuildError("", "manifest", file.string() + ": " + e.what());
    }
    if (!doc.isObject()) throw BuildError("", "manifest", file.string() + ": expected an object");

    Manifest m;
    // Made absolute first, because a bare file name has no parent folders to climb. For
    // /work/sample/manifest.json this gives /work/node_modules.
    m.npmDir = fs::absolute(file).parent_path().parent_path() / "node_modules";
    m.debRoot = "/";
    // The tables are read before the books, whose mapping names are checked against them further
    // down. A manifest without the key simply has none.
    if (const json::Value* tables = doc.find("mappings")) {
        if (!tables->isObject()) throw BuildError("", "mappings", "manifest: mappings must be an object");
        for (const auto& [name, list] : tables->obj()) {
            m.mappingTables.emplace_back(name, mappingsOf(list, "", "mapping " + name));
            // A table says how a sequence is written with the code page; nothing is dropped.
            for (const CharMapping& e : m.mappingTables.back().second)
                if (e.to.empty())
                    throw BuildError("", "mapping " + name,
                                     "manifest: mapping " + name + " drops \"" + e.from +
                                         "\" (every character the code page lacks is kept as a reference)");
        }
    }
    m.nameMappings = textsOf(doc, "nameMappings", "");
    const json::Value* books = doc.find("books");
    if (!books || !books->isArray() || books->arr().empty())
        throw BuildError("", "books", "manifest: books must be a non-empty list");
    std::set<std::string> codes;
    for (const auto& v : books->arr()) {
        if (!v.isObject()) throw BuildError("", "books", "manifest: each book is an object");
        BookSpec b;
        // The code is read first so that later faults can name the book; until then the book
        // argument is empty.
        b.code = textOf(v, "code", "", true);
        if (b.code.empty() || b.code.size() > static_cast<size_t>(schema::kDiscWidths.code) ||
            !std::all_of(b.code.begin(), b.code.end(), [](char c) { return c > ' ' && c < 0x7F; }))
            fail(b.code, "codebook",
                 "a book code is 1 to " + std::to_string(schema::kDiscWidths.code) +
                     " printable ASCII characters");
        // The code links a book's chapter rows in LibList to its row in LibMain, so a duplicate
        // would merge the chapters of two books.
        if (!codes.insert(b.code).second) fail(b.code, "codebook", "the code is used by two books");
        b.title = textOf(v, "title", b.code, true);
        b.writer = textOf(v, "writer", b.code);
        b.publisher = textOf(v, "publisher", b.code);
        const json::Value* lan = v.find("lan");
        // The comparison is made on the number as parsed, so 1.5 is refused here instead of being
        // cut to 1 by the cast below.
        if (!lan || !lan->isNumber() || (lan->num() != 1 && lan->num() != 2))
            fail(b.code, "lan", "must be 1 or 2");
        b.lan = static_cast<int>(lan->num());
        b.mappings = textsOf(v, "mappings", b.code);
        b.credit = textOf(v, "credit", b.code, true);
        const json::Value* src = v.find("source");
        if (!src || !src->isObject()) fail(b.code, "source", "missing in the manifest");
        b.source.package = textOf(*src, "package", b.code, true);
        b.source.format = textOf(*src, "format", b.code, true);
        b.source.files = textsOf(*src, "files", b.code);
        b.source.suras = textOf(*src, "suras", b.code);
        b.source.verseMacro = textOf(*src, "verseMacro", b.code);
        b.source.chapterPrefix = textOf(*src, "chapterPrefix", b.code);
        b.source.basmalah = textOf(*src, "basmalah", b.code);
        if (const json::Value* ex = src->find("basmalahExcept")) {
            if (!ex->isArray()) fail(b.code, "basmalahExcept", "must be a list of sura numbers");
            for (const auto& e : ex->arr()) {
                if (!e.isNumber()) fail(b.code, "basmalahExcept", "must be a list of sura numbers");
                b.source.basmalahExcept.push_back(static_cast<int>(e.num()));
            }
        }
        if (const json::Value* mac = src->find("macros"))
            b.source.macros = mappingsOf(*mac, b.code, "macros");
        // A misspelt table name fails at load time, before any source file is opened.
        for (const auto& name : b.mappings)
            if (!findTable(m, name)) fail(b.code, "mappings", "no mapping table named \"" + name + "\"");
        m.books.push_back(std::move(b));
    }
    for (const auto& name : m.nameMappings)
        if (!findTable(m, name))
            throw BuildError("", "nameMappings", "manifest: no mapping table named \"" + name + "\"");
    return m;
}

std::vector<BookWritten> buildSampleCatalogue(const Manifest& manifest, const fs::path& dataDir) {
    // Everything is read, mapped and checked first, so that a fault leaves no table behind.
    std::vector<EncodedBook> books;
    // The reference matters: encodeBook stores the address of b, which must be the manifest's
    // element and not a loop copy.
    for (const auto& b : manifest.books)
        books.push_back(encodeBook(manifest, b));

    std::vector<BookWritten> written;
    // Running numbers within each language; 0 marks a book of the other one. Languages 1, 2, 1
    // give idall 1, 2, 3, idpersian 1, 0, 2 and idarabic 0, 1, 0.
    int persian = 0, arabic = 0;
    for (size_t k = 0; k < books.size(); ++k) {
        const BookSpec& b = *books[k].book;
        BookWritten w;
        w.code = b.code;
        w.title = books[k].name;
        w.titleUtf8 = b.title;
        w.lan = b.lan;
        w.idall = static_cast<int>(k + 1);
        w.idpersian = b.lan == 1 ? ++persian : 0;
        w.idarabic = b.lan == 2 ? ++arabic : 0;
        w.chapters = static_cast<int>(books[k].chapters.size());
        w.credits.push_back(b.credit);
        written.push_back(std::move(w));
    }

    fs::create_directories(dataDir);
    {
        // Each writer has its own block, so LibMain's is finished and destroyed before LibList's
        // is created.
        dbf::Writer main(dataDir / "LibMain.dbf", schema::libMainFields());
        for (size_t k = 0; k < books.size(); ++k) {
            const auto& w = written[k];
            // Values go in by position and as text, numbers included, so their order must agree
            // with schema::libMainFields().
            main.append({w.code, books[k].name, books[k].writer, books[k].publisher, std::to_string(w.lan),
                         std::to_string(w.idall), std::to_string(w.idpersian), std::to_string(w.idarabic)});
        }
        main.finish();
    }
    {
        dbf::Writer list(dataDir / "LibList.dbf", schema::libListFields());
        // One row per chapter, books in manifest order and chapters in source order. The row holds
        // no chapter number, so the sequence of rows is what carries the order.
        for (size_t k = 0; k < books.size(); ++k)
            for (const auto& c : books[k].chapters)
                list.append({written[k].code, c.name, c.dsc, c.subdsc});
        list.finish();
    }
    return written;
}

} // namespace tavorin::disc
