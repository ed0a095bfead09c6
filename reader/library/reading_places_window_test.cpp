// Coming back to a passage in the real browser window with the real HTML engine, offscreen: chapters
// reopened where they were left (another chapter, a restart, continue reading, another zoom and
// width), the 500 chapters remembered, bookmarks (after a restart, a reinstall elsewhere, a chapter
// gone), the history, the source line of copied passages, and damaged state files.

#include "reader/helpers/cp1256.h"
#include "reader/helpers/hot_spot.h"
#include "reader/helpers/msgbox.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/web_browser.h"
#include "reader/library/bookmark_list.h"
#include "reader/library/bookmarks.h"
#include "reader/library/main_lib.h"
#include "reader/library/page_tools_core.h"
#include "reader/library/reading_places.h"
#include "reader/library/search_page.h"
#include "reader/library/test_support.h"
#include "reader/notepad/notepad_lib.h"
#include "reader/platform/files.h"
#include "reader/platform/user_state.h"
#include "reader/startup/app_window.h"
#include "reader/startup/window_test_support.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include <filesystem>

using namespace tavorin;
namespace fs = std::filesystem;
using test::cp;

namespace {

// A text of n characters of words numbered in letters: every line of it is found once.
std::string numberedText(size_t n, int from = 0) {
    const std::string letters = cp("ابپتثجچحخدذرزسشصضطظعغفقكگلمنوهي");
    std::string text;
    for (int i = from; text.size() < n; ++i) {
        for (int k = i + int(letters.size()); k > 0; k /= int(letters.size()))
            text += letters[size_t(k) % letters.size()];
        text += i % 40 == 39 ? '\r' : ' ';
    }
    return text;
}

// Two books: a long chapter (shown in pieces), a medium one, and a chapter of the second book that
// the search finds. Nodes: 1 and 2 the books, 3 and 4 the first book's chapters.
void writeLibrary(const fs::path& base, bool firstChapterGone = false) {
    fs::create_directories(base / "html");
    writeWholeFile(base / "html" / "main.css", "body { font-size: 14px; }");
    test::writeCatalogue(
        base, {{"B1", cp("کتاب اول")}, {"B2", cp("کتاب دوم")}},
        {{"B1", "long", numberedText(150000), "", firstChapterGone},
         {"B1", "medium", numberedText(30000, 5000), ""},
         {"B2", "found", numberedText(20000, 9000) + cp(" نشاني ") + numberedText(20000, 12000), ""}});
}

// The text of the first line the view shows (at least half of it), measured on the page itself.
const char* const kFirstLine = R"JS((function () {
  const w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), r = document.createRange();
  let line = '', top = null;
  for (let n = w.nextNode(); n; n = w.nextNode()) {
    r.selectNodeContents(n);
    const whole = r.getBoundingClientRect();
    if (top === null && (whole.height === 0 || whole.bottom < 0)) continue;
    for (let i = 0; i < n.data.length; i++) {
      r.setStart(n, i); r.setEnd(n, i + 1);
      const c = r.getBoundingClientRect();
      if (c.height === 0) { if (top !== null) line += n.data[i]; continue; }
      if (top === null) { if (c.top + c.height / 2 < 0) continue; top = c.top; }
      if (Math.abs(c.top - top) > c.height / 2) return line.trim();
      line += n.data[i];
    }
  }
  return line.trim();
})())JS";

} // namespace

class ReadingPlacesWindowTest : public QObject {
    Q_OBJECT
    test::ScratchDir dir;
    SharedState state;
    std::unique_ptr<PathResolver> paths;
    std::unique_ptr<AppWindow> app;
    QPointer<MainLib> w;

