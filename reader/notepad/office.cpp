/*
 * Moves the notes' lines and text into LibreOffice files and back by running soffice as a child
 * process. The writers build a UTF-8 source file in a scratch folder and pass it to
 * convertWithOffice, which copies it into a second scratch folder, runs the suite there and
 * returns the bytes of the result. Only then is the target written, so a failed conversion throws
 * before the target is touched. Reading a document takes the same path, with the document itself
 * as the source.
 */
#include "reader/notepad/office.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/path_text.h"
#include "reader/notepad/notepad_lib_core.h"
#include "reader/platform/error.h"
#include "reader/platform/files.h"
#include "reader/platform/paths.h"
#include "reader/platform/programs.h"

#include <cstdlib>
#ifdef _WIN32
#include <random>
#endif

namespace tavorin {

namespace fs = std::filesystem;

namespace {

// A private folder for one conversion (input, output and the suite's profile), removed afterwards.
class Scratch {
public:
    Scratch() {
#ifdef _WIN32
        // A new folder of a random name in the user's own temporary folder; taken names are passed over.
        std::mt19937_64 rng{std::random_device{}()};
        for (int i = 0; i < 100 && path_.empty(); ++i) {
            const fs::path p = tempDirectory() / ("tavorin-office-" + std::to_string(rng()));
            std::error_code ec;
            // create_directory returns false for a folder that already exists, so path_ is set
            // only to one made here and the destructor never removes somebody else's.
            if (fs::create_directory(p, ec)) path_ = p;
        }
        if (path_.empty())
            throw ReaderError(errc::IoFailed, "cannot make a folder in " + tempDirectory().string());
#else
        std::string tmpl = (tempDirectory() / "tavorin-office-XXXXXX").string();
        // mkdtemp writes the name it chose over the X's in tmpl, which is why path_ is taken from
        // tmpl afterwards.
        if (!::mkdtemp(tmpl.data())) throw ReaderError(errc::IoFailed, "cannot make a folder in " + tmpl);
        path_ = tmpl;
#endif
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // A copy would remove the folder while the other object still works in it.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const fs::path& path() const {
        return path_;
    }

private:
    fs::path path_;
};

[[noreturn]] void fail(const fs::path& file, const std::string& why) {
    throw ReaderError(errc::IoFailed, "office suite: " + file.string() + ": " + why);
}

// Quotes the whole field and doubles the quotes inside: a"b becomes "a""b". An empty line becomes
// "", so it still takes a row.
std::string csvField(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

void replaceTarget(const fs::path& target, const std::string& bytes) {
    if (!writeNotesFile(target, bytes)) fail(target, "cannot be written");
}

} // namespace

std::optional<fs::path> findOfficeSuite() {
    return findProgram("soffice");
}

std::string convertWithOffice(const OfficeJob& job, const fs::path& input,
                              const std::vector<std::string>& filters, const std::string& convertTo) {
    Scratch scratch;
    // The suite names its output after its input, so the fixed base name tells where the result
    // will be. The extension is kept: NOTES.XLS is copied to notes.XLS.
    const fs::path in = scratch.path() / ("notes" + input.extension().string());
    const fs::path out = scratch.path() / "out";
    std::error_code ec;
    if (!fs::copy_file(input, in, ec)) fail(input, "cannot be read: " + ec.message());
    std::vector<std::string> args = {"-env:UserInstallation=" + fileUrl(scratch.path() / "profile"),
                                     "--headless", "--norestore", "--nolockcheck"};
    args.insert(args.end(), filters.begin(), filters.end());
    args.insert(args.end(), {"--convert-to", convertTo, "--outdir", out.string(), in.string()});
    const RunOutcome run = runProgram(job.soffice.string(), args, job.limit, job.whileWaiting);
    if (!run.started) fail(job.soffice, "cannot be started");
    if (run.timedOut) fail(input, "no answer in time");
    // The part before the colon is the output's extension: "xls:MS Excel 97" gives xls, hence
    // out/notes.xls. Without a colon the whole string is taken.
    const std::string ext = convertTo.substr(0, convertTo.find(':'));
    const auto bytes = readRegularFile(out / ("notes." + ext));
    // A readable output file is what counts as success; the exit code only goes into the message.
    if (!bytes) fail(input, "not converted (exit " + std::to_string(run.exitCode) + ")");
    return *bytes;
}

void writeSpreadsheet(const OfficeJob& job, const std::vector<std::string>& lines, const fs::path& target) {
    std::string csv;
    for (const std::string& l : lines)
        csv += csvField(cp1256::toUtf8(l)) + "\n";
    Scratch scratch;
    const fs::path source = scratch.path() / "notes.csv";
    if (createNewFile(source, csv) != CreateResult::Created) fail(source, "cannot be written");
    // Comma, double quote, UTF-8, from line 1; column A as text, so that no line turns into a number,
    // a date or a formula.
    replaceTarget(target,
                  convertWithOffice(job, source, {"--infilter=CSV:44,34,76,1,1/2"}, "xls:MS Excel 97"));
}

void writeDocument(const OfficeJob& job, std::string_view text, const fs::path& target) {
    std::string utf8;
    // Each line ends in a bare LF, which is the line end named in the import filter below.
    for (const std::string& l : notesLines(text))
        utf8 += cp1256::toUtf8(l) + "\n";
    Scratch scratch;
    const fs::path source = scratch.path() / "notes.txt";
    if (createNewFile(source, utf8) != CreateResult::Created) fail(source, "cannot be written");
    replaceTarget(target,
                  convertWithOffice(job, source, {"--infilter=Text (encoded):UTF8,LF,,,"}, "doc:MS Word 97"));
}

std::string readDocumentText(const OfficeJob& job, const fs::path& document) {
    std::string utf8 = convertWithOffice(job, document, {}, "txt:Text (encoded):UTF8");
    // A leading byte order mark belongs to the encoding, not the text, and would otherwise reach
    // fromUtf8 as a character.
    if (utf8.rfind("\xEF\xBB\xBF", 0) == 0) utf8.erase(0, 3);
    return withCrLf(cp1256::fromUtf8(utf8));
}

bool showInOffice(const fs::path& soffice, const char* module, const fs::path& file) {
    return startProgram(soffice.string(), {module, file.string()});
}

} // namespace tavorin
