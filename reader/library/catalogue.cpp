/*
 * Walks a book table and a chapter table by record number and turns the current record into page
 * fragments. Both table classes resolve their field numbers when constructed and keep a current
 * record, where 0 or record count + 1 means that there is none. Chapters also get an order by book
 * code, built once, on which seek and skip depend. For a chapter page, the texts are first located
 * and measured, then trimmed, then copied into a string reserved at its final size. Memo bytes are
 * read under a fault guard, and a failed read becomes an UnreadableChapter, from which a
 * substitute page can be built.
 */
#include "reader/library/catalogue.h"

#include "reader/library/catalogue_schema.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/path_text.h"
#include "reader/helpers/text.h"
#include "reader/platform/error.h"
#include "reader/platform/mapped_read.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace tavorin {

namespace {

// Constructors call this for the fields they read, so a table lacking one fails on opening and
// later reads can use the index unchecked. The name is lowercased only for the message.
int requireField(const dbf::Table& t, std::string_view name, std::string_view table) {
    const int i = t.fieldIndex(name);
    if (i < 0) {
        std::string field(name);
        for (char& c : field)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        throw ReaderError(errc::TableCorrupt,
                          std::string(table) + " has no field " + field + " (a catalogue needs it)");
    }
    return i;
}

// Number fields arrive as double. Rounding to nearest keeps a value such as 2.9999999 at 3, where
// a plain cast would give 2.
long long wholeNumber(double v) {
    return static_cast<long long>(std::llround(v));
}

} // namespace

// ---- book table ----

BookTable::BookTable(dbf::Table table) : table_(std::move(table)) {
    fCode_ = requireField(table_, schema::kCodebook, "LibMain");
    fName_ = requireField(table_, schema::kName, "LibMain");
    fWriter_ = requireField(table_, schema::kWriter, "LibMain");
    fPublisher_ = requireField(table_, schema::kPublisher, "LibMain");
    fLan_ = requireField(table_, schema::kLan, "LibMain");
    fIdall_ = requireField(table_, schema::kIdall, "LibMain");
    fIdpersian_ = requireField(table_, schema::kIdpersian, "LibMain");
    fIdarabic_ = requireField(table_, schema::kIdarabic, "LibMain");
    goTop();
}

uint32_t BookTable::recordCount() const {
    return table_.recordCount();
}

// Does not move the table: the current record may be one that the new filter hides until goTop or
// skip is called.
void BookTable::setFilter(std::optional<int> lan) {
    filter_ = lan;
}

bool BookTable::passes(uint32_t recno) const {
    if (table_.deleted(recno)) return false;
    return !filter_ || wholeNumber(table_.number(recno, fLan_)) == *filter_;
}

// Position 0 lies before the first record, so the step in skip starts testing at record 1.
bool BookTable::goTop() {
    recno_ = 0;
    return skip();
}

// Leaves the table on a passing record or at n + 1, where further calls change nothing. With three
// records and the second deleted, the positions run 1, 3, 4, and 4 is the end.
bool BookTable::skip() {
    const uint32_t n = table_.recordCount();
    if (recno_ > n) return false;
    for (++recno_; recno_ <= n; ++recno_)
        if (passes(recno_)) return true;
    recno_ = n + 1;
    return false;
}

// The filter is not consulted, so this can land on a record outside the category; a skip from
// there obeys the filter again.
bool BookTable::go(uint32_t recno) {
    if (recno < 1 || recno > table_.recordCount() || table_.deleted(recno)) return false;
    recno_ = recno;
    return true;
}

// A linear walk over the records, since this table has no index. With duplicate codes the lowest
// record number wins.
bool BookTable::findByCode(std::string_view code) {
    const uint32_t n = table_.recordCount();
    for (uint32_t r = 1; r <= n; ++r) {
        if (!table_.deleted(r) && textEquals(table_.raw(r, fCode_), code)) {
            recno_ = r;
            return true;
        }
    }
    recno_ = n + 1; // a search that finds nothing leaves the table at its end
    return false;
}

namespace {
// Fields of the current record; at the end of the table they read as empty.
std::string_view rawOrEmpty(const dbf::Table& t, uint32_t recno, int field) {
    // Both ends of a walk are ordinary states here, not errors. Deletion is not tested, because
    // the moves of both tables do not stop on deleted records.
    if (recno < 1 || recno > t.recordCount()) return {};
    return t.raw(recno, field);
}
} // namespace

