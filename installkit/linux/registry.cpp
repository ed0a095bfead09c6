// The registry on Linux: a key is a folder below its root folder, found without regard to letter case;
// its values lie in the INI file "key.ini" inside it, one "name=value" line each, in the order they
// were first written.
#include "installkit/linux/linux_platform.h"

#include "installkit/linux/posix_files.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace tavorin::installkit::linuxos {
namespace {

const char* const kValuesFile = "key.ini";

// Empty names are dropped, so "A\\B" with a doubled or trailing backslash still gives A and B, and
// an empty key gives no names at all, which stands for the root itself.
std::vector<std::string> keyNames(std::string_view key) {
    std::vector<std::string> names;
    std::string cur;
    for (char c : key) {
        if (c == '\\') {
            if (!cur.empty()) names.push_back(std::move(cur));
            // A moved-from string has no specified content, so it is emptied before the next name
            // is gathered.
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) names.push_back(std::move(cur));
    return names;
}

// Key names become folder names: a name that is no plain folder name names no key.
bool plainName(const std::string& n) {
    // "..", or a '/' inside a name, would lead keyDir out of the key's own folder, and a subkey
    // called key.ini would collide with its parent's values file.
    return n != "." && n != ".." && n.find('/') == std::string::npos && n != kValuesFile;
}

// Taking the byte as unsigned keeps both digit indexes within 0 to 15; a line feed, 0x0A, becomes
// \x0A.
std::string hex2(unsigned char c) {
    const char* digits = "0123456789ABCDEF";
    return std::string("\\x") + digits[c >> 4] + digits[c & 15];
}

// Backslashes, control characters and (in names) '=' and a leading '[' or ';' are written as escapes,
// so that any value survives a line of the file.
std::string escape(std::string_view s, bool name) {
    // The name a=b is written as a\x3Db, but a value keeps its '=' because separator stops at the
    // first one. '[' and ';' matter only at the start of a name, where readValues would take the
    // line for a heading or a comment.
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // text would fall under the test for control characters.
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c == 0x7F || (name && (c == '=' || (i == 0 && (c == '[' || c == ';')))))
            out += hex2(c);
        else
            out += char(c);
    }
    return out;
}

// Returns -1 for a character that is no hex digit; unescape tests for that before it uses the
// value.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Undoes escape in one pass from left to right. A doubled backslash is consumed as a pair, so
// \\x41 comes back as the four characters \x41 and not as the letter A. A backslash that begins
// neither form stays as it is, so C:\Books typed in by hand reads unchanged.
std::string unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && hexValue(s[i + 2]) >= 0 &&
                   hexValue(s[i + 3]) >= 0) {
            out += char(hexValue(s[i + 2]) * 16 + hexValue(s[i + 3]));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// The position of the first '=' that is not part of an escape.
size_t separator(const std::string& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        // The character after a backslash is passed over unseen. In \\=v, where the name is a
        // single backslash, the second backslash is skipped with the first and the '=' is found at
        // position 2.
        if (line[i] == '\\' && i + 1 < line.size()) {
            ++i;
            continue;
        }
        if (line[i] == '=') return i;
    }
    return std::string::npos;
}

using Values = std::vector<std::pair<std::string, std::string>>;

// A file that cannot be opened gives an empty list, so a key folder without key.ini is a key
// without values. write rebuilds the file from this list, so comments and other lines skipped here
// do not outlast the next write.
Values readValues(const fs::path& file) {
    Values values;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Accepts lines ended by CR LF. A carriage return that belongs to a value is not lost
        // here, since escape wrote it as \x0D.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '[' || line[0] == ';') continue;
        const size_t eq = separator(line);
        if (eq == std::string::npos) continue;
        values.emplace_back(unescape(std::string_view(line).substr(0, eq)),
                            unescape(std::string_view(line).substr(eq + 1)));
    }
    return values;
}

class IniRegistry final : public Registry {
public:
    IniRegistry(std::string machine, std::string user)
        : machine_(std::move(machine)), user_(std::move(user)) {}

