/*
 * Assembles a complete disc folder: catalogue, search index, pictures, sounds, texts, fonts, movie
 * player and programs. buildDisc() has an Assembler fill a temporary folder beside the target,
 * then renames it into place, so a failed build does not leave a half-written disc there. The
 * steps run in a fixed order because later ones read what earlier ones wrote or loaded, and each
 * is wrapped so that its errors carry its name. Files written through bytes(), copy() and
 * program() pass through place(), which keeps one spelling per folder, and the counts and warnings
 * gather in the shared DiscReport.
 */
#include "tools/discbuilder/disc_builder.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/dbf.h"
#include "reader/helpers/text.h"
#include "reader/library/catalogue.h"
#include "reader/library/catalogue_schema.h"
#include "reader/library/fulltext_index.h"
#include "reader/platform/programs.h"
#include "tools/discbuilder/disc_texts.h"
#include "tools/discbuilder/installer_pictures.h"
#include "tools/discbuilder/media.h"
#include "tools/discbuilder/menu_movie.h"
#include "tools/discbuilder/painting.h"
#include "tools/discbuilder/pictures.h"
#include "tools/discbuilder/sample_catalogue.h"
#include "tools/discbuilder/window_pictures.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string_view>

namespace fs = std::filesystem;

namespace tavorin::disc {
namespace {

// The result serves as a lookup key for paths that may differ in letter case. The cast to unsigned
// char is needed because std::tolower is undefined for negative values, which a signed char
// holding a non-ASCII byte would give.
std::string lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

fs::path makeTempDir(const fs::path& parent, const std::string& prefix) {
    // mkdtemp replaces the six X's inside the buffer itself, so the string must be writable and
    // afterwards holds the real name. The folder is made for its owner alone; buildDisc() widens
    // the mode before the swap.
    std::string templ = (parent / (prefix + "XXXXXX")).string();
    if (!mkdtemp(templ.data())) throw DiscError("cannot create a working folder in " + parent.string());
    return templ;
}

// The tiny catalogue used without a manifest: three short books, enough for every picture and list.
std::vector<BookWritten> writeTinyCatalogue(const fs::path& dataDir) {
    // The three ids are places counted from 1 in the menu's lists, and 0 keeps the book out of
    // that list: A01 is second among all books and first among the Arabic ones, with no place in
    // the Persian list.
    struct Tiny {
        const char *code, *title, *writer, *publisher;
        int lan, idall, idpersian, idarabic;
    };
    const Tiny books[] = {
        {"P01", "آداب مطالعه", "نویسنده نمونه", "Kelvarin Publisher", 1, 1, 1, 0},
        {"A01", "كتاب الأدب", "", "", 2, 2, 0, 1},
        {"P02", "گزیده‌ای از پندها", "", "Kelvarin Publisher", 1, 3, 2, 0},
    };
    // The writers below put their files into this folder, so it has to exist first.
    fs::create_directories(dataDir);
    std::vector<BookWritten> written;
    dbf::Writer main(dataDir / "LibMain.dbf", schema::libMainFields());
    dbf::Writer list(dataDir / "LibList.dbf", schema::libListFields());
    for (const Tiny& b : books) {
        // Values are matched to the schema's fields by position, so this order must follow
        // schema::libMainFields(). Text goes in as cp1256 and numbers as decimal digits.
        main.append({b.code, cp1256::fromUtf8(b.title), cp1256::fromUtf8(b.writer),
                     cp1256::fromUtf8(b.publisher), std::to_string(b.lan), std::to_string(b.idall),
                     std::to_string(b.idpersian), std::to_string(b.idarabic)});
        // The number of chapters written here must agree with the chapters value set in the
        // BookWritten below.
        for (int c = 1; c <= 2; ++c) {
            std::string name = cp1256::fromUtf8("فصل ") + std::to_string(c);
            std::string text = cp1256::fromUtf8("<p>متن نمونه فصل ") + std::to_string(c) +
                               cp1256::fromUtf8(" از کتاب ") + cp1256::fromUtf8(b.title) + ".</p>\r";
            list.append({b.code, name, text, ""});
        }
        // No credits are filled in, so texts() collects none from this catalogue.
        BookWritten w;
        w.code = b.code;
        w.titleUtf8 = b.title;
        w.title = cp1256::fromUtf8(b.title);
        w.lan = b.lan, w.idall = b.idall, w.idpersian = b.idpersian, w.idarabic = b.idarabic, w.chapters = 2;
        written.push_back(w);
    }
    // The search index step opens these tables next, so both are finished before returning.
    main.finish();
    list.finish();
    return written;
}

// A book as the reader will see it in data\LibMain.
struct StoredBook {
    std::string rawCode; // padding kept: the cover's file name
    QString title, writer;
    long long idall = 0, idpersian = 0, idarabic = 0;
};

// Reads the finished table through the reader's own BookTable, so covers and menu show the titles
// as stored, after the trip through cp1256, and not as the manifest spelled them. An empty table
// gives an empty list, since goTop() is then false.
std::vector<StoredBook> readBooks(const fs::path& libMain) {
    BookTable t(dbf::Table::open(libMain));
    std::vector<StoredBook> out;
    for (bool more = t.goTop(); more; more = t.skip()) {
        StoredBook b;
        b.rawCode = std::string(t.codebook());
        b.title = persianLetters(QString::fromStdString(cp1256::toUtf8(rtrim(t.name()))).trimmed());
        b.writer = persianLetters(QString::fromStdString(cp1256::toUtf8(rtrim(t.writer()))).trimmed());
        b.idall = t.idall();
        b.idpersian = t.idpersian();
        b.idarabic = t.idarabic();
        out.push_back(std::move(b));
    }
    return out;
}

// A book code becomes a file name: it must stay one plain name inside bookimage.
void checkCodeAsFileName(const std::string& raw) {
    // The trimmed code is tested for emptiness and dots, so that padding cannot hide a name such
    // as "..". The character tests run over the padded code because that is what becomes the file
    // name; padding spaces pass, being 0x20 and not below it.
    std::string_view code = rtrim(raw);
    if (code.empty() || code == "." || code == ".." ||
        raw.find_first_of("/\\:*?\"<>|") != std::string::npos ||
        std::any_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        throw DiscError("book code \"" + raw + "\" cannot name a cover picture");
}

// Fills one folder in one run(). The maps of spellings and painted pictures grow from step to
// step, so an object is meant for a single disc.
class Assembler {
public:
    // The options and the report are held by reference and must outlive the object.
    Assembler(fs::path root, const DiscOptions& options, DiscReport& report)
        : root_(std::move(root)), o_(options), report_(report) {}

    void run() {
        // Settled in three stages: the option wins, then the manifest's npmDir, then a search
        // upwards from the current folder.
        fs::path nodeModules = o_.nodeModules;
        std::vector<BookWritten> written;
        step("catalogue", [&] {
            if (o_.manifest.empty()) {
                written = writeTinyCatalogue(root_ / "CAB/data");
            } else {
                Manifest m = loadManifest(o_.manifest);
                if (nodeModules.empty()) nodeModules = m.npmDir;
                written = buildSampleCatalogue(m, root_ / "CAB/data");
            }
        });
        // Beside the chapter table, so that every search of the disc's library finds its index.
        step("search index", [&] {
            // Opens the tables written by the step before, through the reader's own path lookup,
            // and takes the index's path from the chapter table itself.
            Catalogue c = Catalogue::open(PathResolver(root_ / "CAB"));
            fulltext::buildIndex(c.chapters(), fulltext::indexPathFor(c.chapters()));
        });
        // This runs outside step(), so a failure here is reported without a step's name.
        if (nodeModules.empty()) nodeModules = findNodeModules();
        if (!fs::is_directory(nodeModules))
            throw DiscError("npm packages not found (tried " + nodeModules.string() + ")");

        // Comes before the covers, the menu movie and the other pictures, so the font is loaded by
        // the time the first of them is painted.
        step("face", [&] {
            const fs::path ttf = nodeModules / "vazirmatn/fonts/ttf";
            if (!loadFace(QString::fromStdString((ttf / "Vazirmatn-Regular.ttf").string()),
                          QString::fromStdString((ttf / "Vazirmatn-Bold.ttf").string())))
                throw DiscError("cannot load the Vazirmatn font from " + ttf.string());
        });

        std::vector<StoredBook> books;
        step("catalogue read back", [&] { books = readBooks(root_ / "CAB/data/LibMain.dbf"); });
        // Counts the records read back, including books with idall 0, which get no cover.
        report_.books = int(books.size());
        step("covers", [&] { covers(books); });
        step("menu movie", [&] { menu(books); });
        // Reader windows go first. A picture that an installer window names at the same path is
        // then skipped, because pictures() keeps the first one.
        step("window pictures", [&] {
            for (const layout::Window* w : layoutRegistry())
                pictures(*w, "CAB");
            for (const InstallerTable& t : installerLayoutRegistry())
                for (int scale : {1, 2})
                    pictures(t.window->name, atScale(paintInstallerWindow(*t.window, scale), scale),
                             t.discFolder, installkit::layout::kColourKey);
        });
        step("pictures", [&] { loosePictures(); });
        step("sounds", [&] { sounds(); });
        step("texts", [&] { texts(written); });
        step("player", [&] { player(nodeModules); });
        step("fonts", [&] { fonts(nodeModules); });
        step("system files", [&] { bytes("System/SYSTEM.TXT", ""); });
        step("programs", [&] { programs(); });
        if (!o_.qtRuntime.empty()) step("qt runtime", [&] { qtRuntime(); });
        // Makes sure these folders are on the disc even when no step has put a file into them.
        for (const char* folder : {"CAB/effect", "CAB/fish", "CAB/FONT", "CAB/html"})
            fs::create_directories(root_ / folder);
    }

private:
    // Runs one stage and turns its errors into a DiscError that starts with the stage's name. The
    // specific handlers stand ahead of std::exception, which would otherwise take a BuildError and
    // lose its book and field.
    void step(const std::string& name, const std::function<void()>& fn) {
        try {
            fn();
        } catch (const DiscError& e) {
            throw DiscError(name + ": " + e.what());
        } catch (const BuildError& e) {
            // The book and field are added only where the message does not already contain them.
            // With book "P01", field "title" and the message "too long", the step "catalogue"
            // reports "catalogue: book P01: title: too long".
            const std::string what = e.what();
            std::string where;
            if (!e.book().empty() && what.find(e.book()) == std::string::npos)
                where += "book " + e.book() + ": ";
            if (!e.field().empty() && what.find(e.field()) == std::string::npos) where += e.field() + ": ";
            throw DiscError(name + ": " + where + what);
        } catch (const std::exception& e) {
            throw DiscError(name + ": " + e.what());
        }
    }

    fs::path findNodeModules() const {
        for (fs::path p = fs::current_path(); !p.empty(); p = p.parent_path()) {
            if (fs::is_directory(p / "node_modules")) return p / "node_modules";
            // The root folder is its own parent, so without this check the walk upwards would not
            // end.
            if (p == p.parent_path()) break;
        }
        // Nothing was found; run() then fails its folder check and shows this name in the error.
        return "node_modules";
    }

    // Folders of reader paths are matched without regard to letter case, as the reader finds them.
    fs::path place(const std::string& readerPath) {
        // Builds the path part by part, looking up each prefix in lower case. Once
        // "CAB/image/main.ico" is placed, "cab\Image\X.png" becomes "CAB/image/X.png": the known
        // folders keep their first spelling and the new file name keeps its own.
        std::string rel;
        std::string part;
        std::string path = readerPath;
        std::replace(path.begin(), path.end(), '\\', '/');
        size_t start = 0;
        while (start <= path.size()) {
            size_t end = path.find('/', start);
            if (end == std::string::npos) end = path.size();
            part = path.substr(start, end - start);
            start = end + 1;
            // Leading, doubled and trailing slashes give empty parts. Dropping them also keeps a
            // path that starts with a slash below root_.
            if (part.empty() || part == ".") continue;
            if (part == "..") throw DiscError("picture path leaves the disc: " + readerPath);
            std::string key = lower(rel + "/" + part);
            // emplace leaves an existing entry alone, so the first spelling wins and it->second is
            // right whether the entry is old or new. The file name is recorded too, so a later
            // write in other letter case reaches the same file.
            auto [it, fresh] = spelled_.emplace(key, rel.empty() ? part : rel + "/" + part);
            rel = it->second;
        }
        // A path made only of slashes and single dots would otherwise stand for the disc's root.
        if (rel.empty()) throw DiscError("empty path");
        fs::path full = root_ / rel;
        // Makes the folders above the file, so callers can open or copy to the result at once; the
        // last part itself is not created.
        fs::create_directories(full.parent_path());
        return full;
    }

    void bytes(const std::string& rel, const std::string& data) {
        fs::path full = place(rel);
        std::ofstream f(full, std::ios::binary | std::ios::trunc);
        f.write(data.data(), std::streamsize(data.size()));
        // Closing before the test makes an error in the final flush count as a failed write too.
        f.close();
        if (!f) throw DiscError("cannot write " + full.string());
    }
    void bytes(const std::string& rel, const std::vector<uint8_t>& data) {
        bytes(rel, std::string(data.begin(), data.end()));
    }

    // gifKey: a colour that a GIF keeps exactly (the installer windows' see-through silver).
    void image(const std::string& rel, const QImage& img, QRgb gifKey = 0) {
        // The extension alone chooses the format: GIF goes through a palette, the others through
        // Qt's image writer.
        std::string ext = lower(fs::path(rel).extension().string());
        ++report_.pictures;
        if (ext == ".gif") {
            std::vector<uint8_t> palette, indices;
            int key = -1;
            toPalette(img, gifKey, palette, indices, key);
            bytes(rel, media::gifFile(img.width(), img.height(), palette, indices, -1));
            return;
        }
        QByteArray data;
        // The buffer writes into data, which holds the whole encoded picture once the writer has
        // finished, so nothing reaches the disc when encoding fails.
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        // Both JPEG extensions map to "jpeg"; otherwise the text after the dot is the format's
        // name, so ".bmp" gives "bmp".
        QImageWriter w(&buffer, ext == ".jpg" || ext == ".jpeg" ? "jpeg" : QByteArray(ext.c_str() + 1));
        if (ext == ".jpg" || ext == ".jpeg") w.setQuality(92);
        // JPEG and BMP are written without an alpha channel; PNG keeps the picture's transparency.
        const bool opaque = ext == ".jpg" || ext == ".jpeg" || ext == ".bmp";
        if (!w.write(opaque ? img.convertToFormat(QImage::Format_RGB32) : img))
            throw DiscError("cannot encode " + rel + ": " + w.errorString().toStdString());
        bytes(rel, std::string(data.constData(), size_t(data.size())));
    }

    void covers(const std::vector<StoredBook>& books) {
        // Counts painted covers, not records, so a book skipped for idall 0 does not shift the
        // number given to the next cover.
        int index = 0;
        for (const StoredBook& b : books) {
            if (b.idall == 0) continue;
            // Has to run before the path is built, since place() would take a slash in the code
            // for a folder.
            checkCodeAsFileName(b.rawCode);
            image("CAB/images/bookimage/" + b.rawCode + ".png", paintCover(b.title, b.writer, index++));
        }
    }

    void menu(const std::vector<StoredBook>& books) {
        MenuLists lists;
        auto put = [](std::vector<QString>& list, long long id, const QString& title) {
            // Zero means that the book is not in this list. The upper limit bounds the resize
            // below, so one stray id cannot make the list huge.
            if (id <= 0 || id > 10000) return;
            // The list grows to the highest id seen. If id 3 comes first, it gets three entries
            // with the title at index 2, and the other two stay empty until their books come. A
            // repeated id replaces the earlier title.
            if (list.size() < size_t(id)) list.resize(size_t(id));
            list[size_t(id - 1)] = title;
        };
        for (const StoredBook& b : books) {
            put(lists.all, b.idall, b.title);
            put(lists.persian, b.idpersian, b.title);
            put(lists.arabic, b.idarabic, b.title);
        }
        MenuMovie movie = buildMenuMovie(lists);
        // Warnings are taken from this movie alone; the one at double scale is built from the same
        // lists.
        for (const std::string& w : movie.warnings)
            report_.warnings.push_back("menu movie: " + w);
        bytes("CAB/main.swf", movie.swf);
        // The same movie with pictures for screens at 200 %: the reader plays it there.
        bytes("CAB/main@2x.swf", buildMenuMovie(lists, 2).swf);
    }

    void pictures(const layout::Window& w, const std::string& under) {
        for (int scale : {1, 2})
            pictures(w.name, atScale(paintWindow(w, scale), scale), under);
    }

    void pictures(const char* window, const std::vector<Picture>& painted, const std::string& under,
                  QRgb gifKey = 0) {
        // The first picture painted for a path is kept, whatever its letter case in later windows.
        // A repeat of the same size is dropped silently, and one of another size adds a warning.
        for (const Picture& pic : painted) {
            // An empty folder adds no slash, so the picture's own path then starts at the disc's
            // root.
            std::string rel = (under.empty() ? "" : under + "/") + pic.readerPath.toStdString();
            std::replace(rel.begin(), rel.end(), '\\', '/');
            const std::string key = lower(rel);
            auto seen = painted_.find(key);
            if (seen != painted_.end()) {
                if (seen->second != pic.image.size())
                    report_.warnings.push_back(rel + " is named by " + window +
                                               " at another size; the first kept");
                continue;
            }
            painted_.emplace(key, pic.image.size());
            image(rel, pic.image, gifKey);
        }
    }

    // These files do not consult painted_, so one that shares its path with a window's picture
    // replaces it.
    void loosePictures() {
        for (int scale : {1, 2}) {
            auto name = [scale](const char* file) { return scaledName(file, scale).toStdString(); };
            bytes(name("CAB/splash.gif"), splashGif(paintSplash(scale)));
            // The splash is written through bytes(), which does not count pictures as image()
            // does.
            ++report_.pictures;
            image(name("CAB/back.jpg"), paintBackground(scale));
            image(name("CAB/inf_xp.bmp"), paintMessageIcon(MessageIcon::Information, scale));
            image(name("CAB/excl_xp.bmp"), paintMessageIcon(MessageIcon::Exclamation, scale));
            image(name("CAB/quest_xp.bmp"), paintMessageIcon(MessageIcon::Question, scale));
            image(name("CAB/stop_xp.bmp"), paintMessageIcon(MessageIcon::Stop, scale));
        }
        // The icons hold their 200 % sizes themselves.
        const std::vector<uint8_t> programIcon = iconFile(paintProgramIcon, {16, 32, 48, 64, 96, 256});
        // One icon is encoded once and stored under two paths.
        bytes("CAB/main.ico", programIcon);
        bytes("CAB/image/main.ico", programIcon);
        bytes("CAB/appwiz.ico", iconFile(paintWizardIcon, {16, 32, 64}));
        // Adds the three icon files, which also went through bytes().
        report_.pictures += 3;
    }

    void sounds() {
        using media::Note;
        // The same rate must reach both the synthesis and the file header, or the sounds would
        // play at another pitch and length.
        const int rate = 22050;
        bytes("CAB/click.wav", media::waveFile(media::synthesise({{1318.5, 0.07, 0.35}}, rate), rate));
        bytes("CAB/main.wav",
              media::waveFile(
                  media::synthesise(
                      {{523.25, 0.26, 0.35}, {659.25, 0.26, 0.35}, {783.99, 0.26, 0.35}, {1046.5, 0.9, 0.3}},
                      rate),
                  rate));
        bytes("CAB/printer.wav",
              media::waveFile(media::synthesise({{880, 0.12, 0.3}, {0, 0.04, 0}, {659.25, 0.2, 0.3}}, rate),
                              rate));
    }

    void texts(const std::vector<BookWritten>& written) {
        // The vector keeps the order of first appearance while the set only detects repeats:
        // credits A, B from one book and B, C from the next give A, B, C.
        std::vector<std::string> credits;
        std::set<std::string> seen;
        for (const BookWritten& b : written)
            for (const std::string& c : b.credits)
                if (seen.insert(c).second) credits.push_back(c);
        for (const HelpPage& p : helpPages(credits))
            bytes("CAB/" + p.file, p.bytes);
        bytes("CAB/title.txt", titleText());
        bytes("CAB/timer.txt", timerText());
        bytes("CAB/NOTEPAD2.rpt", notepadReport());
    }

    void copy(const fs::path& from, const std::string& rel) {
        // Tested beforehand so that the error names the missing source file.
        if (!fs::is_regular_file(from)) throw DiscError("missing " + from.string());
        fs::path to = place(rel);
        // Without this option copy_file fails when the target exists, which can happen when two
        // sources map to one path.
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    }

    void player(const fs::path& nodeModules) {
        const fs::path dir = nodeModules / "@ruffle-rs/ruffle";
        // Checked before the listing, since directory_iterator throws a less telling error for a
        // missing folder.
        if (!fs::is_regular_file(dir / "ruffle.js")) throw DiscError("Ruffle not found in " + dir.string());
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            // Takes the loader, its core scripts, the WebAssembly files and the licences. The
            // extension test leaves out source maps: "core.ruffle.x.js.map" has the extension
            // ".map".
            const bool wanted = name == "ruffle.js" ||
                                (name.rfind("core.ruffle.", 0) == 0 && e.path().extension() == ".js") ||
                                e.path().extension() == ".wasm" || name.rfind("LICENSE", 0) == 0;
            if (wanted && e.is_regular_file()) copy(e.path(), "CAB/DLL/ruffle/" + name);
        }
    }

    void fonts(const fs::path& nodeModules) {
        // The same sorted list drives both the copying and FONT.TXT, so every font copied has its
        // entry there.
        const std::vector<DiscFont> list = discFonts(nodeModules);
        for (const DiscFont& f : list)
            copy(f.source, "Fonts/" + f.file);
        bytes("Fonts/FONT.TXT", fontList(list));
        copy(nodeModules / "vazirmatn/OFL.txt", "CAB/licences/Vazirmatn-OFL.txt");
        for (auto [pkg, name] : {std::pair{"fonts-hosny-amiri", "Amiri"}, {"fonts-farsiweb", "FarsiWeb"}}) {
            // These notices come from the system's documentation folder and are skipped where
            // absent, while a missing Vazirmatn licence stops the build.
            fs::path copyright = fs::path("/usr/share/doc") / pkg / "copyright";
            if (fs::is_regular_file(copyright))
                copy(copyright, std::string("CAB/licences/") + name + "-copyright.txt");
        }
    }

    void programs() {
        if (o_.programs.empty()) return;
        // The runtime's libraries, seen from each program's own folder; tavorin-cli needs no Qt.
        program("Tavorin", "CAB/Tavorin.dat", "$ORIGIN/qt/lib");
        program("uninstall", "CAB/uninstall.dat", "$ORIGIN/qt/lib");
        // The empty run path makes program() leave patchelf out.
        program("tavorin-cli", "CAB/tavorin-cli", "");
        // The loader replaces $ORIGIN with the program's own folder. setup lies at the disc's
        // root, one level above the others, so its path needs the CAB part to reach the same
        // libraries.
        program("setup", "setup", "$ORIGIN/CAB/qt/lib");
    }

    // A built program as the disc carries it: without its debug information and, with a runtime,
    // finding that runtime's libraries first. Anything but an ELF file is copied as it is.
    void program(const char* name, const std::string& rel, const std::string& runpath) {
        const fs::path from = o_.programs / name;
        // A program that was not built is left out without an error, so a partly filled folder
        // still gives a disc.
        if (!fs::is_regular_file(from)) return;
        const fs::path to = place(rel);
        // Zeroed, so a file shorter than four bytes cannot match the signature.
        char magic[4] = {};
        std::ifstream(from, std::ios::binary).read(magic, sizeof magic);
        // The E is written as \x45 because it is a hexadecimal digit: directly after \x7f it would
        // be read as part of that escape.
        if (std::string_view(magic, sizeof magic) == "\x7f\x45LF") {
            // strip writes its result to the disc and leaves the built program unchanged. patchelf
            // then edits that copy in place, so it has to come second.
            tool("strip", {"-o", to.string(), from.string()});
            if (!o_.qtRuntime.empty() && !runpath.empty())
                tool("patchelf", {"--set-rpath", runpath, to.string()});
        } else {
            copy(from, rel);
        }
        // Sets mode 0755 outright, whichever branch wrote the file.
        fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    }

    void tool(const std::string& name, const std::vector<std::string>& args) {
        const RunOutcome r = runProgram(name, args, std::chrono::minutes(2));
        if (!r.started) throw DiscError(name + " not found (scripts/install-deps installs it)");
        // The message names the last argument, so callers should put the file being worked on at
        // the end.
        if (r.exitCode != 0) throw DiscError(name + " failed on " + args.back());
    }

    // The runtime under CAB/qt (setup copies it with the rest), and a qt.conf beside each program and
    // beside the engine's helper process, which reads its own.
    void qtRuntime() {
        // All required pieces are checked before anything is linked, so an incomplete runtime
        // fails early and the message names the first missing piece.
        const fs::path from = o_.qtRuntime;
        for (const char* piece :
             {"lib", "plugins", "libexec/QtWebEngineProcess", "resources", "translations"})
            if (!fs::exists(from / piece))
                throw DiscError("no Qt runtime in " + from.string() + ": " + piece + " is missing");
        const fs::path to = place("CAB/qt");
        // place() creates only the folders above its path, so the runtime's own folder is made
        // here.
        fs::create_directories(to);
        for (const auto& e : fs::recursive_directory_iterator(from)) {
            // The iterator yields a folder before its contents, so each file's target folder
            // already exists.
            const fs::path target = to / e.path().lexically_relative(from);
            if (e.is_directory()) {
                fs::create_directories(target);
                continue;
            }
            std::error_code refused; // another volume
            // A hard link takes no further space. The error code replaces an exception, so a
            // refusal leads to a plain copy.
            fs::create_hard_link(e.path(), target, refused);
            if (refused) fs::copy_file(e.path(), target);
        }
        // Each prefix is relative to its own qt.conf: ".." from CAB/qt/libexec, "qt" from CAB and
        // "CAB/qt" from the root all lead to CAB/qt.
        bytes("CAB/qt/libexec/qt.conf", qtConf(".."));
        bytes("CAB/qt.conf", qtConf("qt"));
        bytes("qt.conf", qtConf("CAB/qt"));
    }

    // The temporary working folder, not the disc's final place.
    fs::path root_;
    const DiscOptions& o_;
    DiscReport& report_;
    // Lower-case path of each folder or file placed, with the spelling used on the disc.
    std::map<std::string, std::string> spelled_;
    // Lower-case path of each window picture written, with its size, to spot repeats.
    std::map<std::string, QSize> painted_;
};

} // namespace

// Gives sources and names without checking that the files exist; a missing one is found when
// fonts() copies it.
std::vector<DiscFont> discFonts(const fs::path& nodeModules) {
    const fs::path vazir = nodeModules / "vazirmatn/fonts/ttf";
    const fs::path amiri = "/usr/share/fonts/opentype/fonts-hosny-amiri";
    const fs::path farsiweb = "/usr/share/fonts/truetype/farsiweb";
    std::vector<DiscFont> fonts = {
        {vazir / "Vazirmatn-Regular.ttf", "Vazirmatn-Regular.ttf", "Vazirmatn (TrueType)"},
        {vazir / "Vazirmatn-Bold.ttf", "Vazirmatn-Bold.ttf", "Vazirmatn Bold (TrueType)"},
        {amiri / "Amiri-Regular.ttf", "Amiri-Regular.ttf", "Amiri (TrueType)"},
        {amiri / "Amiri-Bold.ttf", "Amiri-Bold.ttf", "Amiri Bold (TrueType)"},
        // The Uthmani Quran's marks and signs, with the room their lines need (the reading view).
        {amiri / "AmiriQuran.ttf", "AmiriQuran.ttf", "Amiri Quran (TrueType)"},
        {farsiweb / "nazli.ttf", "nazli.ttf", "Nazli (TrueType)"},
        {farsiweb / "nazlib.ttf", "nazlib.ttf", "Nazli Bold (TrueType)"},
        {farsiweb / "titr.ttf", "titr.ttf", "Titr Bold (TrueType)"},
        {farsiweb / "homa.ttf", "homa.ttf", "Homa (TrueType)"},
    };
    // The installer pairs the k-th file of the folder's listing, in name order, with the k-th pair.
    std::sort(fonts.begin(), fonts.end(),
              [](const DiscFont& a, const DiscFont& b) { return a.file < b.file; });
    // The comparison goes by bytes, so capitals come before small letters: "Vazirmatn-Regular.ttf"
    // stands ahead of "homa.ttf". New entries may be added anywhere in the table above.
    return fonts;
}

// Two lines for each font, each ended by CR LF: "homa.ttf", then "Homa (TrueType)".
std::string fontList(const std::vector<DiscFont>& fonts) {
    std::string out;
    for (const DiscFont& f : fonts)
        out += f.file + "\r\n" + f.valueName + "\r\n";
    return out;
}

// The entries after Prefix are relative to it, so moving the runtime changes only the argument.
std::string qtConf(const std::string& prefix) {
    return "[Paths]\nPrefix=" + prefix +
           "\n"
           "Libraries=lib\nLibraryExecutables=libexec\nPlugins=plugins\nData=.\nTranslations=translations\n";
}

DiscReport buildDisc(const DiscOptions& options) {
    if (options.out.empty()) throw DiscError("no output folder given");
    fs::path target = fs::absolute(options.out).lexically_normal();
    // A path given with a trailing slash, such as "out/disc/", has an empty file name after
    // normalising; its parent is "out/disc" itself.
    if (target.filename().empty()) target = target.parent_path();
    const fs::path parent = target.parent_path();
    fs::create_directories(parent);
    const std::string name = target.filename().string();
    // Made beside the target so that the renames below stay within one file system, where a folder
    // can be moved whole. This stands before the try block because there is nothing to remove if
    // it fails.
    const fs::path work = makeTempDir(parent, "." + name + ".new-");
    DiscReport report;
    try {
        Assembler(work, options, report).run();
        // The working folder was made for its owner alone, and the rename carries its mode over to
        // the finished disc.
        fs::permissions(work, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        if (fs::exists(target)) {
            // The old disc is moved aside, not deleted, so it can be put back. POSIX lets a folder
            // be renamed onto an empty one, which this fresh folder is.
            const fs::path old = makeTempDir(parent, "." + name + ".old-");
            fs::rename(target, old);
            try {
                fs::rename(work, target);
            } catch (...) {
                // The new disc could not take its place, so the old one returns to it before the
                // error goes on.
                fs::rename(old, target);
                throw;
            }
            std::error_code ignored;
            // The new disc is already in place, so failing to delete the old one does not fail the
            // build.
            fs::remove_all(old, ignored);
        } else {
            fs::rename(work, target);
        }
    } catch (const DiscError&) {
        std::error_code ignored;
        // The error code keeps a failed clean-up from replacing the error that is being reported.
        fs::remove_all(work, ignored);
        throw;
    } catch (const std::exception& e) {
        std::error_code ignored;
        fs::remove_all(work, ignored);
        // File system and other standard errors leave as DiscError as well, so a caller can handle
        // one type.
        throw DiscError(std::string("writing the disc: ") + e.what());
    }
    return report;
}

} // namespace tavorin::disc
