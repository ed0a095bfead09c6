// tavorin-cli: the reader's catalogue from the command line, for checks and scripts.
// Texts go out as UTF-8, or with --raw as the tables' own cp1256 bytes.

#include "reader/helpers/cp1256.h"
#include "reader/helpers/path_text.h"
#include "reader/helpers/text.h"
#include "reader/library/catalogue.h"
#include "reader/library/fulltext.h"
#include "reader/library/fulltext_index.h"
#include "reader/library/result_page.h"
#include "reader/platform/error.h"
#ifdef _WIN32
#include "reader/platform/windows/wide_text.h"
#endif

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// after windows.h
#include <shellapi.h>
#endif

namespace tavorin {

namespace {

constexpr int kOk = 0;
constexpr int kNotFound = 1;
constexpr int kUsage = 2;
constexpr int kUnreadable = 3; // chapters whose text could not be read were passed over

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a command works with: the installation folder, the catalogue (opened on first use) and output.
class CliContext {
public:
    CliContext(std::filesystem::path dir, bool raw) : paths_(std::move(dir)), raw_(raw) {}

    const PathResolver& paths() const { return paths_; }
    Catalogue& catalogue() {
        if (!catalogue_) catalogue_.emplace(Catalogue::open(paths_));
        return *catalogue_;
    }
    // A command-line argument as cp1256 bytes, as the texts hold it: what the code page lacks as
    // references.
    std::string text(const std::string& arg) const {
        return raw_ ? arg : cp1256::fromUtf8(arg, cp1256::Unmapped::Reference);
    }
    // Writes cp1256 bytes, references as the characters they stand for; converted a slice at a time
    // (never cutting a reference), so that a long page is not held twice more.
    void print(std::string_view bytes) const {
        if (raw_) {
            std::cout << bytes;
            return;
        }
        constexpr size_t kSlice = 64 * 1024;
        for (size_t at = 0, to = 0; at < bytes.size(); at = to) {
            to = std::min(bytes.size(), at + kSlice);
            while (to > at && cp1256::insideReference(bytes, to))
                --to;
            std::cout << cp1256::textToUtf8(bytes.substr(at, to - at));
        }
    }
    void line(std::initializer_list<std::string_view> columns) const {
        bool first = true;
        for (std::string_view c : columns) {
            if (!first) std::cout << '\t';
            print(c);
            first = false;
        }
        std::cout << '\n';
    }
    // The option group's value for the search commands (--mode), 0 unless given.
    int mode = 0;
    // The command's own flag (Command::flag) was given.
    bool flag = false;

    int notFound(const std::string& what) const {
        std::cerr << "tavorin-cli: " << what << '\n';
        return kNotFound;
    }

private:
    PathResolver paths_;
    bool raw_;
    std::optional<Catalogue> catalogue_;
};

uint32_t recordNumber(const std::string& arg) {
    uint32_t n = 0;
    const auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), n);
    if (ec != std::errc() || end != arg.data() + arg.size()) throw UsageError("not a record number: " + arg);
    return n;
}

int books(CliContext& cx, const std::vector<std::string>&) {
    BookTable& b = cx.catalogue().books();
    for (bool ok = b.goTop(); ok; ok = b.skip())
        cx.line({std::to_string(b.recno()), rtrim(b.codebook()), alltrim(b.name())});
    return kOk;
}

int chapters(CliContext& cx, const std::vector<std::string>& args) {
    ChapterTable& c = cx.catalogue().chapters();
    const std::string code = cx.text(args[0]);
    for (bool ok = c.seek(code); ok && textEquals(c.codebook(), code); ok = c.skip())
        cx.line({std::to_string(c.recno()), alltrim(c.name())});
    return kOk;
}

int header(CliContext& cx, const std::vector<std::string>& args) {
    BookTable& b = cx.catalogue().books();
    if (!b.findByCode(cx.text(args[0]))) return cx.notFound("no book with code " + args[0]);
    cx.print(read_book(b, fileUrl(cx.paths().baseDir())));
    return kOk;
}

// A chapter page, or the page the reader shows for a chapter whose text cannot be read (and why, on
// stderr).
template <class Page> int printPage(CliContext& cx, const ChapterTable& c, Page&& body) {
    try {
        cx.print(body());
        return kOk;
    } catch (const UnreadableChapter& e) {
        cx.print(unreadableChapterBody(c.name(), e));
        std::cerr << "tavorin-cli: " << e.what() << '\n';
        return kUnreadable;
    }
}

