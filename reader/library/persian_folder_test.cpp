// The reader installed in a folder whose name holds Persian letters, a blank and a yeh that code page
// 1256 does not hold, with a temporary folder named likewise: start-up, the menu, the help page, the
// library with its style sheet and cover, a chapter, a search result and its enlarged view, and the
// error log's line, as a user meets them. Offscreen, with the real HTML engine.

#include "reader/help/help_main.h"
#include "reader/help/help_main2.h"
#include "reader/helpers/cp1256.h"
#include "reader/helpers/path_text.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/web_browser.h"
#include "reader/library/main_lib.h"
#include "reader/library/search_page.h"
#include "reader/library/test_support.h"
#include "reader/platform/files.h"
#include "reader/startup/amadmain.h"
#include "reader/startup/app_window.h"
#include "reader/startup/main_window.h"
#include "reader/startup/test_movie.h"
#include "reader/startup/window_test_support.h"

#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>

using namespace tavorin;
namespace fs = std::filesystem;

namespace {
fs::path u8(const char* utf8) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8)));
}
} // namespace

class PersianFolderTest : public QObject {
    Q_OBJECT
    test::ScratchDir scratch;
    fs::path dir = scratch.path() / u8("کتابخانه فارسی");
    fs::path temp = scratch.path() / u8("موقت کاربری");
    SharedState state;
    std::unique_ptr<PathResolver> paths;
    std::unique_ptr<AppWindow> app;
    MainMenu* menu = nullptr;

    template <class F> static bool waitFor(F f, int ms = 15000) { return QTest::qWaitFor(f, ms); }
    static QVariant eval(WebBrowser* web, const char* script) {
        return web->evaluate(QString::fromLatin1(script));
    }
    // The style sheet applied (its body font size) and the cover picture decoded.
    static bool styled(WebBrowser* web) {
        return eval(web, "getComputedStyle(document.body).fontSize") == "18px";
    }
    static bool coverShown(WebBrowser* web) {
        return eval(web,
                    "(function(){const i=document.images[0]; return !!i && i.complete && i.naturalWidth;})()")
                   .toInt() > 0;
    }
    MainLib* browser() { return qobject_cast<MainLib*>(app->activeForm()); }

private slots:
    void initTestCase() {
        fs::create_directories(dir / "FONT");
        fs::create_directories(temp);
        qputenv("TMPDIR", QByteArray::fromStdString(temp.string()));
        qunsetenv("XDG_RUNTIME_DIR"); // the reader's temporary folder goes below TMPDIR
        test::writeCatalogue(
            dir, {{.code = "B1", .name = test::cp("کتاب اول"), .idall = "1"}},
            {{"B1", test::cp("فصل يک"), test::cp("متن فصل alpha beta"), test::cp("پانويس")}});
        fs::create_directories(dir / "images" / "bookimage");
        QImage cover(40, 60, QImage::Format_RGB32);
        cover.fill(Qt::darkBlue);
        // Named by the code as stored, with the blanks of its field.
        QVERIFY(cover.save(toQPath(dir / "images" / "bookimage" / "B1      .png"), "PNG"));
        fs::create_directories(dir / "help");
        writeWholeFile(dir / "help" / "aboutSoftware.htm", "<html><body>about this library</body></html>");
        writeWholeFile(dir / "main.swf", test::menuMovie("fscommand", "mainlib"));
        fs::current_path(dir);

        paths = std::make_unique<PathResolver>(dir);
        app = std::make_unique<AppWindow>(state, *paths);
        QVERIFY(amadmain(*app));
        menu = new MainMenu(*app);
        QVERIFY(menu->load());
        app->openModeless(menu);
        menu->initialise(false);
    }

    void theSharedStateHoldsTheReadersTexts() {
        QCOMPARE(state.lastbook, pathText(dir / "lastbook.rec"));
        QVERIFY(fs::is_regular_file(dir / "lastbook.rec"));
        QVERIFY(state.html_header.empty()); // written by the library browser
    }

