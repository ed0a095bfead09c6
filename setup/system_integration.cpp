// The steps that tie an installation into the system: shared system files, fonts, the record file
// INSTALL.CFG, the two shortcuts and the uninstall key.
#include "setup/form3_core.h"

namespace tavorin::setup {

using installkit::InstallError;
using installkit::Root;

std::vector<std::string> Installer::readLines(const std::string& file) const {
    // A list names the files of one folder: a longer file is no list (a device in its place would
    // never end).
    constexpr size_t kListLimit = 1 << 20;
    const std::optional<std::string> bytes = platform_.files->readFile(file, kListLimit);
    if (!bytes) throw InstallError("Cannot read \"" + file + "\"");
    std::vector<std::string> lines;
    for (size_t start = 0; start < bytes->size();) {
        size_t end = bytes->find('\n', start);
        if (end == std::string::npos) end = bytes->size();
        std::string line = bytes->substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back(); // the line's end, not its text
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

namespace {
// A line of a list file names a file of one folder: never a path that leads elsewhere.
bool plainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}
} // namespace

void Installer::InstallSystemFiles() {
    const std::string systemDir = platform_.folders->systemDirectory(major_);
    const std::string source = disc("System");
    installkit::Files& files = *platform_.files;
    if (!files.isDirectory(source)) return;
    files.createDirectories(systemDir); // a failure shows when the first file is copied into it
    for (const installkit::DirEntry& e : files.list(source)) {
        if (e.directory || e.system || e.size == 0) continue;
        const std::string destination = join(systemDir, e.name);
        if (!files.exists(destination)) CopyOneFile(join(source, e.name), destination);
    }
    const std::string list = disc("SYSTEM\\SYSTEM.TXT");
    if (!files.isFile(list)) return;
    for (const std::string& name : readLines(list)) {
        if (!plainFileName(name)) continue;
        const std::string library = files.resolve(join(systemDir, name));
        if (files.isFile(library)) platform_.shell->registerServer(library);
    }
}

void Installer::InstallFonts() {
    const std::string fontsDir = platform_.folders->fontsDirectory();
    const std::string source = disc("Fonts");
    installkit::Files& files = *platform_.files;
    if (!files.isDirectory(source)) return;
    const std::string listName = "FONT.TXT";
    const std::string list = disc("FONTS\\" + listName);
    fontPairs_.clear();
    fontListComplete_ = false;
    if (files.isFile(list)) {
        // Every pair is kept, also beyond twenty: the k-th font file takes the k-th pair.
        const std::vector<std::string> lines = readLines(list);
        for (size_t i = 0; i < lines.size(); i += 2)
            fontPairs_.emplace_back(lines[i], i + 1 < lines.size() ? lines[i + 1] : std::string());
        fontListComplete_ = true;
    }
    files.createDirectories(fontsDir); // a failure shows when the first font is copied into it
    // Each font's values are entered before its file is copied; both keys are written once, after
    // the last font or the one whose copy failed.
    std::vector<std::pair<std::string, std::string>> values;
    auto enter = [&] {
        for (const char* key : kFontKeys)
            platform_.registry->writeValues(Root::LocalMachine, key, values);
    };
    size_t k = 0;
    for (const installkit::DirEntry& e : files.list(source)) {
        if (e.directory || e.system || e.size == 0) continue;
        if (e.name.size() == listName.size() &&
            std::equal(e.name.begin(), e.name.end(), listName.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            continue;
        const std::string destination = join(fontsDir, e.name);
        // A font without a pair of its own is entered as without a list: its file name and its path.
        const bool paired = fontListComplete_ && k < fontPairs_.size();
        const std::string name = paired ? fontPairs_[k].second : e.name;
        const std::string data = paired ? fontPairs_[k].first : destination;
        ++k;
        values.emplace_back(name, data);
        try {
            if (!files.exists(destination)) CopyOneFile(join(source, e.name), destination);
        } catch (const InstallError&) {
            enter();
            throw;
        }
    }
    enter();
}

void Installer::writeInstallCfg() {
    const std::string text = "nilvarast\r\n\r\n" + names.installFolder + "\r\n" + names.productName + "\r\n" +
                             names.persianTitle + "\r\nKelvarin Publisher\r\n";
    // A failure here is not reported: nothing reads the file back.
    platform_.files->writeFile(join(target_, "INSTALL.CFG"), text);
}

void Installer::CreateShortcutsAndKey() {
    std::string failure;
    try {
        const std::string program = target_ + installkit::kSep + names.productName + ".EXE";
        const std::string fileName = platform_.shell->shortcutFileName(names.persianTitle);
        const installkit::ShellFolders folders = platform_.folders->shellFolders();
        platform_.shell->saveShortcut(join(folders.desktop, fileName), program, target_, names.persianTitle);
        const std::string group = join(folders.programs, names.programGroup);
        platform_.files->createDirectory(group);
        platform_.shell->saveShortcut(join(group, fileName), program, target_, names.persianTitle);
    } catch (const InstallError& e) {
        failure = e.what();
    }
    // The key is written whether or not the shortcuts were made; their failure is reported after it.
    const std::string key = kUninstallKey + names.productName;
    platform_.registry->createKey(Root::LocalMachine, key);
    platform_.registry->writeValues(
        Root::LocalMachine, key,
        {
            {"UninstallString", target_ + installkit::kSep + "Uninstall.exe"},
            {"MainProgram", target_ + installkit::kSep + names.productName + ".exe"},
            {"DisplayName", names.productName},
            {"Publisher", "Velmorad Organization"},
            {"Author", "Orvandel"},
        });
    if (!failure.empty()) throw InstallError(failure);
}

} // namespace tavorin::setup
