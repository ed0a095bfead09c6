/*
 * Writes small tables into a scratch folder and reads them back through Table, then checks the
 * writer against committed files and the reader against those files and against bytes laid out by
 * hand. Many tests share one column list and one set of three records. The damage cases count on
 * the exact byte positions of that sample, so a change to its columns or its first two records
 * moves them. A writer has to be finished or destroyed before its table is opened, because the
 * record count and the memo header reach the disk only then.
 */
#include "reader/helpers/cp1256.h"
#include "reader/helpers/dbf.h"
#include "reader/helpers/text.h"
#include "reader/platform/error.h"
#include "reader/platform/mapped_read.h"
#include "reader/platform/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace tavorin;
using namespace tavorin::dbf;
namespace fs = std::filesystem;

namespace {

// L takes 1 byte and M takes 10, so the fields start at 1, 11, 41, 44, 45 and 55. A record is 65
// bytes and the header 32 + 6 * 32 + 1 = 225, numbers that kDscOfRecord2 repeats and that must
// change with this list.
const std::vector<FieldSpec> kFields = {{"CODEBOOK", 'C', 10}, {"NAME", 'C', 30}, {"LAN", 'N', 3},
                                        {"OK", 'L'},           {"DSC", 'M'},      {"SUBDSC", 'M'}};

void writeSample(const fs::path& path, Format format) {
    Writer w(path, kFields, format);
    // In a FoxPro memo file this 15-byte text with its 8-byte head fits block 8, the first one
    // after the 512-byte header.
    w.append({"B1", "first", "1", "T", "text\rwith\rlines", ""});
    // The long text needs several blocks in either format. In a FoxPro memo file it starts at
    // block 9, byte 576, and takes 16 blocks, so the note after it lands in block 25. The damage
    // cases aim at byte 576.
    w.append({"B2", "", "2", "F", std::string(1000, 'x'), "note"}, true);
    // Blanks at both ends, an empty number and empty memos show what is kept as stored and what
    // reads as nothing.
    w.append({"B3 ", "  spaced  ", "", "", "", ""});
    w.finish();
}

} // namespace

class DbfFormats : public ::testing::TestWithParam<Format> {};

// Runs once per format with the same expectations but for the version byte.
TEST_P(DbfFormats, WriterOutputReadsBack) {
    test::ScratchDir dir;
    writeSample(dir.path() / "t", GetParam());
    const Table t = Table::open(dir.path() / "t");
    EXPECT_EQ(t.version(), GetParam() == Format::FoxPro2 ? 0xF5 : 0x83);
    EXPECT_EQ(t.codePageByte(), 0x7E);
    // ASSERT rather than EXPECT, as the calls below go up to record 3 and would throw in a shorter
    // table.
    ASSERT_EQ(t.recordCount(), 3u);
    ASSERT_EQ(t.fields().size(), 6u);
    EXPECT_EQ(t.fieldIndex("dsc"), 4);
    EXPECT_EQ(t.fieldIndex("nothing"), -1);

    EXPECT_EQ(t.raw(1, 0), "B1        ");
    // Two leading blanks, six letters and 22 blanks of padding make up the 30 bytes.
    EXPECT_EQ(t.raw(3, 1), "  spaced                      ");
    EXPECT_EQ(t.number(1, 2), 1);
    EXPECT_EQ(t.number(3, 2), 0);
    EXPECT_TRUE(t.logical(1, 3));
    EXPECT_FALSE(t.logical(2, 3));
    EXPECT_FALSE(t.deleted(1));
    EXPECT_TRUE(t.deleted(2));

    EXPECT_EQ(t.memo(1, 4), "text\rwith\rlines");
    EXPECT_EQ(t.memo(1, 5), "");
    EXPECT_EQ(t.memo(2, 4), std::string(1000, 'x'));
    EXPECT_EQ(t.memo(2, 5), "note");
    // The empty text was stored as a blank block number, which has to read as no memo and not as
    // an error.
    EXPECT_EQ(t.memoSpan(3, 4).length, 0u);
    // A span counts from the start of the whole memo file and covers the text alone, without the
    // head or the end marks around it.
    const Table::Span s = t.memoSpan(2, 5);
    EXPECT_EQ(t.memoFile().substr(s.offset, s.length), "note");

    // 0 and 4 are the numbers just outside the valid range 1 to 3.
    EXPECT_THROW(t.raw(0, 0), ReaderError);
    EXPECT_THROW(t.raw(4, 0), ReaderError);
}

