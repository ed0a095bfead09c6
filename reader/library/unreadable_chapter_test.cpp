// A library with a damaged chapter and one too long to show, through the real browser window: the
// tree and the search show everything else, say what could not be read, and log it.

#include "reader/helpers/hot_spot.h"
#include "reader/helpers/msgbox.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/web_browser.h"
#include "reader/library/main_lib.h"
#include "reader/library/search_page.h"
#include "reader/library/test_support.h"
#include "reader/startup/app_window.h"
#include "reader/startup/trap.h"
#include "reader/startup/window_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QWebEngineView>

using namespace tavorin;
using test::cp;

class UnreadableChapterTest : public QObject {
    Q_OBJECT
    test::ScratchDir dir;
    SharedState state;
    std::optional<PathResolver> paths;
    std::unique_ptr<AppWindow> app;
    QPointer<MainLib> w;

    std::string log() { return test::readBytes(dir.path() / "FONT" / "ERROR.MSG"); }

private slots:
    void initTestCase() {
        // Record 2 damaged, record 3 too long to show (65 MiB, sparse): both hold the word.
        test::writeCatalogue(dir.path(), {{.code = "B1", .name = cp("كتاب")}},
                             {{"B1", cp("يكم"), cp("x ab y"), ""},
                              {"B1", cp("دوم"), cp("x ab y"), ""},
                              {"B1", cp("سوم"), cp("x ab y"), ""},
                              {"B1", cp("چهارم"), cp("ab end"), ""}},
                             test::kSearchTestWidths);
        test::damageMemo(dir.path() / "data" / "LibList.dbf", 2);
        test::setMemoLength(dir.path(), 3, 65ull << 20);
        paths.emplace(dir.path());
        state.lastbook = (dir.path() / "lastbook.rec").string();
        app = std::make_unique<AppWindow>(state, *paths);
        app->show();
        installTrap();
        w = new MainLib(state, *paths);
        app->openModeless(w);
        w->init();
        QVERIFY(QTest::qWaitFor([&] { return w->webBrowser()->loaded(); }, 20000));
    }
    void cleanupTestCase() {
        setTrapHandler(nullptr);
        app->closeAllForms();
        app.reset();
    }

    // The tree lists the damaged chapter; opening it replaces the page with one that says so.
    void aDamagedChapterShowsThatItCannotBeRead() {
        QTreeWidget* tree = w->treeView();
        QCOMPARE(tree->topLevelItem(0)->childCount(), 4);
        tree->setCurrentItem(tree->topLevelItem(0)->child(0));
        QVERIFY(QTest::qWaitFor([&] { return w->webBrowser()->bodyText().contains("x ab y"); }, 10000));
        tree->setCurrentItem(tree->topLevelItem(0)->child(1));
        QVERIFY(QTest::qWaitFor(
            [&] { return w->webBrowser()->bodyText().contains(ui("متن اين فصل قابل خواندن نمي باشد")); }, 10000));
        QVERIFY(w->webBrowser()->bodyText().contains(ui("دوم")));
        QVERIFY(!w->webBrowser()->bodyText().contains("x ab y"));
        QVERIFY2(log().find("TREEVIEW.NODECLICK E:  2091") != std::string::npos, log().c_str());
        QVERIFY(log().find("record 2") != std::string::npos);
    }

    // The search finds every intact chapter after the damaged one, tells how many could not be read
    // (naming the first), and logs it once.
    void theSearchPassesOverItAndTellsAtTheEnd() {
        const size_t before = log().size();
        emit w->hotSpot("MENU3")->clicked();
        SearchPage* page = w->searchPage();
        QStringList boxes;
        QTimer answer;
        answer.setInterval(20);
        connect(&answer, &QTimer::timeout, [&] {
            for (QWidget* x : QApplication::topLevelWidgets() + app->findChildren<QWidget*>())
                if (auto* box = qobject_cast<MsgBoxWindow*>(x); box && box->isVisible() && !box->buttons().empty()) {
                    boxes << box->textArea()->text();
                    box->buttons().front()->click();
                }
        });
        answer.start();
        page->optiongroup1()->findChild<QRadioButton*>("Option1")->setChecked(true);
        page->searchVar()->setText("ab");
        page->searchmain();
        QTRY_COMPARE(boxes.size(), 1);
        answer.stop();
        QCOMPARE(page->treeView()->topLevelItemCount(), 3);
        QCOMPARE(page->treeView()->topLevelItem(1)->data(0, Qt::UserRole + 1).toString(), QString("3"));
        QCOMPARE(page->contor()->text(), QString("3"));
        QVERIFY2(boxes[0].contains(ui("متن 1 فصل قابل خواندن نبود و در جستجو بررسي نشد")), qPrintable(boxes[0]));
        QVERIFY2(boxes[0].contains(ui("اولين آنها: ركورد 2 با عنوان «دوم»")), qPrintable(boxes[0]));
        const std::string added = log().substr(before);
        QVERIFY2(added.find("SEARCHMAIN E:  2091") != std::string::npos, added.c_str());
        QCOMPARE(std::count(added.begin(), added.end(), '\n'), 1);

        // The long chapter was searched; opening it shows the page that says it is too long.
        QSignalSpy loaded(w->webBrowser(), &QWebEngineView::loadFinished);
        page->nodeClick(page->treeView()->topLevelItem(1));
        QVERIFY(loaded.wait(20000));
        QVERIFY(QTest::qWaitFor(
            [&] { return w->webBrowser()->bodyText().contains(ui("حجم متن اين فصل 65 مگابايت است")); }, 10000));
        QVERIFY(w->webBrowser()->bodyText().contains(ui("سوم")));
        QVERIFY(log().find("E:  1903") != std::string::npos);
    }
};

TAVORIN_WINDOW_TEST_MAIN(UnreadableChapterTest)
#include "unreadable_chapter_test.moc"
