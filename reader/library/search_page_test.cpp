#include "reader/library/search_page.h"

#include "reader/helpers/msgbox.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/web_browser.h"
#include "reader/library/main_lib.h"
#include "reader/library/page_tools.h"
#include "reader/library/progress_window.h"
#include "reader/library/reading_view.h"
#include "reader/library/search_page_core.h"
#include "reader/library/test_support.h"
#include "reader/platform/user_state.h"
#include "reader/startup/app_window.h"
#include "reader/startup/window_test_support.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEngineView>

#include <optional>

using namespace tavorin;
using test::cp;

namespace {

// The browser's part, as far as the search page needs it: a reading view on the start page.
class TestHost : public SearchHost {
public:
    TestHost(SharedState& s, PathResolver& p) : state_(s), paths_(p) {}
    SharedState& state() override { return state_; }
    const PathResolver& paths() override { return paths_; }
    Catalogue& catalogue() override {
        if (!catalogue_) catalogue_.emplace(Catalogue::open(paths_));
        return *catalogue_;
    }
    WebBrowser* webBrowser() override { return view; }
    void putContent(const QString& html) override { lastContent = html, ++contentPuts; }
    void showStatus(const QString& text) override { AppWindow::instance()->showStatus(text); }
    void run_esc() override {
        showStatus(ui("صرفنظر شد"));
        state_.addam = true;
    }
    void closeWindow() override { closed = true; }
    QIcon image(const QString&) override { return {}; }

    WebBrowser* view = nullptr;
    QString lastContent;
    int contentPuts = 0;
    bool closed = false;

private:
    SharedState& state_;
    PathResolver& paths_;
    std::optional<Catalogue> catalogue_;
};

// Clicks the first button of every message box that shows, remembering its text.
struct BoxAnswerer {
    QStringList texts;
    QTimer timer;
    BoxAnswerer() {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* w :
                 QApplication::topLevelWidgets() + AppWindow::instance()->findChildren<QWidget*>()) {
                auto* box = qobject_cast<MsgBoxWindow*>(w);
                if (box && box->isVisible() && !box->buttons().empty()) {
                    texts << box->textArea()->text();
                    box->buttons().front()->click();
                }
            }
        });
        timer.start();
    }
};

// Types the text key by key as a keyboard would (QTest's key clicks take ASCII only).
void typeText(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

QVariant js(QWebEngineView* view, const QString& code) {
    QVariant out;
    bool done = false;
    view->page()->runJavaScript(code, [&](const QVariant& v) { out = v, done = true; });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 5000)
        QTest::qWait(10);
    return out;
}

} // namespace

class SearchPageTest : public QObject {
    Q_OBJECT
    test::ScratchDir dir;
    SharedState state;
    std::optional<PathResolver> paths;
    AppWindow* app = nullptr;
    std::optional<TestHost> host;
    SearchPage* page = nullptr;