std::string_view BookTable::codebook() const {
    return rawOrEmpty(table_, recno_, fCode_);
}
std::string_view BookTable::name() const {
    return rawOrEmpty(table_, recno_, fName_);
}
std::string_view BookTable::writer() const {
    return rawOrEmpty(table_, recno_, fWriter_);
}
std::string_view BookTable::publisher() const {
    return rawOrEmpty(table_, recno_, fPublisher_);
}
// Gives 0 at the end of the table, which is neither of the two category values.
int BookTable::lan() const {
    return static_cast<int>(numberAt(fLan_));
}
long long BookTable::idall() const {
    return numberAt(fIdall_);
}
long long BookTable::idpersian() const {
    return numberAt(fIdpersian_);
}
long long BookTable::idarabic() const {
    return numberAt(fIdarabic_);
}

// The name is looked up on every call, and an unknown one is reported as a failed expression, not
// as a corrupt table, because it comes from the caller.
long long BookTable::numberField(std::string_view field) const {
    const int i = table_.fieldIndex(field);
    if (i < 0) throw ReaderError(errc::ExpressionFailed, "LibMain has no field " + std::string(field));
    return numberAt(i);
}

long long BookTable::numberAt(int field) const {
    if (eof()) return 0;
    return wholeNumber(table_.number(recno_, field));
}

// ---- chapter table ----

ChapterTable::ChapterTable(dbf::Table table) : table_(std::move(table)) {
    fCode_ = requireField(table_, schema::kCodebook, "LibList");
    fName_ = requireField(table_, schema::kName, "LibList");
    fDsc_ = requireField(table_, schema::kDsc, "LibList");
    fSubdsc_ = requireField(table_, schema::kSubdsc, "LibList");
    const uint32_t n = table_.recordCount();
    live_.reserve(n);
    // Book code with trailing blanks ignored, then record number. Chapter tables usually hold each
    // book's chapters together already; then the physical order is the order. One walk over the
    // records finds the live ones and whether their codes are in order.
    bool sorted = true;
    // A view kept across later raw calls, so the field bytes have to stay in place while the table
    // is open; the keys in orderByCode rely on the same.
    std::string_view previous;
    for (uint32_t r = 1; r <= n; ++r) {
        if (table_.deleted(r)) continue;
        const std::string_view code = rtrim(table_.raw(r, fCode_));
        // Comparing neighbours is enough, and equal codes count as ordered. Codes B1, B2, B1 clear
        // the flag at the third record.
        if (!live_.empty() && code < previous) sorted = false;
        previous = code;
        live_.push_back(r);
    }
    if (sorted)
        order_ = live_;
    else
        order_ = orderByCode();
    // Indexed by record number, hence the extra slot for the unused 0. Deleted records hold 0 as
    // well, which looks like a real position, so recno_ must never be set to a deleted record.
    posInOrder_.assign(static_cast<size_t>(n) + 1, 0);
    for (uint32_t i = 0; i < order_.size(); ++i)
        posInOrder_[order_[i]] = i;
    // The walk starts at the first chapter in index order, which need not be the lowest record
    // number.
    recno_ = order_.empty() ? endPosition() : order_.front();
}