INSTANTIATE_TEST_SUITE_P(Both, DbfFormats, ::testing::Values(Format::FoxPro2, Format::DBase3));

TEST(DbfWriter, RejectsValuesThatDoNotFit) {
    test::ScratchDir dir;
    Writer w(dir.path() / "t.dbf", {{"CODE", 'C', 3}});
    // A refused append must leave no trace in the table: two of them and one good row give the
    // record count of 1 below.
    EXPECT_THROW(w.append({"ABCD"}), std::length_error);
    EXPECT_THROW(w.append({"A", "B"}), std::invalid_argument);
    w.append({"ABC"});
    w.finish();
    EXPECT_EQ(Table::open(dir.path() / "t.dbf").recordCount(), 1u);
    EXPECT_EQ(Table::open(dir.path() / "t.dbf").version(), 0x03); // no memo fields
    // The name has 11 characters, one more than a field name may have.
    EXPECT_THROW(Writer(dir.path() / "u", {{"NAMETOOLONG", 'C', 3}}), std::invalid_argument);
}

// A table in a folder others write to: an existing file or link of that name is never written through.
TEST(DbfWriter, ExclusiveCreationRefusesAnExistingName) {
    test::ScratchDir dir;
    const auto victim = dir.write("victim", "keep");
    // An existing file, and where the system makes links, a link to another.
    dir.write("s.dbf", "mine");
    EXPECT_THROW(Writer(dir.path() / "s.dbf", {{"REC", 'N', 1}}, Format::FoxPro2, 0x7E, Create::Exclusive),
                 ReaderError);
    // The bytes are compared as well, since a file emptied before the refusal would still have
    // given the exception.
    EXPECT_EQ(test::readBytes(dir.path() / "s.dbf"), "mine");
    if (test::makeSymlink(victim, dir.path() / "t.dbf")) {
        EXPECT_THROW(
            Writer(dir.path() / "t.dbf", {{"REC", 'N', 1}}, Format::FoxPro2, 0x7E, Create::Exclusive),
            ReaderError);
        // Writing through the link would have changed its target, so the target is what is
        // compared.
        EXPECT_EQ(test::readBytes(victim), "keep");
    }
    {
        // finish() is left out on purpose: the end of the scope runs the destructor, which must
        // write the record count read below.
        Writer w(dir.path() / "u.dbf", {{"REC", 'N', 1}}, Format::FoxPro2, 0x7E, Create::Exclusive);
        w.append({""});
    }
    EXPECT_EQ(Table::open(dir.path() / "u.dbf").recordCount(), 1u);
}

TEST(DbfReader, FindsFilesWithoutRegardToCase) {
    test::ScratchDir dir;
    // The path has an extension already, so the writer keeps it and names the memo file
    // LIBLIST.fpt.
    writeSample(dir.path() / "LIBLIST.DBF", Format::FoxPro2);
    fs::rename(dir.path() / "LIBLIST.fpt", dir.path() / "liblist.FPT");
    // The name asked for differs in letter case from both files, and the memo text can come back
    // only if both are found.
    const Table t = Table::open(dir.path() / "LibList");
    EXPECT_EQ(t.memo(1, 4), "text\rwith\rlines");
}

TEST(DbfReader, MissingFilesAreClearErrors) {
    test::ScratchDir dir;
    try {
        Table::open(dir.path() / "absent");
        // FAIL records the failure and returns without throwing, so it does not end up in the
        // handler below.
        FAIL();
    } catch (const ReaderError& e) {
        EXPECT_EQ(e.code(), errc::FileNotFound);
    }
    writeSample(dir.path() / "t", Format::FoxPro2);
    fs::remove(dir.path() / "t.fpt");
    try {
        Table::open(dir.path() / "t");
        FAIL();
    } catch (const ReaderError& e) {
        EXPECT_EQ(e.code(), errc::FileNotFound);
        // A missing table and a missing memo file share one code, so the message has to tell them
        // apart.
        EXPECT_NE(std::string(e.what()).find("memo file"), std::string::npos) << e.what();
    }
}

