// discbuilder: writes a library disc folder, or a large synthetic library for benchmarks.
#include "tools/discbuilder/disc_builder.h"
#include "tools/discbuilder/sample_catalogue.h"
#include "tools/discbuilder/synthetic_library.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// Goes to standard output for --help and to standard error ahead of a usage mistake. It repeats
// limits and defaults that the code below sets, such as the seed of 1, so both must change
// together.
const char* usage =
    "Usage:\n"
    "  discbuilder --manifest FILE --out DIR [--node-modules DIR] [--programs DIR] [--qt-runtime DIR]\n"
    "      Writes a complete library disc into DIR: setup, CAB\\ (program, catalogue tables, covers,\n"
    "      window pictures, menu movie, sounds, help pages, report definition, player), System\\ and\n"
    "      Fonts\\. The books come from the manifest (sample/manifest.json); without --manifest a tiny\n"
    "      built-in catalogue of three books is used. DIR is replaced only when the whole disc is written.\n"
    "      --node-modules DIR  npm packages (fonts, player); default: node_modules beside the manifest's\n"
    "                          folder, else the nearest node_modules above the current folder\n"
    "      --programs DIR      folder of the built Tavorin, setup, uninstall and tavorin-cli; default:\n"
    "                          this program's folder; programs that are not there are left out of the\n"
    "                          disc; ELF programs are stripped of their debug information\n"
    "      --qt-runtime DIR    the Qt runtime that qt_runtime.sh assembled (its qt folder): the disc\n"
    "                          carries it as CAB\\qt and its programs run on it; without it they use\n"
    "                          the system's Qt\n"
    "  discbuilder --synthetic BOOKS CHAPTERS BYTES OUT [--seed N] [--vowel-arabic [--references]]\n"
    "      Writes OUT/data/LibMain.dbf and OUT/data/LibList.dbf (+ memo): BOOKS books, CHAPTERS\n"
    "      chapters in all and about BYTES bytes of chapter text, the same for the same seed (default 1).\n"
    "      --vowel-arabic  the Arabic books' texts are vowelled as the sample Qurans are\n"
    "      --references    and written as the Uthmani script writes them, the characters the code page\n"
    "                      lacks as references (the same library otherwise)\n"
    "  discbuilder --help\n";

// Accepts a decimal number only when the whole text is used up: "12x" stops at the x and fails.
// The empty string is refused beforehand, because strtoull would report it as 0 with nothing left
// over. A leading minus is refused because strtoull would wrap "-1" round to a huge value. The
// value may be overwritten even when the result is false.
bool number(const char* text, unsigned long long& value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // otherwise be taken for a new one.
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return errno == 0 && *end == 0 && text[0] != '-';
}

// Returns the exit status, so that callers can report and leave in one statement.
int fail(const std::string& message) {
    std::cerr << "discbuilder: " << message << "\n";
    return 1;
}

// i is the position of --synthetic, and main has checked that four arguments follow it. Everything
// after OUT is read here, not by main's loop.
int synthetic(int argc, char** argv, int i) {
    unsigned long long books, chapters, bytes, seed = 1;
    // The order of the tests counts: the numbers start without a value and are compared only after
    // all three have been parsed. The upper limits also let BOOKS and CHAPTERS fit an int when
    // they are cast below.
    if (!number(argv[i + 1], books) || !number(argv[i + 2], chapters) || !number(argv[i + 3], bytes) ||
        books == 0 || books > 1000000 || chapters < books || chapters > 100000000)
        return fail("--synthetic: BOOKS, CHAPTERS and BYTES must be whole numbers, CHAPTERS at least BOOKS");
    std::string out = argv[i + 4];
    bool vowel = false, references = false;
    for (int k = i + 5; k < argc; ++k) {
        // A --seed whose number is absent or malformed fails this condition as a whole and ends up
        // reported as an unknown argument.
        if (std::strcmp(argv[k], "--seed") == 0 && k + 1 < argc && number(argv[k + 1], seed)) {
            ++k;
        } else if (std::strcmp(argv[k], "--vowel-arabic") == 0) {
            vowel = true;
        } else if (std::strcmp(argv[k], "--references") == 0) {
            references = true;
        } else {
            return fail(std::string("unknown argument ") + argv[k]);
        }
    }
    try {
        auto s = tavorin::disc::writeSyntheticLibrary(int(books), int(chapters), bytes, out, seed, vowel,
                                                      references);
        std::cout << "synthetic library in " << out << ": " << s.books << " books, " << s.chapters
                  << " chapters, " << s.textBytes << " bytes of text\n";
        return 0;
    } catch (const tavorin::disc::BuildError& e) {
        return fail(std::string("synthetic library: ") + e.what());
    } catch (const std::exception& e) {
        return fail(std::string("synthetic library: ") + e.what());
    }
}

} // namespace

int main(int argc, char** argv) {
    // Arguments are read before any Qt application exists, so --help, --synthetic and usage
    // mistakes end without creating one.
    tavorin::disc::DiscOptions options;
    bool programsGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i on to the value it returns, so the loop does not read that value as an option.
        // At the end of the list it returns null and leaves i alone.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--help" || a == "-h") {
            std::cout << usage;
            return 0;
        } else if (a == "--synthetic") {
            if (i + 4 >= argc) return fail("--synthetic needs BOOKS CHAPTERS BYTES OUT");
            return synthetic(argc, argv, i);
        } else if (a == "--manifest" || a == "--out" || a == "--node-modules" || a == "--programs" ||
                   a == "--qt-runtime") {
            // Fetched once for all five options, since each call uses up an argument. When an
            // option is repeated, its last value wins.
            const char* v = value();
            if (!v) return fail(a + " needs a value");
            if (a == "--manifest") options.manifest = v;
            if (a == "--out") options.out = v;
            if (a == "--node-modules") options.nodeModules = v;
            // The comma keeps both assignments under the if; a semicolon there would set the flag
            // for the other options too.
            if (a == "--programs") options.programs = v, programsGiven = true;
            if (a == "--qt-runtime") options.qtRuntime = v;
        } else {
            std::cerr << usage;
            return fail("unknown argument " + a);
        }
    }
    if (options.out.empty()) {
        std::cerr << usage;
        return fail("--out DIR is required");
    }

    // The tool paints without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin in this constructor, so the environment variable must be set
    // before it.
    QGuiApplication app(argc, argv);
    // applicationDirPath needs the application object, which is why the default is filled in here
    // and not while parsing.
    if (!programsGiven) options.programs = QCoreApplication::applicationDirPath().toStdString();
    try {
        tavorin::disc::DiscReport r = tavorin::disc::buildDisc(options);
        // Warnings go to standard error and leave the exit status at 0; only an exception makes it
        // 1.
        for (const std::string& w : r.warnings)
            std::cerr << "discbuilder: warning: " << w << "\n";
        std::cout << "disc written to " << options.out.string() << ": " << r.books << " books, " << r.pictures
                  << " pictures\n";
        return 0;
    } catch (const std::exception& e) {
        return fail(std::string(e.what()) + " (no disc written)");
    }
}