// A counting sort over the distinct codes: one pass over the records, a sort of the few codes, and
// records keep their physical order within a code.
std::vector<uint32_t> ChapterTable::orderByCode() const {
    // Example: records 1, 2, 3 with codes B2, B1, B2 get groups 0, 1, 0. Sorted by code the groups
    // are 1, 0, with counts 1 and 2, so group 1 starts at place 0 and group 0 at place 1. The
    // result is 2, 1, 3.
    std::unordered_map<std::string_view, uint32_t> groupOf;
    std::vector<std::string_view> codes;
    std::vector<uint32_t> group(live_.size());
    for (size_t i = 0; i < live_.size(); ++i) {
        const std::string_view c = rtrim(table_.raw(live_[i], fCode_));
        // The number offered is used only for a new code, so a group number is also the code's
        // index in codes.
        const auto [it, added] = groupOf.try_emplace(c, static_cast<uint32_t>(codes.size()));
        if (added) codes.push_back(c);
        group[i] = it->second;
    }
    std::vector<uint32_t> byCode(codes.size());
    for (uint32_t g = 0; g < byCode.size(); ++g)
        byCode[g] = g;
    std::sort(byCode.begin(), byCode.end(), [&](uint32_t a, uint32_t b) { return codes[a] < codes[b]; });
    std::vector<uint32_t> count(codes.size(), 0);
    for (const uint32_t g : group)
        ++count[g];
    // The next free place of each group in the result; it moves on as records are placed, which
    // keeps equal codes in physical order.
    std::vector<uint32_t> at(codes.size());
    uint32_t next = 0;
    for (const uint32_t g : byCode) {
        at[g] = next;
        next += count[g];
    }
    std::vector<uint32_t> order(live_.size());
    for (size_t i = 0; i < live_.size(); ++i)
        order[at[group[i]]++] = live_[i];
    return order;
}

uint32_t ChapterTable::recordCount() const {
    return table_.recordCount();
}

// The binary search is valid only because order_ was sorted by this same comparison: trailing
// blanks cut, then byte by byte. Among equal codes it finds the lowest record number.
bool ChapterTable::seek(std::string_view code) {
    const std::string_view want = rtrim(code);
    const auto it =
        std::lower_bound(order_.begin(), order_.end(), want,
                         [this](uint32_t r, std::string_view w) { return rtrim(table_.raw(r, fCode_)) < w; });
    // lower_bound may stop at the next larger code, so equality is tested as well; the end test
    // comes first because the end cannot be dereferenced.
    if (it == order_.end() || rtrim(table_.raw(*it, fCode_)) != want) {
        goEnd();
        return false;
    }
    recno_ = *it;
    return true;
}

bool ChapterTable::skip() {
    // Has to precede the lookup: the end position is one past the last slot of posInOrder_.
    if (eof()) return false;
    // Follows the index, not the physical neighbour. After a book's last chapter comes the first
    // chapter of the next code, so a caller walking one book must compare codes itself.
    const uint32_t next = posInOrder_[recno_] + 1;
    if (next >= order_.size()) {
        goEnd();
        return false;
    }
    recno_ = order_[next];
    return true;
}

// Refusing deleted records keeps the current record inside order_, which skip needs to find its
// successor.
bool ChapterTable::go(uint32_t recno) {
    if (recno < 1 || recno > table_.recordCount() || table_.deleted(recno)) return false;
    recno_ = recno;
    return true;
}

void ChapterTable::goEnd() {
    recno_ = endPosition();
}

std::string_view ChapterTable::codebook() const {
    return rawOrEmpty(table_, recno_, fCode_);
}
std::string_view ChapterTable::name() const {
    return rawOrEmpty(table_, recno_, fName_);
}
namespace {
// Unlike rawOrEmpty this also refuses deleted records, since the number comes from the caller and
// not from a walk.
std::string_view liveField(const dbf::Table& t, uint32_t recno, int field) {
    if (recno < 1 || recno > t.recordCount() || t.deleted(recno)) return {};
    return t.raw(recno, field);
}
} // namespace
std::string_view ChapterTable::codebookOf(uint32_t recno) const {
    return liveField(table_, recno, fCode_);
}
std::string_view ChapterTable::nameOf(uint32_t recno) const {
    return liveField(table_, recno, fName_);
}
namespace {
// A text field's value: the memo, or the field itself where a table holds the text in a character
// field (as the scan reads it too).
std::string_view textOf(const dbf::Table& t, uint32_t recno, int field) {
    // For the memo types the record itself holds only a reference into the memo file, so raw would
    // not give the text.
    const char type = t.fields()[static_cast<size_t>(field)].type;
    if (type == 'M' || type == 'G' || type == 'P') return t.memo(recno, field);
    return t.raw(recno, field);
}
} // namespace

std::string_view ChapterTable::dsc() const {
    return eof() ? std::string_view{} : textOf(table_, recno_, fDsc_);
}
std::string_view ChapterTable::subdsc() const {
    return eof() ? std::string_view{} : textOf(table_, recno_, fSubdsc_);
}

// ---- catalogue ----