namespace {

// One way of damaging a freshly written FoxPro table, and whether the damage shows at open or at the
// memo read of record 2.
// Header of 6 fields (225 bytes), records of 65 bytes, DSC at 45 within a record.
constexpr long kDscOfRecord2 = 225 + 65 + 45;

// Given bytes overwrite the file in place and leave its size alone. Because empty bytes mean a
// cut, a case that writes zeros has to build its string with an explicit length; a plain literal
// would end at the first zero and turn into a truncation.
struct Damage {
    const char* what;
    const char* file; // "dbf" or "fpt"
    long offset;      // negative: from the end; with bytes empty: truncate to that size
    std::string bytes;
    bool atOpen;
};

// GoogleTest prints a failing case through this operator and would otherwise show the struct as
// raw bytes.
std::ostream& operator<<(std::ostream& os, const Damage& d) {
    return os << d.what;
}

} // namespace

class DbfCorrupt : public ::testing::TestWithParam<Damage> {};

TEST_P(DbfCorrupt, IsReportedNotCrashed) {
    const Damage& dmg = GetParam();
    test::ScratchDir dir;
    writeSample(dir.path() / "t", Format::FoxPro2);
    const fs::path file = dir.path() / (std::string("t.") + dmg.file);
    // Signed, so that a negative offset can be added: RecordsCutOff turns 421 bytes into 381,
    // fewer than the 420 that the header and three records need.
    const auto size = static_cast<long>(fs::file_size(file));
    if (dmg.bytes.empty()) {
        fs::resize_file(file, dmg.offset < 0 ? size + dmg.offset : dmg.offset);
    } else {
        // Opening for input as well keeps the content; output alone would empty the file.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(dmg.offset < 0 ? size + dmg.offset : dmg.offset);
        f.write(dmg.bytes.data(), static_cast<std::streamsize>(dmg.bytes.size()));
    }
    try {
        const Table t = Table::open(dir.path() / "t");
        // Damage that shows at open must have thrown on the line before. The other cases get past
        // this check and have to throw at the memo read.
        ASSERT_FALSE(dmg.atOpen) << "opened despite the damage";
        t.memo(2, 4);
        FAIL() << "memo read despite the damage";
    } catch (const ReaderError& e) {
        EXPECT_EQ(e.code(), errc::TableCorrupt) << e.what();
    }
}

// In the table, the record count is at 4, the header length at 8, the record length at 10 and the
// first field's length at 32 + 16. The memo file has its block size at 6. Record 2's long memo
// starts at 512 + 64 with its big-endian length 4 bytes on, so 0x7FFFFFFF there claims about 2
// GiB, and a cut 100 bytes in leaves 92 of its 1000 text bytes. The false block numbers fill the
// 10-byte field exactly, hence their two leading blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, DbfCorrupt,
    ::testing::Values(Damage{"EmptyTable", "dbf", 0, "", true}, Damage{"HeaderOnly", "dbf", 20, "", true},
                      Damage{"RecordsCutOff", "dbf", -40, "", true},
                      Damage{"TooManyRecords", "dbf", 4, std::string("\x10\x00\x00\x00", 4), true},
                      Damage{"HeaderLengthPastEnd", "dbf", 8, std::string("\xFF\xFF", 2), true},
                      Damage{"RecordLengthZero", "dbf", 10, std::string("\0\0", 2), true},
                      Damage{"FieldsWiderThanRecord", "dbf", 32 + 16, "\xFF", true},
                      Damage{"MemoHeaderCutOff", "fpt", 100, "", true},
                      Damage{"BlockSizeZero", "fpt", 6, std::string("\0\0", 2), true},
                      Damage{"MemoLengthPastEnd", "fpt", 512 + 64 + 4, "\x7F\xFF\xFF\xFF", false},
                      Damage{"MemoFileCutOff", "fpt", 512 + 64 + 100, "", false},
                      Damage{"BlockPastEnd", "dbf", kDscOfRecord2, "  99999999", false},
                      Damage{"BlockNotANumber", "dbf", kDscOfRecord2, "  12ab5678", false}),
    [](const auto& info) { return std::string(info.param.what); });

