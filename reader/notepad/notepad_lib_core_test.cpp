// The notepad's logic: formats, names, the HTML file, the edit box's text, the shared notes buffer,
// whole-file saves and the source line's option.

#include "reader/helpers/cp1256.h"
#include "reader/notepad/notepad_lib_core.h"
#include "reader/platform/files.h"
#include "reader/platform/test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#ifndef _WIN32
#include <sys/resource.h>
#endif

using namespace tavorin;
namespace fs = std::filesystem;

namespace tavorin::test {
namespace {

TEST(NotepadFormats, FirstExtensionAnywhereInThePathWins) {
    struct Case {
        const char* path;
        NotesFormat save, open;
    } cases[] = {
        {"/HOME/NOTES.TXT", NotesFormat::Txt, NotesFormat::Txt},
        {"/HOME/A.TXT.D/NOTES.HTM", NotesFormat::Txt, NotesFormat::Txt}, // ".TXT" is tested first
        {"/HOME/NOTES.XLS", NotesFormat::Xls, NotesFormat::None},
        {"/HOME/NOTES.DOC", NotesFormat::Doc, NotesFormat::Doc},
        {"/HOME/NOTES.DOCX", NotesFormat::Doc, NotesFormat::Doc},
        {"/HOME/NOTES.HTML", NotesFormat::Htm, NotesFormat::Htm},
        {"/HOME/NOTES.XLS.DOC", NotesFormat::Xls, NotesFormat::Doc},
        {"/HOME/NOTES", NotesFormat::None, NotesFormat::None},
        {"/home/notes.txt", NotesFormat::None, NotesFormat::None}, // the path is upper-cased first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(saveFormat(c.path), c.save) << c.path;
        EXPECT_EQ(openFormat(c.path), c.open) << c.path;
    }
}

TEST(NotepadNames, DefaultNameFromTheSolarDate) {
    EXPECT_EQ(defaultNotesName("1388/ 5/ 3"), "notepad_88-05-03");
    EXPECT_EQ(defaultNotesName("1402/12/29"), "notepad_02-12-29");
}

TEST(NotepadNames, UpperCasedFileNameInTheFolderAsItExists) {
    ScratchDir dir;
    fs::create_directories(dir.path() / "Notes.txt");
    const NotesPath p = upperNotesPath(dir.path() / "Notes.txt" / "day one.htm");
    EXPECT_EQ(p.file, dir.path() / "Notes.txt" / "DAY ONE.HTM");
    EXPECT_EQ(saveFormat(p.upper), NotesFormat::Txt);
    // a folder typed in another letter case is the one that exists
    const NotesPath q = upperNotesPath(dir.path() / "NOTES.TXT" / "b.doc");
#ifdef _WIN32
    EXPECT_EQ(q.file, dir.path() / "NOTES.TXT" / "B.DOC"); // Windows finds the folder so itself
#else
    EXPECT_EQ(q.file, dir.path() / "Notes.txt" / "B.DOC");
#endif
    const std::string persian = cp1256::toUtf8(cp1256::fromUtf8("يادداشت.txt"));
    EXPECT_EQ(upperNotesPath(dir.path() / persian).file.filename(),
              cp1256::toUtf8(cp1256::fromUtf8("يادداشت.TXT")));
    dir.write("Notes.txt/old.txt", "x"); // an existing file in another letter case is that file
#ifdef _WIN32
    EXPECT_TRUE(fs::equivalent(upperNotesPath(dir.path() / "notes.txt" / "old.txt").file,
                               dir.path() / "Notes.txt" / "old.txt"));
#else
    EXPECT_EQ(upperNotesPath(dir.path() / "notes.txt" / "old.txt").file,
              dir.path() / "Notes.txt" / "old.txt");
#endif
}

TEST(NotepadNotes, EmptyNotesAndLines) {
    for (const char* empty : {"", "  ", "\t\r\n \r", "\n\n"})
        EXPECT_TRUE(notesEmpty(empty)) << empty;
    EXPECT_FALSE(notesEmpty(" a "));
    EXPECT_EQ(notesLines("a\rb\r\nc\nd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(notesLines("a\r\r\nb\r"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(notesLines("").empty());
}

TEST(NotepadNotes, HtmlFileLineForLineUnescaped) {
    const std::string text = cp1256::fromUtf8("سطر <b>اول</b>\r\nدوم & \"سوم\"");
    const std::string expected =
        "<HTML>\r\n<HEAD>\r\n"
        "<META http-equiv=\"content-type\"content=\"text/html; charset=windows-1256\">\r\n"
        "<style>\r\n"
        "a,a:link, A:visited, A:active,A:hover {text-decoration: none; color: blue; font: bold;}\r\n"
        "</style>\r\n" +
        cp1256::fromUtf8("<title>يادداشت</title>") +
        "\r\n</HEAD>\r\n<BODY dir=rtl STYLE=\"font-family: Tahoma\">\r\n" + "<BR>" +
        cp1256::fromUtf8("سطر <b>اول</b>") + "\r\n<BR>" + cp1256::fromUtf8("دوم & \"سوم\"") +
        "\r\n</BODY>\r\n</HTML>\r\n";
    EXPECT_EQ(notesHtml(text), expected);
}

TEST(NotepadNotes, EditBoxGivesBackTheLineBreaksItWasGiven) {
    const std::string notes = "one\rtwo\nthree\r\nfour\r---------------------------\r";
    const std::string box = boxDisplay(notes);
    EXPECT_EQ(box, "one\ntwo\nthree\nfour\n---------------------------\n");
    EXPECT_EQ(notesFromBox(box, notes), notes);
    // an edited line keeps the breaks around it; a break the user adds is CR LF
    EXPECT_EQ(notesFromBox("one!\ntwo\nthree\nfour\n---\n\nnew", notes),
              "one!\rtwo\nthree\r\nfour\r---\r\r\nnew");
    EXPECT_EQ(withCrLf("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
}

// The mended fault: passages the browser appends while a notepad is open survive its Close.
TEST(NotepadBuffer, PassagesAppendedWhileOpenAreKept) {
    SharedState s;
    s.fishtext = "first\r";
    {
        NotesWatch w(s);
        s.fishtext += "second\r"; // the browser's copy tool
        w.close("first edited\r");
    }
    EXPECT_EQ(s.fishtext, "first edited\rsecond\r");
    {
        NotesWatch w(s); // closed without edits: nothing changes
        s.fishtext += "third\r";
        w.close("first edited\rsecond\r");
    }
    EXPECT_EQ(s.fishtext, "first edited\rsecond\rthird\r");
    {
        NotesWatch w(s); // an unchanged box with trailing blanks is no change
        w.close("first edited\rsecond\rthird\r   ");
    }
    EXPECT_EQ(s.fishtext, "first edited\rsecond\rthird\r");
}

TEST(NotepadBuffer, AnotherNotepadsReplacementThenTheLaterActionWins) {
    SharedState s;
    s.fishtext = "base\r";
    auto a = std::make_unique<NotesWatch>(s);
    auto b = std::make_unique<NotesWatch>(s);
    s.fishtext += "p1\r";
    b->replace(""); // Clear in B: B's box and the buffer are empty, p1 with them
    EXPECT_EQ(s.fishtext, "");
    EXPECT_EQ(b->appended(), "");
    s.fishtext += "p2\r";
    b->close(""); // B closes unedited
    EXPECT_EQ(s.fishtext, "p2\r");
    a->close("base edited\r"); // A's Close comes later: its box, with every passage added since it opened
    EXPECT_EQ(s.fishtext, "base edited\rp1\rp2\r");
    b.reset();
    a.reset();
    NotesWatch c(s);
    c.replace("opened file");
    s.fishtext += "p3\r";
    c.close("opened file");
    EXPECT_EQ(s.fishtext, "opened file"
                          "p3\r");
}

// The mended fault: a save that fails half-way leaves the old file whole and no new file behind.
TEST(NotepadSave, FailedWriteLeavesTheOldFileWhole) {
#ifdef _WIN32
    GTEST_SKIP() << "no limit of a file's size to make a write fail with";
#else
    ScratchDir dir;
    const fs::path file = dir.write("NOTES.TXT", "old notes");
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 64; // writes past 64 bytes fail as on a full disc
    setrlimit(RLIMIT_FSIZE, &small);
    const bool written = writeNotesFile(file, std::string(1000, 'x'));
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(written);
    EXPECT_EQ(readBytes(file), "old notes");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_TRUE(writeNotesFile(file, "new notes"));
    EXPECT_EQ(readBytes(file), "new notes");
#endif
}

TEST(NotepadSourceLine, OffUntilChosenThenRemembered) {
    ScratchDir dir;
    const auto folder = dir.path() / "config" / "tavorin";
    EXPECT_FALSE(sourceLineWanted(folder));
    ASSERT_TRUE(setSourceLineWanted(folder, true));
    EXPECT_TRUE(sourceLineWanted(folder));
    ASSERT_TRUE(setSourceLineWanted(folder, false));
    EXPECT_FALSE(sourceLineWanted(folder));
    // A damaged choice is set aside: the line is off again.
    writeWholeFile(folder / kPassagesFile,
                   "{\"format\":\"tavorin-passages\",\"version\":1,\"sourceLine\":tr");
    EXPECT_FALSE(sourceLineWanted(folder));
    EXPECT_TRUE(fs::exists(folder / "passages.json.damaged"));
}

} // namespace
} // namespace tavorin::test