int page(CliContext& cx, const std::vector<std::string>& args) {
    ChapterTable& c = cx.catalogue().chapters();
    if (!c.go(recordNumber(args[0]))) return cx.notFound("no chapter record " + args[0]);
    return printPage(cx, c, [&] { return chapterPageBody(c); });
}

int search(CliContext& cx, const std::vector<std::string>& args) {
    const fulltext::Query q = fulltext::makeQuery(cx.text(args[0]), cx.mode);
    fulltext::ScanHooks hooks;
    hooks.found = [&](const fulltext::Hit& h) { cx.line({std::to_string(h.recno), h.title}); };
    hooks.skipped = [&](uint32_t recno, const std::string& why) {
        std::cout.flush(); // the lines keep their order where both streams go to one place
        std::cerr << "tavorin-cli: record " << recno << " skipped: " << why << '\n';
    };
    fulltext::ScanOptions opt;
    opt.threads = 0;
    const std::unique_ptr<fulltext::SearchIndex> index =
        fulltext::SearchIndex::openBeside(cx.catalogue().chapters());
    opt.index = index.get();
    const fulltext::ScanSummary sum = fulltext::scan(cx.catalogue().chapters(), q, hooks, opt);
    return sum.skipped ? kUnreadable : kOk;
}

// Checks the library's full-text index, and builds it anew when it is missing, stale or damaged (or
// always, with --rebuild).
int index(CliContext& cx, const std::vector<std::string>&) {
    const bool rebuild = cx.flag;
    const ChapterTable& chapters = cx.catalogue().chapters();
    const std::filesystem::path path = fulltext::indexPathFor(chapters);
    std::string why;
    if (!rebuild) {
        if (const auto found = fulltext::SearchIndex::open(chapters, path, why)) {
            const auto t0 = std::chrono::steady_clock::now();
            if (found->check(why)) {
                const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                std::cout << "index " << path.string() << " is sound: " << found->chapterCount()
                          << " chapters, " << found->wordCount() << " words, " << found->fileBytes()
                          << " bytes (checked in " << s << " s)\n";
                return kOk;
            }
        }
        std::cout << "index " << path.string() << ": " << why << "; building it\n";
    }
    const auto t0 = std::chrono::steady_clock::now();
    const fulltext::IndexBuildReport r = fulltext::buildIndex(chapters, path);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::cout << "index " << path.string() << " built in " << s << " s on " << r.threads << " threads ("
              << r.parts << " parts): " << r.chapters << " chapters, " << r.words << " words, "
              << r.indexBytes << " bytes for " << r.textBytes << " bytes of text";
    if (r.textBytes)
        std::cout << " (" << static_cast<double>(r.indexBytes) / static_cast<double>(r.textBytes) << " x)";
    std::cout << '\n';
    if (r.unreadable) std::cout << r.unreadable << " chapters could not be read\n";
    return kOk;
}

int resultPage(CliContext& cx, const std::vector<std::string>& args) {
    Catalogue& c = cx.catalogue();
    if (!c.chapters().go(recordNumber(args[0]))) return cx.notFound("no chapter record " + args[0]);
    const fulltext::Query q = fulltext::makeQuery(cx.text(args[1]), cx.mode);
    return printPage(cx, c.chapters(), [&] {
        return resultpage::resultPageBody(c.books(), c.chapters(), q, cx.mode, fileUrl(cx.paths().baseDir()));
    });
}

struct Command {
    const char* name;
    const char* arguments; // for the usage text
    size_t argumentCount;
    int (*run)(CliContext&, const std::vector<std::string>&);
    const char* what;
    bool modeOption = false;    // takes --mode M among its arguments
    const char* flag = nullptr; // a flag it takes among its arguments
};