// ---- tables written by other programs, and ours as they read them ----

namespace {

// Names and memo texts are held in UTF-8 here and turned into cp1256 before they are compared with
// field bytes.
struct Row {
    const char* code;
    const char* name; // UTF-8
    const char* writer;
    int lan;
    std::string dsc;
    bool deleted;
};

// The rows of tests/fixtures/dbf/make_fixtures.py.
const std::vector<Row>& fixtureRows() {
    static const std::vector<Row> rows = [] {
        std::string be;
        // The letter takes two bytes in UTF-8 but one in cp1256, so the stored memo is 700 bytes
        // and runs past one 512-byte block.
        for (int i = 0; i < 700; ++i)
            be += "ب";
        return std::vector<Row>{{"B1", "کتاب اول", "نويسنده", 1, "سطر اول\rسطر دوم", false},
                                {"B22", "الكتاب", "", 2, "", false},
                                {"B3", "Third", "x", 0, "deleted text", true},
                                {"B4", "last", "", 1, be, false}};
    }();
    return rows;
}

// What one committed table holds. The rows come from fixtureRows(); the last three members say
// where a writer departs from them.
struct Fixture {
    const char* file;
    uint8_t version;
    uint8_t codePage;
    bool memos;
    bool deletes;                 // the writer can mark a record deleted (else row 3 is left out)
    const char* lineBreak = "\r"; // how the writer stores the line break of row 1's memo
};

std::ostream& operator<<(std::ostream& os, const Fixture& f) {
    return os << f.file;
}

// Without the variable the path starts at the current folder, so the tests then have to run from
// the source root.
fs::path fixtureDir() {
    const char* src = std::getenv("TAVORIN_SOURCE_DIR");
    return fs::path(src ? src : ".") / "tests" / "fixtures" / "dbf";
}

void expectFixtureRows(const Table& t, const Fixture& fx) {
    std::vector<Row> rows;
    // Dropping the deleted row moves the one after it: B4 is record 4 where the writer can delete
    // and record 3 where it cannot. Record numbers are therefore counted over the filtered list.
    for (const Row& r : fixtureRows())
        if (fx.deletes || !r.deleted) rows.push_back(r);
    // A mismatch leaves this helper at once, so the loop does not ask for records that are not
    // there.
    ASSERT_EQ(t.recordCount(), rows.size());
    const int code = t.fieldIndex("codebook"), name = t.fieldIndex("NAME"), writer = t.fieldIndex("writer"),
              lan = t.fieldIndex("lan"), dsc = t.fieldIndex("dsc");
    ASSERT_GE(code, 0);
    // In a table without memos the field must be absent, not merely empty.
    ASSERT_EQ(dsc >= 0, fx.memos);
    for (uint32_t i = 0; i < rows.size(); ++i) {
        const uint32_t recno = i + 1;
        const Row& r = rows[i];
        // Names the record in a failure message, which would otherwise be the same for each pass.
        SCOPED_TRACE(recno);
        std::string codeField(r.code);
        // CODEBOOK is 8 wide in these tables, so B1 is compared with six blanks after it.
        codeField.resize(8, ' ');
        EXPECT_EQ(t.raw(recno, code), codeField); // trailing blanks kept
        // Padding is trimmed for the comparison only; the size check that follows shows that raw()
        // kept it.
        EXPECT_EQ(rtrim(t.raw(recno, name)), cp1256::fromUtf8(r.name));
        EXPECT_EQ(t.raw(recno, name).size(), 30u);
        EXPECT_EQ(rtrim(t.raw(recno, writer)), cp1256::fromUtf8(r.writer));
        EXPECT_EQ(t.number(recno, lan), r.lan);
        EXPECT_EQ(t.deleted(recno), r.deleted);
        if (fx.memos) {
            EXPECT_EQ(t.memo(recno, dsc), cp1256::fromUtf8(replaceAll(r.dsc, "\r", fx.lineBreak)));
        }
    }
}

} // namespace

