/*
 * Builds and checks the text keys that tie a place to a chapter, counts the text in a page's HTML,
 * and keeps two lists in memory: the chapters last read and the session's visits. A key goes from
 * placeKey into ReadingPositions, through the state file, and back through parsePlaceKey, which
 * load uses to drop malformed entries. Whether the chapter still exists is settled separately by
 * findPlace against the chapter table. ReadingHistory is not written to disk; its index at_ marks
 * the page shown, so a place must be left before moving on.
 */
#include "reader/library/reading_places.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/state_file.h"
#include "reader/helpers/text.h"

#include <algorithm>

namespace tavorin {

namespace {

// Written by save and demanded by load; a file with format "x" or version 2 is set aside and the
// list starts empty.
constexpr std::string_view kPositionsFormat = "tavorin-positions";
constexpr int kPositionsVersion = 1;

// Where both kinds of chapter page open the chapter's text.
constexpr std::string_view kTextOpen = "<BR><p align=justify>";

// ASCII alone, whatever the locale: a code page letter above 0x7F after '<' must not open a tag.
bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

std::string placeKey(std::string_view code, uint32_t recno) {
    std::string digits = std::to_string(recno);
    return std::string(rtrim(code)) + "_" + std::string(10 - std::min<size_t>(10, digits.size()), '0') +
           digits + "_";
}

// Read from the end, because the code may itself hold underscores: the last twelve characters are
// "_", ten digits and "_", and at least one character of code must precede them. Record 0 and
// numbers beyond 32 bits are refused.
std::optional<ChapterRef> parsePlaceKey(std::string_view key) {
    if (key.size() < 13 || key.back() != '_' || key[key.size() - 12] != '_') return std::nullopt;
    uint32_t recno = 0;
    for (char c : key.substr(key.size() - 11, 10)) {
        if (c < '0' || c > '9') return std::nullopt;
        const uint64_t next = uint64_t(recno) * 10 + uint32_t(c - '0');
        if (next > UINT32_MAX) return std::nullopt;
        recno = uint32_t(next);
    }
    if (recno == 0) return std::nullopt;
    return ChapterRef{std::string(key.substr(0, key.size() - 12)), recno};
}

std::optional<uint32_t> findPlace(const ChapterTable& chapters, std::string_view key) {
    const std::optional<ChapterRef> ref = parsePlaceKey(key);
    if (!ref) return std::nullopt;
    const std::string_view code = chapters.codebookOf(ref->recno);
    // Making the key again from the table's own code checks book and record at once, and also
    // refuses a key whose code kept trailing blanks.
    if (code.empty() || placeKey(code, ref->recno) != key) return std::nullopt;
    return ref->recno;
}

// Each byte outside markup and references counts as one character, so the HTML must be in a
// single-byte code page; UTF-8 letters would count more than once.
int64_t htmlTextLength(std::string_view html) {
    int64_t n = 0;
    for (size_t i = 0; i < html.size();) {
        const char c = html[i];
        // A '<' before anything else is plain text: "a < b" counts five.
        if (c == '<' && i + 1 < html.size() &&
            (isAsciiLetter(html[i + 1]) || html[i + 1] == '/' || html[i + 1] == '!' || html[i + 1] == '?')) {
            const bool comment = html.compare(i, 4, "<!--") == 0;
            const size_t end = comment ? html.find("-->", i + 4) : html.find('>', i + 1);
            // Markup that is not closed swallows the rest, so counting ends here.
            if (end == std::string_view::npos) break;
            i = end + (comment ? 3 : 1);
            continue;
        }
        if (c == '&') {
            // A character reference: a name, or a number in decimal or hexadecimal.
            const bool numeric = i + 1 < html.size() && html[i + 1] == '#';
            const bool hex = numeric && i + 2 < html.size() && (html[i + 2] == 'x' || html[i + 2] == 'X');
            size_t j = i + 1 + (numeric ? 1 : 0) + (hex ? 1 : 0);
            const size_t from = j;
            uint64_t value = 0;
            for (; j < html.size() && j - i < 40; ++j) {
                const char d = html[j];
                const int digit = d >= '0' && d <= '9'          ? d - '0'
                                  : hex && d >= 'a' && d <= 'f' ? d - 'a' + 10
                                  : hex && d >= 'A' && d <= 'F' ? d - 'A' + 10
                                                                : -1;
                if (numeric ? digit < 0 : !(digit >= 0 || isAsciiLetter(d))) break;
                // Held at 0x110000, one past the last code point, so a long run of digits cannot
                // overflow and wrap into the two-unit range.
                if (numeric) value = std::min<uint64_t>(value * (hex ? 16 : 10) + uint64_t(digit), 0x110000);
            }
            // With no name or digits after it, as in "&;", the ampersand falls through and counts
            // as itself. The semicolon is optional.
            if (j > from) {
                n += value > 0xFFFF && value <= 0x10FFFF ? 2 : 1;
                i = j < html.size() && html[j] == ';' ? j + 1 : j;
                continue;
            }
        }
        if (c == '\r' && i + 1 < html.size() && html[i + 1] == '\n') ++i;
        ++n;
        ++i;
    }
    return n;
}

int64_t chapterTextStart(std::string_view body) {
    const size_t at = body.find(kTextOpen);
    return at == std::string_view::npos ? 0 : htmlTextLength(body.substr(0, at));
}

// ---- positions ----

ReadingPositions ReadingPositions::load(const std::filesystem::path& folder) {
    ReadingPositions p;
    const std::optional<json::Object> file =
        readStateFile(folder, kPositionsFile, kPositionsFormat, kPositionsVersion);
    if (!file) return p;
    const auto it = file->find("chapters");
    const json::Array* list = it == file->end() ? nullptr : it->second.array();
    if (!list) return p;
    for (const json::Value& e : *list) {
        const json::Value* key = e.get("chapter");
        const json::Value* offset = e.get("offset");
        if (!key || !key->string() || !offset || !offset->integer()) continue;
        const std::string k = cp1256::fromUtf8(*key->string());
        // The file lists the latest first, so of two entries for a chapter the first one wins.
        if (!parsePlaceKey(k) || p.find(k)) continue;
        p.entries_.push_back({k, *offset->integer()});
        if (p.entries_.size() == kRememberedChapters) break;
    }
    return p;
}

bool ReadingPositions::save(const std::filesystem::path& folder) const {
    json::Array list;
    list.reserve(entries_.size());
    for (const Entry& e : entries_) {
        json::Object o;
        o["chapter"] = cp1256::toUtf8(e.key);
        o["offset"] = e.offset;
        list.emplace_back(std::move(o));
    }
    json::Object members;
    members["chapters"] = std::move(list);
    return writeStateFile(folder, kPositionsFile, std::move(members), kPositionsFormat, kPositionsVersion);
}

std::optional<int64_t> ReadingPositions::find(std::string_view key) const {
    for (const Entry& e : entries_)
        if (e.key == key) return e.offset;
    return std::nullopt;
}

void ReadingPositions::remember(std::string_view key, int64_t offset) {
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
    // Erased before the insertion, so a chapter has one entry and the list's order stays the order
    // of reading.
    if (it != entries_.end()) entries_.erase(it);
    entries_.insert(entries_.begin(), Entry{std::string(key), offset});
    if (entries_.size() > kRememberedChapters) entries_.resize(kRememberedChapters);
}

// ---- history ----

bool Visit::samePage(const Visit& o) const {
    if (kind != o.kind || recno != o.recno) return false;
    return kind == Kind::Chapter ||
           (query.term == o.query.term && query.mode == o.query.mode && option == o.option);
}

void ReadingHistory::visit(Visit v) {
    // Returning early keeps the place already left and the pages ahead.
    if (const Visit* c = current(); c && c->samePage(v)) return;
    if (!visits_.empty()) visits_.resize(at_ + 1);
    visits_.push_back(std::move(v));
    if (visits_.size() > kLimit) visits_.erase(visits_.begin());
    at_ = visits_.size() - 1;
}

void ReadingHistory::leave(int64_t place) {
    // Writes to the page shown, so call it before visit, back or forward moves at_; with no visits
    // it does nothing.
    if (at_ < visits_.size()) visits_[at_].place = place;
}

const Visit* ReadingHistory::back() {
    if (!canGoBack()) return nullptr;
    // Points into visits_, so a later visit may invalidate it.
    return &visits_[--at_];
}

const Visit* ReadingHistory::forward() {
    if (!canGoForward()) return nullptr;
    return &visits_[++at_];
}

} // namespace tavorin