// New commands are one function and one row here.
const Command kCommands[] = {
    {"books", "", 0, books, "books in table order: record, code, title"},
    {"chapters", "CODE", 1, chapters, "chapters of a book in index order: record, title"},
    {"header", "CODE", 1, header, "the book header fragment of a book"},
    {"page", "RECNO", 1, page, "the chapter page body of a chapter record"},
    {"search", "[--mode 0|1|2] TERM", 1, search, "full-text search in scan order: record, title", true},
    {"result-page", "RECNO [--mode 0|1|2] TERM", 2, resultPage,
     "the page body opening a search result writes", true},
    {"index", "[--rebuild]", 0, index,
     "checks the full-text index data\\LibList.tsi, or builds it when missing, stale or damaged", false,
     "--rebuild"},
};

// Removes "--mode M" from the arguments and returns M (0 when absent).
int takeMode(std::vector<std::string>& args) {
    const auto it = std::find(args.begin(), args.end(), "--mode");
    if (it == args.end()) return 0;
    if (it + 1 == args.end()) throw UsageError("--mode needs 0, 1 or 2");
    const std::string& v = *(it + 1);
    if (v != "0" && v != "1" && v != "2") throw UsageError("--mode needs 0, 1 or 2, not " + v);
    const int mode = v[0] - '0';
    args.erase(it, it + 2);
    return mode;
}

void usage(std::ostream& os) {
    os << "usage: tavorin-cli [--dir DIR] [--raw] COMMAND [ARGS]\n"
          "  --dir DIR  installation folder holding data\\LibMain and data\\LibList (default: current)\n"
          "  --raw      texts as cp1256 bytes instead of UTF-8\n";
    for (const Command& c : kCommands)
        os << "  " << c.name << (*c.arguments ? " " : "") << c.arguments << "  " << c.what << '\n';
    os << "exit status: 0 done; 1 no such book or chapter; 2 wrong usage or tables that cannot be opened;\n"
          "  3 chapters whose text cannot be read: search lists the others and names each one passed over\n"
          "  on stderr, page and result-page print the page the reader shows for such a chapter\n";
}

int run(int argc, char** argv) {
    std::filesystem::path dir = ".";
    bool raw = false;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--dir") {
            if (++i >= argc) throw UsageError("--dir needs a folder");
            dir = std::filesystem::path(std::u8string(argv[i], argv[i] + std::strlen(argv[i])));
        } else if (a == "--raw") {
            raw = true;
        } else if (a == "--help" || a == "-h") {
            usage(std::cout);
            return kOk;
        } else if (a.size() > 1 && a[0] == '-' && words.empty()) {
            throw UsageError("unknown option " + a);
        } else {
            words.push_back(a);
        }
    }
    if (words.empty()) throw UsageError("no command given");
    for (const Command& c : kCommands) {
        if (words[0] != c.name) continue;
        std::vector<std::string> args(words.begin() + 1, words.end());
        int mode = 0;
        if (c.modeOption) mode = takeMode(args);
        bool flag = false;
        if (c.flag) {
            const auto it = std::find(args.begin(), args.end(), c.flag);
            flag = it != args.end();
            if (flag) args.erase(it);
        }
        if (args.size() != c.argumentCount)
            throw UsageError(std::string(c.name) + " takes " +
                             (c.argumentCount ? c.arguments : "no arguments"));
        CliContext cx(dir, raw);
        cx.mode = mode;
        cx.flag = flag;
        return c.run(cx, args);
    }
    throw UsageError("unknown command " + words[0]);
}

} // namespace

} // namespace tavorin

int main(int argc, char** argv) {
#ifdef _WIN32
    // As on Linux: arguments in UTF-8 (the system hands them over in its ANSI code page) and output
    // byte for byte, with no carriage return put before each line feed.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> utf8;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &argc)) {
        for (int i = 0; i < argc; ++i)
            utf8.push_back(tavorin::utf8FromWide(wide[i]));
        LocalFree(wide);
    }
    std::vector<char*> args;
    for (std::string& a : utf8)
        args.push_back(a.data());
    args.push_back(nullptr);
    argv = args.data();
#endif
    // Only iostreams write: their own buffer takes a search's many lines in large writes.
    std::ios::sync_with_stdio(false);
    try {
        return tavorin::run(argc, argv);
    } catch (const tavorin::UsageError& e) {
        std::cerr << "tavorin-cli: " << e.what() << " (try --help)\n";
    } catch (const std::exception& e) {
        std::cerr << "tavorin-cli: " << e.what() << '\n';
    }
    return tavorin::kUsage;
}