    WebBrowser* view() { return w->webBrowser(); }
    // Opens the browser over a library folder: the tree built, the active node opened, the view loaded.
    void open(PathResolver& over) {
        w = new MainLib(state, over);
        app->openModeless(w);
        w->init();
        QVERIFY(QTest::qWaitFor([&] { return view()->loaded(); }, 20000));
    }
    void close() {
        w->close();
        QTRY_VERIFY(w.isNull());
    }
    // The page put in, all of it, and painted.
    void settle() {
        QVERIFY(QTest::qWaitFor([&] { return view()->loaded() && view()->isWholePageIn(); }, 20000));
        QVERIFY(view()->waitRendered());
    }
    void openNode(int node) {
        w->nodeClick(node);
        settle();
    }
    QString firstLine() { return view()->evaluate(kFirstLine).toString(); }
    // The user's wheel: the page is told, and it scrolls.
    void scroll(int pixels) {
        view()->evaluate(
            QStringLiteral("window.dispatchEvent(new WheelEvent('wheel')); window.scrollBy(0, %1)")
                .arg(pixels));
        QTest::qWait(50);
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(w->treeView(), Qt::Key(k), mods);
        settle();
    }
    std::string lastBook() { return test::readBytes(state.lastbook); }

private slots:
    void initTestCase() {
        writeLibrary(dir.path() / "lib");
        fs::create_directories(dir.path() / "tmp");
        qputenv("TMPDIR", QByteArray::fromStdString((dir.path() / "tmp").string()));
        paths = std::make_unique<PathResolver>(dir.path() / "lib");
        state.lastbook = (dir.path() / "lib" / "lastbook.rec").string();
        app = std::make_unique<AppWindow>(state, *paths);
        app->show();
    }
    void cleanupTestCase() {
        app->closeAllForms();
        app.reset();
    }
    // Every test starts with no state of the user.
    void init() { fs::remove_all(userStateFolder()); }
    void cleanup() {
        if (w) close();
    }

    void aChapterOpensWhereItWasLeft() {
        open(*paths);
        openNode(3);
        scroll(6000);
        const QString line = firstLine();
        QVERIFY(!line.isEmpty() && !line.contains("long"));
        openNode(4);
        QVERIFY(firstLine().startsWith("medium")); // a chapter not read yet opens at its start
        openNode(3);
        QCOMPARE(firstLine(), line);

        // After a restart, continue reading opens the chapter last read at its place.
        close();
        QCOMPARE(lastBook(), std::string("1"));
        state.booklink = "###" + lastBook();
        open(*paths);
        settle();
        QCOMPARE(w->treeView()->currentItem()->text(0), QString("long"));
        QCOMPARE(firstLine(), line);

        // Another zoom and another width: the line's first word is still on the first line shown.
        w->zoom(Zoom::Out);
        w->zoom(Zoom::Out);
        view()->resize(520, view()->height());
        openNode(4);
        openNode(3);
        QVERIFY2(firstLine().contains(line.section(' ', 0, 0)), qPrintable(firstLine() + " | " + line));
        QVERIFY(firstLine() != line);
    }

    // The 500 chapters last read are remembered: reading one more forgets the oldest.
    void theLatestFiveHundredChaptersAreRemembered() {
        ReadingPositions p;
        p.remember(placeKey("B1", 1), 40000); // the oldest
        p.remember(placeKey("B1", 2), 20000);
        for (uint32_t r = 1000; p.size() < kRememberedChapters; ++r)
            p.remember(placeKey("B9", r), 0); // chapters of a book this library does not hold
        QVERIFY(p.save(userStateFolder()));
        open(*paths);
        openNode(4);
        const QString medium = firstLine();
        QVERIFY(!medium.startsWith("medium"));
        QCOMPARE(ReadingPositions::load(userStateFolder()).size(), kRememberedChapters); // nothing new yet
        w->nodeClick(2); // the other book's header: the medium chapter was left, and it was known
        QCOMPARE(ReadingPositions::load(userStateFolder()).find(placeKey("B1", 1)), 40000);
        openNode(w->library().tree().count()); // "found", read for the first time: the oldest goes
        w->nodeClick(1);
        const ReadingPositions after = ReadingPositions::load(userStateFolder());
        QCOMPARE(after.size(), kRememberedChapters);
        QVERIFY(after.find(placeKey("B2", 3)));
        QCOMPARE(after.find(placeKey("B1", 1)), std::nullopt);
        openNode(3);
        QVERIFY(firstLine().startsWith("long"));
        openNode(4);
        QCOMPARE(firstLine(), medium);
    }

