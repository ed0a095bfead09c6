/*
 * Keeps the bookmarks as a list in memory and turns it into JSON and back, for the state file and
 * for exported files alike. Both directions go through fromMembers() and toMembers(), so the two
 * kinds of file share one layout, format name and version. Changes stay in memory until save() is
 * called. Two free functions serve the callers: one finds the chapter a bookmark belongs to now,
 * the other composes a name for a new bookmark.
 */
#include "reader/library/bookmarks.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/state_file.h"
#include "reader/helpers/text.h"
#include "reader/library/reading_places.h"

#include <algorithm>
#include <random>

namespace tavorin {

namespace {

constexpr std::string_view kFormat = "tavorin-bookmarks";
constexpr int kVersion = 1;

// Words a bookmark's name takes from its place, and characters at most.
constexpr int kNameWords = 8;
// Compared with string sizes, so it counts bytes of UTF-8: 60 is room for about 30 Arabic letters.
constexpr size_t kNameWordChars = 60;

std::string freshId() {
    static std::mt19937_64 engine{std::random_device{}()};
    static const char* const hex = "0123456789abcdef";
    uint64_t r = engine();
    std::string id(16, '0');
    for (char& c : id) {
        c = hex[r & 15];
        r >>= 4;
    }
    return id;
}

// At most n bytes of UTF-8 text, cut between characters.
std::string_view utf8Prefix(std::string_view s, size_t n) {
    if (s.size() <= n) return s;
    // s[n] is the first byte left out; while it continues a character, the cut moves back. With a
    // two-byte letter at bytes 59 and 60 and n = 60, the cut falls at 59 and the letter is dropped
    // whole.
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return s.substr(0, n);
}

std::string text(const json::Value& e, std::string_view key) {
    const json::Value* v = e.get(key);
    return v && v->string() ? *v->string() : std::string();
}

// Entries without a parsable chapter key or an integer offset are skipped one by one, and the rest
// are kept. A missing "bookmarks" array gives an empty list, not an error.
std::vector<Bookmark> fromMembers(const json::Object& file) {
    std::vector<Bookmark> out;
    const auto it = file.find("bookmarks");
    const json::Array* list = it == file.end() ? nullptr : it->second.array();
    if (!list) return out;
    for (const json::Value& e : *list) {
        // The values follow the order of Bookmark's fields; reordering the struct would silently
        // swap the strings.
        Bookmark b{text(e, "id"),   cp1256::fromUtf8(text(e, "chapter")), 0, text(e, "name"), text(e, "book"),
                   text(e, "title")};
        const json::Value* offset = e.get("offset");
        if (!parsePlaceKey(b.chapter) || !offset || !offset->integer()) continue;
        b.offset = *offset->integer();
        if (b.id.empty()) b.id = freshId();
        out.push_back(std::move(b));
    }
    return out;
}

json::Object toMembers(const std::vector<Bookmark>& list) {
    json::Array a;
    a.reserve(list.size());
    for (const Bookmark& b : list) {
        json::Object o;
        o["id"] = b.id;
        o["chapter"] = cp1256::toUtf8(b.chapter);
        o["offset"] = b.offset;
        o["name"] = b.name;
        o["book"] = b.book;
        o["title"] = b.title;
        a.emplace_back(std::move(o));
    }
    json::Object members;
    members["bookmarks"] = std::move(a);
    return members;
}

} // namespace

Bookmarks Bookmarks::load(const std::filesystem::path& folder) {
    Bookmarks b;
    if (std::optional<json::Object> file = readStateFile(folder, kBookmarksFile, kFormat, kVersion))
        b.list_ = fromMembers(*file);
    return b;
}

bool Bookmarks::save(const std::filesystem::path& folder) const {
    return writeStateFile(folder, kBookmarksFile, toMembers(list_), kFormat, kVersion);
}

// The pointer leads into list_ and holds only until the list is next added to, removed from or
// imported into.
const Bookmark* Bookmarks::find(std::string_view id) const {
    for (const Bookmark& b : list_)
        if (b.id == id) return &b;
    return nullptr;
}

// An id already in the list is replaced too, so that find(), rename() and remove() reach the right
// bookmark.
void Bookmarks::add(Bookmark b) {
    if (b.id.empty() || find(b.id)) b.id = freshId();
    list_.insert(list_.begin(), std::move(b));
}

bool Bookmarks::rename(std::string_view id, std::string name) {
    for (Bookmark& b : list_)
        if (b.id == id) {
            b.name = std::move(name);
            return true;
        }
    return false;
}

bool Bookmarks::remove(std::string_view id) {
    const auto it = std::find_if(list_.begin(), list_.end(), [&](const Bookmark& b) { return b.id == id; });
    if (it == list_.end()) return false;
    list_.erase(it);
    return true;
}

std::string Bookmarks::exportText() const {
    return stateFileText(toMembers(list_), kFormat, kVersion);
}

// Each entry is compared with the list as it grows, so repeats inside the file are dropped as
// well. A known bookmark keeps its present name. Zero means a valid file with nothing new.
std::optional<size_t> Bookmarks::importText(std::string_view text) {
    const std::optional<json::Object> file = parseStateText(text, kFormat, kVersion);
    if (!file) return std::nullopt;
    size_t added = 0;
    for (Bookmark& b : fromMembers(*file)) {
        const bool known = std::any_of(list_.begin(), list_.end(), [&](const Bookmark& o) {
            return o.id == b.id || (o.chapter == b.chapter && o.offset == b.offset);
        });
        if (known) continue;
        list_.push_back(std::move(b));
        ++added;
    }
    return added;
}

// If the key names record 40 but the title now stands only at record 52 of the same book, the
// result is 52; if it also stands at 60, there is none. Without a stored title the key alone
// decides. Only the table's title is trimmed, so the stored one must carry no outer blanks.
std::optional<uint32_t> findBookmark(const ChapterTable& chapters, const Bookmark& b) {
    const std::optional<ChapterRef> ref = parsePlaceKey(b.chapter);
    if (!ref) return std::nullopt;
    const std::string title = cp1256::fromUtf8(b.title);
    const auto titled = [&](uint32_t recno) {
        return b.title.empty() || alltrim(chapters.nameOf(recno)) == title;
    };
    if (findPlace(chapters, b.chapter) && titled(ref->recno)) return ref->recno;
    if (b.title.empty()) return std::nullopt;
    std::optional<uint32_t> found;
    for (uint32_t recno : chapters.physicalOrder()) {
        if (rtrim(chapters.codebookOf(recno)) != ref->code || !titled(recno)) continue;
        if (found) return std::nullopt; // two chapters of that title: which one is not known
        found = recno;
    }
    return found;
}

// Empty parts take their separators with them: "A", "B" and "one two" give "A - B: one two…",
// while "B" alone stays "B".
std::string bookmarkName(std::string_view book, std::string_view chapter, std::string_view words) {
    std::string name(book);
    if (!chapter.empty()) name += (name.empty() ? "" : " - ") + std::string(chapter);
    // The first words, whole, as far as they go within the limits.
    std::string first;
    int count = 0;
    size_t i = 0;
    while (count < kNameWords && i < words.size()) {
        while (i < words.size() &&
               (words[i] == ' ' || words[i] == '\n' || words[i] == '\r' || words[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < words.size() && words[i] != ' ' && words[i] != '\n' && words[i] != '\r' &&
               words[i] != '\t')
            ++i;
        if (i == start) break;
        const std::string_view word = words.substr(start, i - start);
        // After 55 bytes a word of 4 still fits (55 + 1 + 4 = 60), and one of 5 ends the name. The
        // first word is exempt and is cut by utf8Prefix() instead, so a very long one still leaves
        // something.
        if (!first.empty() && first.size() + 1 + word.size() > kNameWordChars) break;
        if (!first.empty()) first += ' ';
        first += utf8Prefix(word, kNameWordChars);
        ++count;
    }
    if (!first.empty()) name += (name.empty() ? "" : ": ") + first + "\xE2\x80\xA6"; // an ellipsis
    return name;
}

} // namespace tavorin