    void writeLibrary() {
        std::string longText;
        for (int i = 0; i < 300; ++i)
            longText += "سطر بي ربط شماره " + std::to_string(i) + "\r";
        longText += "اينجا كتاب <b>مهم</b> است";
        for (int i = 0; i < 300; ++i)
            longText += "\rپس از آن " + std::to_string(i);
        // A long chapter (400,000 characters) with one hit deep inside.
        std::string deepText;
        for (int i = 0; i < 20000; ++i)
            deepText += "سطر دراز شماره " + std::to_string(100000 + i) + "\r";
        deepText += "اينجا ژرفا است";
        for (int i = 0; i < 300; ++i)
            deepText += "\rپس از آن " + std::to_string(i);
        std::vector<test::ChapterRow> chapters = {
            {"B1", cp("  اول  "), cp("متن كوتاه"), ""},
            {"B1", cp("دوم"), cp(longText), cp("پانويس")},
            {"B1", cp("سوم"), cp("چيزي ديگر"), ""},
            {"B1", cp("چهارم"), cp(deepText), ""},
        };
        // Enough chapters for a scan that is still running when Escape comes.
        for (int i = 0; i < 20000; ++i)
            chapters.push_back({"B2", cp("پر " + std::to_string(i)), cp("همه جا هست"), ""});
        test::writeCatalogue(dir.path(), {{"B1", cp("كتاب")}, {"B2", cp("دو")}}, chapters,
                             test::kSearchTestWidths);
    }

private slots:
    void initTestCase() {
        writeLibrary();
        paths.emplace(dir.path());
        app = new AppWindow(state, *paths);
        app->resize(1024, 768);
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app));
        host.emplace(state, *paths);
        state.html_header = htmlHeader(*paths);
        auto* form = new QWidget;
        form->resize(900, 700);
        page = new SearchPage(*host, form);
        page->setGeometry(630, 0, 270, 700);
        host->view = new WebBrowser(form);
        host->view->setGeometry(0, 0, 640, 400);
        app->openModeless(form);
        QSignalSpy loaded(host->view, &QWebEngineView::loadFinished);
        host->view->setUrl(QUrl::fromLocalFile(
            QString::fromStdString(writeStartPage(state.html_header, tempDirectory()).string())));
        QVERIFY(loaded.wait(20000));
    }

    void enterListsResultsAndAClickOpensThePageAtTheFirstHit() {
        page->searchVar()->setFocus();
        page->searchVar()->setText(ui("  كتاب  "));
        QTest::keyClick(page->searchVar(), Qt::Key_Return);
        QCOMPARE(page->optionValue(), 0);
        // opening state: " كتاب " with blanks on both sides, only in chapter 2
        QCOMPARE(page->treeView()->topLevelItemCount(), 1);
        QTreeWidgetItem* node = page->treeView()->topLevelItem(0);
        QCOMPARE(node->text(0), ui("دوم"));
        QCOMPARE(node->data(0, Qt::UserRole).toString(), QString("000002_"));
        QCOMPARE(node->data(0, Qt::UserRole + 1).toString(), QString("2"));
        QCOMPARE(page->contor()->text(), QString("1"));
        QCOMPARE(state.WORD_HTML, std::vector<std::string>{cp1256::fromUtf8("كتاب")});

        QSignalSpy loaded(host->view, &QWebEngineView::loadFinished);
        QTest::mouseClick(page->treeView()->viewport(), Qt::LeftButton, {},
                          page->treeView()->visualItemRect(node).center());
        QVERIFY(loaded.wait(20000));
        QVERIFY(host->view->url().toString().endsWith(".htm#top"));
        QVERIFY(std::filesystem::exists(state.TempFileHtml2));
        // scrolled so that the anchor, after 300 lines, stands at the top of the view
        QTRY_VERIFY_WITH_TIMEOUT(js(host->view, "window.scrollY").toDouble() > 1000, 5000);
        const double top =
            js(host->view, "document.getElementsByName('TOP')[0].getBoundingClientRect().top").toDouble();
        QVERIFY2(top > -5 && top < 40, qPrintable(QString::number(top)));
        QCOMPARE(js(host->view, "document.querySelectorAll('span b').length").toInt(), 1);

        // MENU3 reopens the selected result; a new page file replaces the old one
        const std::string before = state.TempFileHtml2;
        QSignalSpy again(host->view, &QWebEngineView::loadFinished);
        page->pageShown();
        QVERIFY(again.wait(20000));
        QVERIFY(state.TempFileHtml2 != before);
        QVERIFY(!std::filesystem::exists(before));
        QTRY_COMPARE(page->window()->focusWidget(), page->searchVar());

        // save: the whole page text, with its separator
        state.fishtext.clear();
        savePage(host->view, state, [](const QString& s) { AppWindow::instance()->showStatus(s); });
        QVERIFY(state.fishtext.find(cp1256::fromUtf8("اينجا")) != std::string::npos);
        QVERIFY(state.fishtext.ends_with("\r---------------------------\r"));
        QCOMPARE(app->statusText(), ui("اطلاعات صفحه جاري به بخش يادداشت انتقال يافت"));

        // Escape in the result tree closes the window
        QTest::keyClick(page->treeView(), Qt::Key_Escape);
        QVERIFY(host->closed);
    }

    // The hit lies in a later piece of the page: the view is scrolled to it once that piece is in,
    // as far as a page shown in one step would be.
    void aHitDeepInALongChapterIsScrolledTo() {
        page->searchVar()->setText(ui("ژرفا"));
        QTest::keyClick(page->searchVar(), Qt::Key_Return);
        QCOMPARE(page->treeView()->topLevelItemCount(), 1);
        QSignalSpy loaded(host->view, &QWebEngineView::loadFinished);
        page->nodeClick(page->treeView()->topLevelItem(0));
        QVERIFY(loaded.wait(20000));
        QVERIFY(host->view->waitRendered(30000));
        const double top =
            js(host->view, "document.getElementsByName('TOP')[0].getBoundingClientRect().top").toDouble();
        QVERIFY2(top > -5 && top < 40, qPrintable(QString::number(top)));
        QVERIFY(js(host->view, "window.scrollY").toDouble() > 100000);
        QVERIFY(host->view->bodyText().contains(ui("ژرفا")));
    }

    // Search as you type: off at first; on, the results follow the box as it is typed and edited, with
    // no progress window and no message; Enter still runs the search with both. The choice is kept.
    void typedSearchFollowsTheBox() {
        BoxAnswerer boxes;
        QVERIFY(!page->asYouType()->isChecked());
        page->searchVar()->clear();
        page->asYouType()->click();
        QVERIFY(page->asYouType()->isChecked());
        QCOMPARE(loadSearchPageChoices(userStateFolder()).asYouType, true);

        int progressShown = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* w :
                 QApplication::topLevelWidgets() + AppWindow::instance()->findChildren<QWidget*>())
                if (qobject_cast<ProgressWindow*>(w) && w->isVisible()) ++progressShown;
        });
        watch.start(5);
        page->searchVar()->setFocus();
        typeText(page->searchVar(), ui("كتا"));
        QTRY_COMPARE(page->contor()->text(), QString("0")); // " كتا " in the opening mode: no such word
        typeText(page->searchVar(), ui("ب"));
        QTRY_COMPARE(page->treeView()->topLevelItemCount(), 1);
        QTRY_COMPARE(page->contor()->text(), QString("1"));
        QCOMPARE(state.WORD_HTML, std::vector<std::string>{cp1256::fromUtf8("كتاب")});
        // A term found nowhere: the count says so, no message box comes.
        typeText(page->searchVar(), ui("زز"));
        QTRY_COMPARE(page->contor()->text(), QString("0"));
        QTest::qWait(100);
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(progressShown, 0);
        // Enter searches as the Part says: the progress window, and the message of no result.
        QTest::keyClick(page->searchVar(), Qt::Key_Return);
        QTRY_VERIFY(!boxes.texts.isEmpty());
        QCOMPARE(boxes.texts.front(), ui("هيچ موردي يافت نشد"));
        QVERIFY(progressShown > 0);

        page->asYouType()->click();
        QCOMPARE(loadSearchPageChoices(userStateFolder()).asYouType, false);
    }

    void emptyTermAndNoResult() {
        BoxAnswerer boxes;
        const int puts = host->contentPuts;
        page->searchVar()->setText("   ");
        QTest::keyClick(page->searchVar(), Qt::Key_Return);
        QCOMPARE(app->statusText(), ui("عبارت جستجو خالي مي باشد"));
        QCOMPARE(page->treeView()->topLevelItemCount(), 0);
        QCOMPARE(host->contentPuts, puts);

        static_cast<QRadioButton*>(page->optiongroup1()->findChild<QRadioButton*>("Option2"))->click();
        QCOMPARE(page->optionValue(), 2);
        page->searchVar()->setText(ui("نيست اصلا"));
        QTest::keyClick(page->searchVar(), Qt::Key_Return);
        QCOMPARE(boxes.texts, QStringList{ui("هيچ موردي يافت نشد")});
        QCOMPARE(page->contor()->text(), QString("0"));
        QCOMPARE(host->lastContent, QString());
        QCOMPARE(host->contentPuts, puts + 1);
    }

    // The result tree opens the selected result when the arrow keys move the selection, as the book
    // tree does.
    void arrowKeysOpenTheSelectedResult() {
        QCOMPARE(page->optionValue(), 2);
        page->searchVar()->setText(ui("ك")); // in the first two chapters only
        QTest::keyClick(page->searchVar(), Qt::Key_Return);
        QTreeWidget* tree = page->treeView();
        QCOMPARE(tree->topLevelItemCount(), 2);
        auto shows = [&](const char* words) {
            return QTest::qWaitFor(
                [&] {
                    return js(host->view, "document.body ? document.body.innerText : ''")
                        .toString()
                        .contains(ui(words));
                },
                20000);
        };
        tree->setFocus();
        tree->setCurrentItem(tree->topLevelItem(0));
        QVERIFY(shows("كوتاه"));
        QTest::keyClick(tree, Qt::Key_Down);
        QCOMPARE(tree->currentItem(), tree->topLevelItem(1));
        QVERIFY(shows("پانويس"));
        QTest::keyClick(tree, Qt::Key_Up);
        QVERIFY(shows("كوتاه"));
    }

    // Many results: all listed in scan order, while the progress window shows the latest figures at
    // most once a frame, the last of them the exact count.
    void manyResultsArriveInBatches() {
        struct Updates : QObject {
            QList<std::pair<int, QString>> seen;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::ChildAdded)
                    if (auto* p = qobject_cast<ProgressWindow*>(static_cast<QChildEvent*>(e)->child()))
                        connect(p, &ProgressWindow::updated, this, [this](int percent, const QString& text) {
                            seen.append({percent, text});
                        });
                return false;
            }
        } updates;
        app->installEventFilter(&updates);
        page->searchVar()->setText(ui("هست"));
        QElapsedTimer took;
        took.start();
        QTest::keyClick(page->searchVar(), Qt::Key_Return);
        const qint64 ms = took.elapsed();
        app->removeEventFilter(&updates);

        QTreeWidget* tree = page->treeView();
        QCOMPARE(tree->topLevelItemCount(), 20000);
        QCOMPARE(page->contor()->text(), QString("20000"));
        QVERIFY(tree->uniformRowHeights());
        // in scan order: the 20,000 chapters that follow the first book's, one after the other
        const int first = tree->topLevelItem(0)->data(0, Qt::UserRole + 1).toInt();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            QCOMPARE(tree->topLevelItem(i)->data(0, Qt::UserRole + 1).toString(), QString::number(first + i));
        QCOMPARE(tree->topLevelItem(0)->text(0), ui("پر 0"));
        QCOMPARE(tree->topLevelItem(19999)->text(0), ui("پر 19999"));
        QVERIFY(!updates.seen.isEmpty());
        QVERIFY2(updates.seen.size() <= ms / 16 + 2, qPrintable(QString::number(updates.seen.size())));
        QCOMPARE(updates.seen.last().second, toQ(fulltext::progressText(20000)));
        QCOMPARE(updates.seen.last().first, 100);
    }

    void escapeDuringTheScanStopsIt() {
        BoxAnswerer boxes;
        page->searchVar()->setText(ui("هست"));
        // Escape queued behind Enter: it arrives while the scan runs (the scan lets events through).
        QCoreApplication::postEvent(page->searchVar(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, {}));
        QCoreApplication::postEvent(page->searchVar(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, {}));
        QTRY_COMPARE(app->statusText(), ui("صرفنظر شد"));
        QTRY_VERIFY(!page->searching());
        QVERIFY(page->treeView()->topLevelItemCount() < 20000);
        QCOMPARE(page->contor()->text(), QString::number(page->treeView()->topLevelItemCount()));
        const auto progress = app->findChildren<ProgressWindow*>();
        QVERIFY(!progress.isEmpty()); // the newest shows its final text for a moment
        QCOMPARE(progress.last()->text(), ui("انصراف"));
        QCOMPARE(progress.last()->title(), ui(" سيستم در حال جستجو "));
    }

    // A close request for the browser window while its search runs (the scan lets events through, its
    // message box waits) is put off until the search has ended; the window then closes.
    void closeRequestsWaitForTheSearch() {
        for (const char* term : {"هست", "نيست اصلا"}) {
            QPointer<MainLib> w = new MainLib(state, *paths);
            app->openModeless(w);
            w->init();
            QTRY_VERIFY_WITH_TIMEOUT(w->webBrowser()->loaded(), 20000);
            w->MENU3Click();
            SearchPage* sp = w->searchPage();
            sp->searchVar()->setText(ui(term));
            bool boxShown = false;
            // the scan's first look at events, or the no-result box
            QTimer::singleShot(0, w, [&] { w->close(); });
            test::whenModal<MsgBoxWindow>([&](MsgBoxWindow* box) {
                boxShown = true;
                if (w) w->close();
                box->buttons().front()->click();
            });
            QTest::keyClick(sp->searchVar(), Qt::Key_Return);
            QVERIFY(w); // still there when the search returns
            // the scan was cancelled before a result (the close asks it to stop), or found nothing
            QVERIFY(boxShown);
            QTRY_VERIFY(w.isNull());
        }
    }

    // The same page installed in the real browser window: MENU3 shows it, a result opens, Escape in
    // the result tree closes the window.
    void inTheBrowserWindow() {
        QPointer<MainLib> w = new MainLib(state, *paths);
        app->openModeless(w);
        w->init();
        QTRY_VERIFY_WITH_TIMEOUT(w->webBrowser()->loaded(), 20000);
        w->MENU3Click();
        QCOMPARE(w->pageframe1()->currentWidget(), w->page2());
        QCOMPARE(w->background(), std::string("image\\back_search.jpg"));
        auto* sp = w->page2()->findChild<SearchPage*>();
        QVERIFY(sp);
        QTRY_COMPARE(w->window()->focusWidget(), sp->searchVar());
        sp->searchVar()->setText(ui("كتاب"));
        QTest::keyClick(sp->searchVar(), Qt::Key_Return);
        QCOMPARE(sp->treeView()->topLevelItemCount(), 1);
        QSignalSpy loaded(w->webBrowser(), &QWebEngineView::loadFinished);
        QTreeWidgetItem* node = sp->treeView()->topLevelItem(0);
        QTest::mouseClick(sp->treeView()->viewport(), Qt::LeftButton, {},
                          sp->treeView()->visualItemRect(node).center());
        QVERIFY(loaded.wait(20000));
        QTRY_VERIFY_WITH_TIMEOUT(js(w->webBrowser(), "window.scrollY").toDouble() > 1000, 5000);
        QTest::keyClick(sp->treeView(), Qt::Key_Escape);
        QTRY_VERIFY(!w || !w->isVisible());
    }
};

TAVORIN_WINDOW_TEST_MAIN(SearchPageTest)
#include "search_page_test.moc"