    void aBookmarkReopensWhereItWasMadeAfterARestartAndAReinstallElsewhere() {
        open(*paths);
        openNode(3);
        scroll(5000);
        const QString line = firstLine();
        QTest::keyClick(view()->focusProxy() ? view()->focusProxy() : w.data(), Qt::Key_D,
                        Qt::ControlModifier);
        const Bookmarks made = Bookmarks::load(userStateFolder());
        QCOMPARE(made.list().size(), size_t(1));
        const QString name = QString::fromStdString(made.list()[0].name);
        QVERIFY2(name.startsWith(QString::fromUtf8("کتاب اول - long: ") + line.section(' ', 0, 0)),
                 qPrintable(name));
        QVERIFY(app->statusText().contains(name));
        close();

        // The same disc installed again, into another folder.
        fs::copy(dir.path() / "lib", dir.path() / "again", fs::copy_options::recursive);
        PathResolver again(dir.path() / "again");
        open(again);
        QTest::keyClick(w->treeView(), Qt::Key_B, Qt::ControlModifier);
        BookmarkList* list = w->bookmarkList();
        QVERIFY(list->isVisible());
        QCOMPARE(list->list()->count(), 1);
        QVERIFY(!BookmarkList::goneOf(list->list()->item(0)));
        QTest::keyClick(list->list(), Qt::Key_Return);
        settle();
        QVERIFY(!list->isVisible());
        QCOMPARE(w->treeView()->currentItem()->text(0), QString("long"));
        QCOMPARE(firstLine(), line);

        // Renamed in place.
        QTest::keyClick(w->treeView(), Qt::Key_B, Qt::ControlModifier);
        QTest::keyClick(list->list(), Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor);
        editor->setText(QString::fromUtf8("جاي خواندن"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(Bookmarks::load(userStateFolder()).list()[0].name, std::string("جاي خواندن"));
        QCOMPARE(list->list()->item(0)->text(), QString::fromUtf8("جاي خواندن"));
        close();

        // A disc without the bookmark's chapter: the list says so, opening it says so, and it goes.
        writeLibrary(dir.path() / "gone", true);
        PathResolver gone(dir.path() / "gone");
        open(gone);
        list = w->bookmarkList();
        QTest::keyClick(w->treeView(), Qt::Key_B, Qt::ControlModifier);
        QVERIFY(BookmarkList::goneOf(list->list()->item(0)));
        QVERIFY(list->list()->item(0)->text().contains(ui("فصل آن در اين كتابخانه نيست")));
        QTest::keyClick(list->list(), Qt::Key_Return);
        QCOMPARE(app->statusText(), ui("فصل اين نشانه در اين كتابخانه نيست؛ مي توانيد آن را حذف كنيد"));
        QVERIFY(list->isVisible());
        test::whenModal<MsgBoxWindow>([](MsgBoxWindow* box) {
            for (QPushButton* b : box->buttons())
                if (b->text() == ui("بلي")) b->click();
        });
        QTest::keyClick(list->list(), Qt::Key_Delete);
        QCOMPARE(list->list()->count(), 0);
        QVERIFY(Bookmarks::load(userStateFolder()).list().empty());
    }

    // The list exported and imported again; a file that is no list is refused and changes nothing.
    void bookmarksAreExportedAndImported() {
        open(*paths);
        openNode(4);
        scroll(800);
        w->addBookmark();
        BookmarkList* list = w->bookmarkList();
        const QString file = QString::fromStdString((dir.path() / "marks.json").string());
        list->exportTo(file);
        fs::remove(userStateFolder() / kBookmarksFile);
        w->toggleBookmarkList();
        QCOMPARE(list->list()->count(), 0);
        list->importFrom(file);
        QCOMPARE(list->list()->count(), 1);
        QCOMPARE(app->statusText(), QString::number(1) + ui(" نشانه به فهرست افزوده شد"));
        writeWholeFile(dir.path() / "notes.json", "{\"format\":\"tavorin-positions\",\"version\":1}");
        bool refused = false;
        test::whenModal<MsgBoxWindow>([&](MsgBoxWindow* box) {
            refused = box->textArea()->text() == ui("اين فايل، فهرست نشانه ها نيست");
            box->buttons().front()->click();
        });
        list->importFrom(QString::fromStdString((dir.path() / "notes.json").string()));
        QVERIFY(refused);
        QCOMPARE(list->list()->count(), 1);
    }

    // Alt and the arrow that points back (right: the window is right to left) and the mouse's back and
    // forward buttons walk the chapters and result pages of the session, each at its place.
    void historyWalksBackAndForwardAtThePlacesLeft() {
        open(*paths);
        openNode(3);
        scroll(5000);
        const QString a = firstLine();
        openNode(4);
        scroll(2000);
        const QString b = firstLine();
        w->MENU3Click();
        SearchPage* search = w->searchPage();
        search->searchVar()->setText(QString::fromUtf8("نشاني"));
        search->searchmain();
        QCOMPARE(search->treeView()->topLevelItemCount(), 1);
        search->nodeClick(search->treeView()->topLevelItem(0));
        settle();
        QTRY_VERIFY(firstLine().contains(QString::fromUtf8("نشاني"))); // the result page opens at its hit
        scroll(-600);
        const QString r = firstLine();

        key(Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(w->pageframe1()->currentWidget(), w->page1());
        QCOMPARE(w->background(), std::string("image\\back_lib.jpg"));
        QCOMPARE(firstLine(), b);
        key(Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(firstLine(), a);
        QCOMPARE(w->treeView()->currentItem()->text(0), QString("long"));
        key(Qt::Key_Right, Qt::AltModifier); // nothing before it
        QCOMPARE(firstLine(), a);
        key(Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(firstLine(), b);
        QWidget* page = view()->focusProxy();
        QVERIFY(page);
        QTest::mouseClick(page, Qt::ForwardButton, {}, page->rect().center());
        settle();
        QTRY_COMPARE(firstLine(), r);
        QCOMPARE(w->pageframe1()->currentWidget(), w->page2());
        QCOMPARE(w->background(), std::string("image\\back_search.jpg"));
        QTest::mouseClick(page, Qt::BackButton, {}, page->rect().center());
        settle();
        QCOMPARE(firstLine(), b);
        QCOMPARE(w->history().size(), size_t(3));
    }

    // Off, the notes buffer takes exactly the passage and its separator; on (the notepad's check box),
    // the line naming its book and chapter comes before the separator.
    void copiedPassagesTakeTheirSourceLineOnlyWhenChosen() {
        open(*paths);
        openNode(4);
        state.fishtext.clear();
        emit w->hotSpot("save")->clicked();
        const std::string passage = fromQ(view()->bodyText());
        QCOMPARE(state.fishtext, appendPassage("", passage));

        auto* notepad = new NotepadLib(state, *paths);
        QCheckBox* choice = notepad->sourceLine();
        QVERIFY(!choice->isChecked());
        QTest::mouseClick(choice, Qt::LeftButton, {}, QPoint(20, choice->height() / 2)); // on its caption
        QVERIFY(choice->isChecked());
        delete notepad;

        state.fishtext.clear();
        emit w->hotSpot("save")->clicked();
        QCOMPARE(state.fishtext, appendPassage("", passage, cp("منبع: کتاب اول، medium")));
        w->nodeClick(1); // a book's header names the book alone
        state.fishtext.clear();
        emit w->hotSpot("save")->clicked();
        QVERIFY(
            QString::fromStdString(state.fishtext).contains(QString::fromStdString(cp("منبع: کتاب اول\r"))));
        QVERIFY((new NotepadLib(state, *paths))->sourceLine()->isChecked()); // remembered
    }

    // Cut state files are set aside with their bytes, and the reader starts clean.
    void aTruncatedStateFileIsSetAside() {
        ReadingPositions p;
        p.remember(placeKey("B1", 1), 40000);
        QVERIFY(p.save(userStateFolder()));
        const fs::path file = userStateFolder() / kPositionsFile;
        const std::string cut = test::readBytes(file).substr(0, 40);
        writeWholeFile(file, cut);
        writeWholeFile(userStateFolder() / kBookmarksFile, "{\"format\":\"tavorin-bookm");
        open(*paths);
        openNode(3);
        QVERIFY(firstLine().startsWith("long"));
        QCOMPARE(test::readBytes(userStateFolder() / "positions.json.damaged"), cut);
        w->toggleBookmarkList();
        QCOMPARE(w->bookmarkList()->list()->count(), 0);
        QVERIFY(fs::exists(userStateFolder() / "bookmarks.json.damaged"));
        scroll(3000);
        openNode(4);
        QVERIFY(ReadingPositions::load(userStateFolder()).find(placeKey("B1", 1)));
    }
};

TAVORIN_WINDOW_TEST_MAIN(ReadingPlacesWindowTest)

#include "reading_places_window_test.moc"
