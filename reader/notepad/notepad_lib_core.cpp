/*
 * Holds the notepad's rules that need no window: line breaks, file names, formats, the HTML file
 * and the shared notes buffer. Each NotesWatch enters itself in one list and keeps a copy of
 * fishtext as last seen; replace, close and appended first compare the buffer with those copies,
 * which is how passages added by the browser are found. The list has no lock, so watches must stay
 * on one thread.
 */
#include "reader/notepad/notepad_lib_core.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/state_file.h"
#include "reader/helpers/text.h"
#include "reader/platform/files.h"
#include "reader/platform/paths.h"

#include <algorithm>

namespace tavorin {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPassagesFormat = "tavorin-passages";
constexpr int kPassagesVersion = 1;

// Only ASCII letters change, so the bytes of a Persian name in the path pass through whole.
std::string upperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// The order of the list decides, not the place in the path: "/A.DOC/B.TXT" gives Txt because
// ".TXT" is tried first.
NotesFormat firstOf(std::string_view path, std::initializer_list<std::pair<const char*, NotesFormat>> order) {
    for (auto [ext, format] : order)
        if (path.find(ext) != std::string_view::npos) return format;
    return NotesFormat::None;
}

// The line breaks of a text in order: CR LF, CR or LF.
std::vector<std::string_view> breaks(std::string_view text) {
    // The views point at string literals and not into text, so they stay valid after it is gone.
    std::vector<std::string_view> out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            const bool pair = i + 1 < text.size() && text[i + 1] == '\n';
            out.push_back(pair ? "\r\n" : "\r");
            if (pair) ++i;
        } else if (text[i] == '\n') {
            out.push_back("\n");
        }
    }
    return out;
}

std::vector<NotesWatch*>& watches() {
    static std::vector<NotesWatch*> open;
    return open;
}

} // namespace