    void theAboutPageShows() {
        QString text;
        test::whenFront<HelpMain>(*app, [&](HelpMain* help) {
            waitFor([&] { return help->webBrowser()->bodyText().contains("about this library"); });
            text = help->webBrowser()->bodyText();
        });
        menu->FSCommand("fscommand", "menu1");
        QVERIFY2(text.contains("about this library"), qPrintable(text));
    }

    void theLibraryShowsItsStyleSheetCoverChapterAndSearchResult() {
        menu->FSCommand("fscommand", "mainlib");
        QPointer<MainLib> w = browser();
        QVERIFY(w);
        WebBrowser* web = w->webBrowser();
        QVERIFY(state.html_header.find("HREF=\"" + fileUrl(dir / "html" / "main.css") + "\"") !=
                std::string::npos);
        QVERIFY(waitFor([&] { return web->bodyText().contains(QString::fromUtf8("کتاب اول")); }));
        QVERIFY(waitFor([&] { return styled(web) && coverShown(web); }));

        w->nodeClick(2);
        QVERIFY(waitFor([&] { return web->bodyText().contains("alpha beta"); }));

        w->MENU3Click();
        w->searchPage()->searchVar()->setText("alpha"); // the opening mode: a word between blanks
        w->searchPage()->searchmain();
        QCOMPARE(w->searchPage()->treeView()->topLevelItemCount(), 1);
        w->searchPage()->nodeClick(w->searchPage()->treeView()->topLevelItem(0));
        QVERIFY(waitFor([&] { return web->url().fragment() == "top" && web->loaded(); }));
        QVERIFY(waitFor([&] { return web->bodyText().contains(QString::fromUtf8("پانويس")); }));
        QCOMPARE(eval(web, "document.querySelectorAll('span b').length").toInt(), 1);
        QVERIFY(waitFor([&] { return styled(web) && coverShown(web); }));
        // The page file lies in the Persian temporary folder and is named by the reader's text.
        QCOMPARE(textPath(state.TempFileHtml2).parent_path(), tempDirectory());
        QCOMPARE(tempDirectory().parent_path(), temp);
        QVERIFY(fs::is_regular_file(textPath(state.TempFileHtml2)));

        QString enlarged;
        test::whenFront<HelpMain2>(*app, [&](HelpMain2* big) {
            waitFor([&] { return big->webBrowser()->bodyText().contains(QString::fromUtf8("پانويس")); });
            enlarged = big->webBrowser()->bodyText();
        });
        w->maxWebPageClick();
        QVERIFY(enlarged.contains("alpha beta"));

        w->close();
        QVERIFY(waitFor([&] { return w.isNull(); }));
        QCOMPARE(readWholeFile(dir / "lastbook.rec"), std::optional<std::string>("1"));
        QVERIFY(!fs::exists(textPath(state.TempFileHtml2)));
    }

    // The error log holds the folder in code page 1256, as every line of the log.
    void theLogLineNamesTheFolderInTheCodePage() {
        fs::remove(dir / "lastbook.rec");
        menu->FSCommand("fscommand", "menu3");
        if (QPointer<MainLib> w = browser()) {
            w->close();
            QVERIFY(waitFor([&] { return w.isNull(); }));
        }
        const std::string log = test::readBytes(dir / "FONT" / "ERROR.MSG");
        const std::string name = "File '" + pathText(dir / "lastbook.rec") + "' does not exist.";
        QVERIFY2(log.find(" M: " + name + " line: ") != std::string::npos, log.c_str());
        QVERIFY(log.find(dir.string()) == std::string::npos); // no UTF-8 left
    }

    void cleanupTestCase() {
        app->closeAllForms();
        QTest::qWait(50);
        app.reset();
        fs::current_path(scratch.path());
    }
};

TAVORIN_WINDOW_TEST_MAIN(PersianFolderTest)
#include "persian_folder_test.moc"