class DbfFixtures : public ::testing::TestWithParam<Fixture> {};

TEST_P(DbfFixtures, ReadAlike) {
    const Fixture& fx = GetParam();
    const Table t = Table::open(fixtureDir() / fx.file);
    EXPECT_EQ(t.version(), fx.version);
    EXPECT_EQ(t.codePageByte(), fx.codePage);
    expectFixtureRows(t, fx);
}

// Where the code page byte is 0 the text is still compared as cp1256.
INSTANTIATE_TEST_SUITE_P(Writers, DbfFixtures,
                         ::testing::Values(Fixture{"py_dbase3", 0x83, 0x7E, true, true},
                                           Fixture{"py_foxpro", 0xF5, 0x7E, true, true},
                                           Fixture{"py_vfp", 0x30, 0x7E, true, true},
                                           Fixture{"npm_dbffile", 0x03, 0x00, false, false},
                                           Fixture{"lo_calc", 0x83, 0x00, true, false, "\r\n"},
                                           Fixture{"ours_foxpro", 0xF5, 0x7E, true, true},
                                           Fixture{"ours_dbase3", 0x83, 0x7E, true, true}),
                         [](const auto& info) { return std::string(info.param.file); });

// Our writer still writes the bytes that python3-dbf was shown to read (make_fixtures.py); with
// TAVORIN_WRITE_FIXTURES set it writes the committed files afresh.
TEST(DbfFixtures, OurWriterMatchesTheCommittedFiles) {
    test::ScratchDir dir;
    const char* regenerate = std::getenv("TAVORIN_WRITE_FIXTURES");
    // With the variable set, the files go to that folder and the comparison is skipped, as the new
    // files are then the reference.
    const fs::path out = regenerate ? fs::path(regenerate) : dir.path();
    for (auto [name, format] :
         {std::pair{"ours_foxpro", Format::FoxPro2}, std::pair{"ours_dbase3", Format::DBase3}}) {
        // The columns and their widths are part of the committed bytes: a change here calls for
        // writing the files afresh.
        Writer w(
            out / name,
            {{"CODEBOOK", 'C', 8}, {"NAME", 'C', 30}, {"WRITER", 'C', 20}, {"LAN", 'N', 1}, {"DSC", 'M'}},
            format);
        for (const Row& r : fixtureRows())
            w.append({r.code, cp1256::fromUtf8(r.name), cp1256::fromUtf8(r.writer), std::to_string(r.lan),
                      cp1256::fromUtf8(r.dsc)},
                     r.deleted);
        // The files are read back while the writer still exists, so its buffers and final headers
        // must be on disk by now.
        w.finish();
        if (regenerate) continue;
        for (const char* ext : {".dbf", format == Format::FoxPro2 ? ".fpt" : ".dbt"}) {
            auto slurp = [](const fs::path& p) {
                std::ifstream f(p, std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(f), {});
            };
            std::string made = slurp(out / (std::string(name) + ext)),
                        kept = slurp(fixtureDir() / (std::string(name) + ext));
            // These bytes change with the day of writing, so the kept ones are taken over before
            // the comparison. The size checks keep substr and replace from throwing on a missing
            // or empty file, which then fails the comparison instead.
            if (std::string(ext) == ".dbf" && made.size() > 4 && kept.size() > 4)
                made.replace(1, 3, kept.substr(1, 3)); // the date of last update
            EXPECT_EQ(made, kept) << name << ext;
        }
    }
}