    std::optional<std::string> read(Root root, std::string_view key, std::string_view name) override {
        const auto dir = keyDir(root, key, false);
        if (!dir) return std::nullopt;
        for (const auto& [n, v] : readValues(*dir / kValuesFile))
            if (equalsIgnoringCase(n, name)) return v;
        return std::nullopt;
    }

    bool keyExists(Root root, std::string_view key) override { return keyDir(root, key, false).has_value(); }

    void createKey(Root root, std::string_view key) override { keyDir(root, key, true); }

    void write(Root root, std::string_view key, std::string_view name, std::string_view value) override {
        writeValues(root, key, {{std::string(name), std::string(value)}});
    }

    void writeValues(Root root, std::string_view key, const Values& written) override {
        if (written.empty()) return;
        const fs::path dir = *keyDir(root, key, true);
        Values values = readValues(dir / kValuesFile);
        for (const auto& [name, value] : written) {
            bool replaced = false;
            for (auto& [n, v] : values)
                if (equalsIgnoringCase(n, name)) {
                    v = value;
                    replaced = true;
                    break;
                }
            if (!replaced) values.emplace_back(name, value);
        }
        std::ostringstream text;
        // The heading names the key as it is spelled on disk; it is only read by people.
        std::string heading = fs::path(dir).lexically_relative(rootDir(root)).string();
        for (char& c : heading)
            c = c == '/' ? '\\' : (static_cast<unsigned char>(c) < 0x20 ? '?' : c);
        text << '[' << heading << "]\n";
        for (const auto& [n, v] : values)
            text << escape(n, true) << '=' << escape(v, false) << '\n';
        if (const int err = replaceFile((dir / kValuesFile).string(), text.str(), 0644))
            throw InstallError("Cannot write the registry value " + written.front().first + " of " +
                               std::string(key) + ": " + systemErrorText(err));
    }

    bool deleteKey(Root root, std::string_view key) override {
        const auto dir = keyDir(root, key, false);
        // A key without names is the root folder itself, which remove_all must not get.
        if (!dir || keyNames(key).empty()) return false;
        std::error_code ec;
        // Subkeys are folders inside this one, so they go with it.
        fs::remove_all(*dir, ec);
        return !ec;
    }

private:
    const std::string& rootDir(Root root) const { return root == Root::LocalMachine ? machine_ : user_; }

    // Walks down one name at a time and takes over the spelling found on disk at each level. At a
    // missing level it creates a folder spelled as in key, or returns nullopt when create is
    // false; a bad name throws or returns nullopt by the same choice.
    std::optional<fs::path> keyDir(Root root, std::string_view key, bool create) {
        fs::path dir = rootDir(root);
        if (create) {
            std::error_code ec;
            // create_directories also returns false for a folder that was already there, so
            // is_directory decides, and ec only supplies the message.
            fs::create_directories(dir, ec);
            if (!fs::is_directory(dir))
                throw InstallError("Cannot open the registry key " + std::string(key) + ": " +
                                   (ec ? ec.message() : "not a folder"));
        } else if (!fs::is_directory(dir)) {
            return std::nullopt;
        }
        for (const std::string& n : keyNames(key)) {
            if (!plainName(n)) {
                if (create)
                    throw InstallError("Cannot open the registry key " + std::string(key) + ": bad name");
                return std::nullopt;
            }
            if (auto found = matchEntry(dir.string(), n, EntryKind::Directory)) {
                dir /= *found;
                continue;
            }
            if (!create) return std::nullopt;
            dir /= n;
            std::error_code ec;
            // The folder may have appeared since matchEntry looked, which makes create_directory
            // return false; only when there is still no folder is it an error.
            if (!fs::create_directory(dir, ec) && !fs::is_directory(dir))
                throw InstallError("Cannot create the registry key " + std::string(key) + ": " +
                                   (ec ? ec.message() : "a file of that name is in the way"));
        }
        return dir;
    }

    std::string machine_, user_;
};

} // namespace

// Nothing is touched on disk here; the root folders are made by the first createKey or write.
std::unique_ptr<Registry> makeRegistry(const std::string& machineKeys, const std::string& userKeys) {
    return std::make_unique<IniRegistry>(machineKeys, userKeys);
}

} // namespace tavorin::installkit::linuxos