bool notesEmpty(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

std::string defaultNotesName(std::string_view date) {
    // The size test lets a shorter date through whole, where the subtraction would wrap. The
    // slashes are replaced below because they would split the name into folders.
    std::string tail(date.size() > 8 ? date.substr(date.size() - 8) : date);
    for (char& c : tail) {
        if (c == ' ') c = '0';
        if (c == '/') c = '-';
    }
    return "notepad_" + tail;
}

NotesFormat saveFormat(std::string_view p) {
    return firstOf(p, {{".TXT", NotesFormat::Txt},
                       {".XLS", NotesFormat::Xls},
                       {".DOC", NotesFormat::Doc},
                       {".HTM", NotesFormat::Htm}});
}

NotesFormat openFormat(std::string_view p) {
    return firstOf(p, {{".TXT", NotesFormat::Txt}, {".DOC", NotesFormat::Doc}, {".HTM", NotesFormat::Htm}});
}

NotesPath upperNotesPath(const fs::path& chosen) {
    NotesPath out;
    out.upper = upperAscii(chosen.string());
    fs::path folder = chosen.parent_path();
    std::error_code ec;
    // A folder missing under the given spelling is looked up again from its root. With ec a failed
    // check counts as missing and does not throw.
    if (!folder.empty() && !fs::exists(folder, ec))
        folder = PathResolver(folder.root_path()).resolve(folder.relative_path().string());
    const std::string name = upperAscii(chosen.filename().string());
    // A file of that name in another letter case is the same file, as on the disc's own system.
    const auto existing = findIgnoringCase(folder, name, EntryKind::Any);
    out.file = existing ? *existing : folder / pathFromText(name);
    return out;
}

std::vector<std::string> notesLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

std::string notesHtml(std::string_view text) {
    std::string out;
    auto line = [&out](std::string_view l) {
        out += l;
        out += "\r\n";
    };
    line("<HTML>");
    line("<HEAD>");
    line("<META http-equiv=\"content-type\"content=\"text/html; charset=windows-1256\">");
    line("<style>");
    line("a,a:link, A:visited, A:active,A:hover {text-decoration: none; color: blue; font: bold;}");
    line("</style>");
    // The literal is UTF-8 while the page declares windows-1256, the encoding the notes already
    // have, so it is converted here.
    line(cp1256::fromUtf8("<title>يادداشت</title>"));
    line("</HEAD>");
    line("<BODY dir=rtl STYLE=\"font-family: Tahoma\">");
    for (const std::string& l : notesLines(text))
        line("<BR>" + l);
    line("</BODY>");
    line("</HTML>");
    return out;
}

std::string boxDisplay(std::string_view notes) {
    std::string out;
    out.reserve(notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        if (notes[i] == '\r') {
            out += '\n';
            if (i + 1 < notes.size() && notes[i + 1] == '\n') ++i;
        } else {
            out += notes[i];
        }
    }
    return out;
}

// Breaks are matched by count from the start. With the original "a\rb\nc", the box "a\nx\nb\nc"
// gives "a\rx\nb\r\nc": the added break takes the second old one, and the last, having none left,
// becomes CR LF.
std::string notesFromBox(std::string_view box, std::string_view original) {
    const std::vector<std::string_view> old = breaks(original);
    std::string out;
    out.reserve(box.size() + old.size());
    size_t n = 0;
    for (char c : box) {
        if (c == '\n')
            out += n < old.size() ? old[n++] : (++n, std::string_view("\r\n"));
        else
            out += c;
    }
    return out;
}

std::string withCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        // A line feed already behind a carriage return is left alone, so CR LF is not doubled.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

NotesWatch::NotesWatch(SharedState& state) : state_(state), seen_(state.fishtext) {
    watches().push_back(this);
}

// The list holds plain pointers; one left behind would be followed by the next walk.
NotesWatch::~NotesWatch() {
    auto& all = watches();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// Serves every watch on this state, not just the caller's, since the caller may be about to
// overwrite the buffer. With "first\r" seen and "first\rsecond\r" found, "second\r" is added to
// appended_.
void NotesWatch::takeInAppends(SharedState& state) {
    for (NotesWatch* w : watches()) {
        if (&w->state_ != &state) continue;
        const std::string& now = state.fishtext;
        // The browser only appends; anything else (the menu emptying the buffer) is no passage.
        if (now.size() > w->seen_.size() && now.compare(0, w->seen_.size(), w->seen_) == 0)
            w->appended_ += now.substr(w->seen_.size());
        w->seen_ = now;
    }
}

// Only this watch forgets its passages. If the browser added "p1\r" while A and B were open and B
// clears, A still holds "p1\r" and writes it behind its box at close.
void NotesWatch::replace(const std::string& text) {
    takeInAppends(state_);
    appended_.clear();
    state_.fishtext = text;
    // Without this the next comparison could take the new text for a passage: "abc" after an empty
    // buffer looks like an append.
    for (NotesWatch* w : watches())
        if (&w->state_ == &state_) w->seen_ = text;
}

void NotesWatch::close(const std::string& box) {
    takeInAppends(state_);
    const std::string kept = box + appended_;
    if (!textEquals(state_.fishtext, kept)) state_.fishtext = kept;
    appended_.clear();
    for (NotesWatch* w : watches())
        if (&w->state_ == &state_) w->seen_ = state_.fishtext;
}

const std::string& NotesWatch::appended() {
    takeInAppends(state_);
    return appended_;
}

bool writeNotesFile(const fs::path& file, std::string_view bytes) {
    return replaceWholeFile(file, bytes);
}

// An unreadable file, a missing member and a value other than true all leave the option off.
bool sourceLineWanted(const fs::path& folder) {
    const std::optional<json::Object> file =
        readStateFile(folder, kPassagesFile, kPassagesFormat, kPassagesVersion);
    if (!file) return false;
    const auto it = file->find("sourceLine");
    return it != file->end() && it->second.boolean() == true;
}

bool setSourceLineWanted(const fs::path& folder, bool wanted) {
    json::Object members;
    members["sourceLine"] = wanted;
    return writeStateFile(folder, kPassagesFile, std::move(members), kPassagesFormat, kPassagesVersion);
}

} // namespace tavorin