// No writer at hand writes dBase IV memos (length-prefixed blocks, block size in the memo header),
// so the test builds one byte by byte.
TEST(DbfReader, ReadsDBase4Memos) {
    test::ScratchDir dir;
    std::string dbf(32, '\0');
    dbf[0] = '\x8B';
    dbf[4] = 2;   // records
    dbf[8] = 97;  // header length: 32 + two fields + terminator
    dbf[10] = 15; // record length
    std::string code(32, '\0'), dsc(32, '\0');
    // Bytes 12 to 15 stay zero in both descriptors, so the fields can be placed only by adding up
    // lengths: CODE at 1 and DSC at 1 + 4 = 5.
    code.replace(0, 4, "CODE");
    code[11] = 'C';
    code[16] = 4;
    dsc.replace(0, 3, "DSC");
    dsc[11] = 'M';
    dsc[16] = 10;
    // Each record is 1 + 4 + 10 = 15 bytes. The first ends in block number 2, right-aligned; the
    // second has ten blanks there, meaning no memo.
    dbf += code + dsc + "\x0D" + " AB           2" + " CD            " + "\x1A";
    std::string dbt(1024 + 256, '\0');
    dbt[0] = 3;  // next free block
    dbt[21] = 1; // block size 256, little-endian at 20
    // block 2 (at 512): marker, length counting its own 8 bytes, text
    dbt.replace(512, 13, std::string("\xFF\xFF\x08\x00\x0D\x00\x00\x00hello", 13));
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // table is opened.
    std::ofstream(dir.path() / "four.dbf", std::ios::binary) << dbf;
    std::ofstream(dir.path() / "four.dbt", std::ios::binary) << dbt;
    {
        // This table is gone before its memo file is written again, since some systems refuse to
        // truncate a mapped file.
        const Table t = Table::open(dir.path() / "four.dbf");
        EXPECT_EQ(t.version(), 0x8B);
        EXPECT_EQ(t.raw(1, 0), "AB  ");
        EXPECT_EQ(t.memo(1, 1), "hello");
        EXPECT_EQ(t.memo(2, 1), "");
    }
    // The length becomes 65535 in a file of 1280 bytes. Opening must still succeed, and the error
    // belongs to the read.
    dbt.replace(516, 4, std::string("\xFF\xFF\x00\x00", 4));
    std::ofstream(dir.path() / "four.dbt", std::ios::binary) << dbt;
    const Table t = Table::open(dir.path() / "four.dbf");
    EXPECT_THROW(t.memo(1, 1), ReaderError);
}

#ifndef _WIN32
// A table file cut while it is mapped: its records past the cut read as zeros instead of ending the
// reader; memo texts past the cut are read errors under the guard.
TEST(DbfShrinking, RecordsPastTheCutReadAsZerosAndMemosFailUnderTheGuard) {
    test::ScratchDir dir;
    {
        Writer w(dir.path() / "t", kFields, Format::FoxPro2);
        // 400 records of 65 bytes after the header make about 26 KB, which puts the later ones
        // well past the cut.
        for (int i = 0; i < 400; ++i)
            w.append({"B" + std::to_string(i), "name", "1", "T", std::string(200, 'x'), ""});
        w.finish();
    }
    const Table t = Table::open(dir.path() / "t");
    // Record 400 starts at 225 + 399 * 65 = 26160. Reading it now shows that it held text before
    // the cut.
    ASSERT_EQ(t.raw(400, 1).substr(0, 4), "name");
    // A page wholly past the end faults when touched, while the rest of a partly filled page reads
    // as zeros. The cut is therefore made at 4096, a common page size.
    fs::resize_file(dir.path() / "t.dbf", 4096);
    fs::resize_file(dir.path() / "t.fpt", 4096);
    EXPECT_EQ(t.raw(400, 1), std::string(30, '\0'));
    // A zero deletion byte is not an asterisk, so the lost record counts as present.
    EXPECT_FALSE(t.deleted(400));
    // Record 200 lies on a page of its own, not yet read: its memo pointer faults under the guard.
    bool read = false;
    // Record 200 starts at 225 + 199 * 65 = 13160. A false result means that the read faulted, and
    // the assignment inside must then not have happened.
    EXPECT_FALSE(readMapped([&] { read = !t.memo(200, 4).empty(); }));
    EXPECT_FALSE(read);
}
#endif
