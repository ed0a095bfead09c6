#pragma once
// The sample library: real Persian and Arabic texts from installed packages, turned into the two
// catalogue tables (data/LibMain.dbf, data/LibList.dbf + .fpt) as a manifest describes them.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavorin::disc {

// A source or manifest fault, naming the book and the field (or source) it concerns. The disc
// program prints what() and stops; nothing is left half-written in the target folder.
class BuildError : public std::runtime_error {
public:
    BuildError(std::string book, std::string field, const std::string& message)
        : std::runtime_error(message), book_(std::move(book)), field_(std::move(field)) {}
    const std::string& book() const noexcept { return book_; }
    const std::string& field() const noexcept { return field_; }

private:
    std::string book_;
    std::string field_;
};

// One replacement of a character sequence (UTF-8) by another (a TeX macro's by its text; in the
// mapping tables, a sequence by the same characters as the code page holds them).
struct CharMapping {
    std::string from;
    std::string to;
};

// Where a book's text comes from and how it is read.
struct SourceSpec {
    std::string package;             // "npm:quran-json", "deb:texlive-lang-arabic", ... (credit, checks)
    std::string format;              // "quran-json", "tex-quran", "latex-book"
    std::vector<std::string> files;  // npm: below the npm folder; deb: absolute
    std::string suras;               // tex-quran: quran-json file naming the suras (their verse counts)
    std::string verseMacro;          // tex-quran: macro prefix of the verses, e.g. "qurantext@"
    std::vector<CharMapping> macros; // tex-quran: TeX macros inside verses and the text they stand for
    std::string chapterPrefix;       // UTF-8 put before each sura name
    std::string basmalah;            // quran-json: a line put before the verses of each sura ...
    std::vector<int> basmalahExcept; // ... except these (1-based sura numbers)
};

struct BookSpec {
    std::string code;      // codebook, ASCII
    std::string title;     // UTF-8, Persian
    std::string writer;    // UTF-8, may be empty
    std::string publisher; // UTF-8, may be empty
    int lan = 1;           // 1 Persian, 2 Arabic
    SourceSpec source;
    std::vector<std::string> mappings; // names of manifest mapping tables applied to the text, in order
    std::string credit;                // UTF-8: the source's credit line
};

struct Manifest {
    std::vector<BookSpec> books;
    // Named mapping tables ("uthmani", "persian-letters", ...), applied longest `from` first; none
    // drops a sequence (loadManifest refuses an empty `to`).
    std::vector<std::pair<std::string, std::vector<CharMapping>>> mappingTables;
    // Tables applied to every title (book and chapter names, authors, publishers).
    std::vector<std::string> nameMappings;
    std::filesystem::path npmDir;  // where npm sources live (node_modules); set by loadManifest
    std::filesystem::path debRoot; // prefix for deb sources ("/" normally; a fixture folder in tests)
};

// Reads sample/manifest.json. npmDir defaults to node_modules beside the manifest's folder.
// Throws BuildError on a malformed manifest.
Manifest loadManifest(const std::filesystem::path& file);

// What was written for one book: the disc program uses it for covers, menu lists and the about page.
struct BookWritten {
    std::string code;  // as stored (ASCII, without padding)
    std::string title; // cp1256, as stored in name (without padding)
    std::string titleUtf8;
    int lan = 1;
    int idall = 0;
    int idpersian = 0;
    int idarabic = 0;
    int chapters = 0;
    std::vector<std::string> credits; // UTF-8 credit lines for the about page
};

// Writes dataDir/LibMain.dbf and dataDir/LibList.dbf + .fpt. Every source is read and checked before
// the first byte is written. Throws BuildError naming the book and field on bad input.
std::vector<BookWritten> buildSampleCatalogue(const Manifest& manifest, const std::filesystem::path& dataDir);

} // namespace tavorin::disc