Catalogue Catalogue::open(const PathResolver& paths) {
    // If the second table fails to open or lacks a field, the exception releases the first one, so
    // there is never a half-open catalogue.
    BookTable books(dbf::Table::open(paths.resolve("data\\LibMain")));
    ChapterTable chapters(dbf::Table::open(paths.resolve("data\\LibList")));
    return Catalogue(std::move(books), std::move(chapters));
}

// ---- pages ----

namespace {
// Converted to code page 1256 because the page joins them with field bytes that are put in
// unconverted. The three tooLong pieces form one sentence around two numbers.
struct Texts {
    std::string author = cp1256::fromUtf8("نويسنده: ");
    std::string publisher = cp1256::fromUtf8("ناشر: ");
    std::string language = cp1256::fromUtf8("زبان کتاب: ");
    std::string persian = cp1256::fromUtf8("فارسي");
    std::string arabic = cp1256::fromUtf8("عربي");
    std::string unreadable = cp1256::fromUtf8("متن اين فصل قابل خواندن نمي باشد.");
    std::string damaged = cp1256::fromUtf8("اطلاعات اين فصل در فايل كتابخانه آسيب ديده يا در دسترس نيست.");
    std::string tooLongBefore = cp1256::fromUtf8("حجم متن اين فصل ");
    std::string tooLongMiddle = cp1256::fromUtf8(" مگابايت است و متني بيش از ");
    std::string tooLongAfter = cp1256::fromUtf8(" مگابايت در صفحه نمايش داده نمي شود.");
};

// Built on first use and then shared, so the conversions run once.
const Texts& texts() {
    static const Texts t;
    return t;
}
} // namespace

std::string read_book(const BookTable& books, std::string_view baseUrl) {
    const Texts& t = texts();
    std::string out;
    out += "<center><B><font color=red>";
    out += books.name();
    out += "</font></b></center> \r";
    auto greenLine = [&](const std::string& label, std::string_view value) {
        out += "<font color=green>";
        out += label;
        out += "</font>";
        out += value;
        out += "<BR>\r";
    };
    // A blank writer or publisher leaves out the whole line, label included; the language line is
    // always written.
    if (!blankText(books.writer())) greenLine(t.author, alltrim(books.writer()));
    if (!blankText(books.publisher())) greenLine(t.publisher, alltrim(books.publisher()));
    // Any value other than 1 is shown as Arabic, including the 0 read at the end of the table.
    greenLine(t.language, books.lan() == 1 ? t.persian : t.arabic);
    // A zero idall means no cover picture is put into the page.
    if (books.idall() != 0) {
        out += "<center><img src=\"";
        out += baseUrl;
        out += "/images/bookimage/";
        out += urlPart(books.codebook());
        out += ".png\"></center>\r";
    }
    return out;
}

ChapterTexts readableTexts(const ChapterTable& chapters) {
    const uint32_t recno = chapters.recno();
    ChapterTexts t;
    try {
        // Looking up a memo can fail in two ways: the guarded read reports a fault by returning
        // false, or the table throws. Both leave here as UnreadableChapter, so callers handle one
        // type.
        if (!readMapped([&] {
                t.dsc = chapters.dsc();
                t.subdsc = chapters.subdsc();
            }))
            throw textFault(chapters);
    } catch (const UnreadableChapter&) {
        // Must come before the handler for its base class, which would rebuild the exception.
        throw;
    } catch (const ReaderError& e) {
        throw UnreadableChapter(e.code(), e.what(), recno);
    }
    // Only the sizes are looked at, so an oversized text is refused before its bytes are copied.
    // Exactly 64 MiB still passes.
    for (const std::string_view text : {t.dsc, t.subdsc})
        if (text.size() > kMaxShownText)
            throw UnreadableChapter(errc::StringTooLong,
                                    "record " + std::to_string(recno) + ": a text of " +
                                        std::to_string(text.size()) + " bytes is longer than a page takes (" +
                                        std::to_string(kMaxShownText) + " bytes)",
                                    recno, text.size());
    return t;
}

// Returns the exception for the caller to throw. The length stays 0, which marks it as damage and
// not as excess size.
UnreadableChapter textFault(const ChapterTable& chapters) {
    return UnreadableChapter(errc::TableCorrupt, chapters.table().memoFault(chapters.recno(), chapters.dscField()),
                             chapters.recno());
}

// The destination must have room for text.size() bytes. A 600 KiB text goes over as slices of 256,
// 256 and 88 KiB; if a later slice fails, the earlier ones are already written.
void copyText(char* to, std::string_view text, const ChapterTable& chapters) {
    // A slice at a time, each let go from memory once copied: a long text is not held twice.
    constexpr size_t kSlice = 256u << 10;
    for (size_t done = 0; done < text.size(); done += kSlice) {
        const std::string_view slice = text.substr(done, kSlice);
        char* at = to + done;
        if (!readMapped([&] { std::memcpy(at, slice.data(), slice.size()); })) throw textFault(chapters);
        releaseMappedPages(slice);
    }
}

// The text must not be a view into out, because the resize may move the string's memory.
void appendText(std::string& out, std::string_view text, const ChapterTable& chapters) {
    const size_t at = out.size();
    out.resize(at + text.size());
    try {
        copyText(out.data() + at, text, chapters);
    } catch (...) {
        // Cuts off the partly filled tail, so the caller gets back what it passed in.
        out.resize(at);
        throw;
    }
}

namespace {
constexpr std::string_view kTitleOpen = "<font color=Green><B><center>";
constexpr std::string_view kTitleClose = "</center></b></font>";
constexpr std::string_view kTextOpen = "<BR><p align=justify>";
constexpr std::string_view kTextClose = "</p>";
constexpr std::string_view kNotesOpen = "<BR> <hr> <font color=red>";
constexpr std::string_view kNotesClose = "</font>";

// A text without the blanks around it, read under the fault guard; nothing for a text of blanks, tabs
// and line ends only (footnotes of that kind are none).
std::string_view trimmed(std::string_view text, const ChapterTable& chapters, bool blankIsEmpty = false) {
    std::string_view t;
    // Trimming already reads mapped bytes, so it needs the guard just as copying does.
    if (!readMapped([&] { t = blankIsEmpty && blankText(text) ? std::string_view() : alltrim(text); }))
        throw textFault(chapters);
    return t;
}
} // namespace

std::string chapterPageBody(const ChapterTable& chapters) {
    // Comes first so that a damaged or oversized chapter throws before any of the page is built.
    const ChapterTexts texts = readableTexts(chapters);
    const std::string_view title = alltrim(chapters.name());
    const std::string_view text = trimmed(texts.dsc, chapters);
    const std::string_view notes = trimmed(texts.subdsc, chapters, true);
    std::string out;
    // One piece of the page's size: a long text is copied once, into its place.
    out.reserve(kTitleOpen.size() + title.size() + kTitleClose.size() + kTextOpen.size() + text.size() +
                kTextClose.size() + (notes.empty() ? 0 : kNotesOpen.size() + notes.size() + kNotesClose.size()));
    out += kTitleOpen;
    out += title;
    out += kTitleClose;
    out += kTextOpen;
    appendText(out, text, chapters);
    out += kTextClose;
    // The same condition as in the reserve above; the two must agree, or the string could grow and
    // copy a long text again.
    if (!notes.empty()) {
        out += kNotesOpen;
        appendText(out, notes, chapters);
        out += kNotesClose;
    }
    return out;
}

// Takes the title separately, as the exception carries only the record number. The size sentence
// appears only for a text that is too long; every other code gets the damage sentence.
std::string unreadableChapterBody(std::string_view title, const UnreadableChapter& why) {
    std::string out;
    out += kTitleOpen;
    out += alltrim(title);
    out += kTitleClose;
    out += kTextOpen;
    out += texts().unreadable;
    if (why.code() == errc::StringTooLong) {
        // Rounds up, so that the size shown is always above the limit shown: one byte over 64 MiB
        // gives 65, where rounding down would claim that 64 exceeds 64.
        const uint64_t mib = (why.length() + (1u << 20) - 1) >> 20;
        out += "<BR>" + texts().tooLongBefore + std::to_string(mib) + texts().tooLongMiddle +
               std::to_string(kMaxShownText >> 20) + texts().tooLongAfter;
    } else {
        out += "<BR>" + texts().damaged;
    }
    out += kTextClose;
    return out;
}

} // namespace tavorin
