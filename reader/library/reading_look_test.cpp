// The reading looks on the real page, offscreen: the reading view's header and the style sheet the
// settings write, chapter pages of the sample disc, colours read back from the engine.

#include "reader/helpers/path_text.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/reading_look.h"
#include "reader/helpers/web_browser.h"
#include "reader/helpers/window_test_support.h"
#include "reader/library/catalogue.h"
#include "reader/library/reading_view.h"
#include "reader/platform/files.h"
#include "reader/platform/font_stand_ins.h"
#include "reader/platform/test_support.h"
#include "reader/platform/user_state.h"
#include "reader/startup/amadmain_core.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTreeWidget>

#include <cstdlib>
#include <map>

using namespace tavorin;
namespace fs = std::filesystem;

namespace tavorin::test {
namespace {

constexpr ReadingLook kLooks[] = {
    {Theme::Day, LineSpacing::Comfortable, TextWidth::Measure},
    {Theme::Sepia, LineSpacing::Comfortable, TextWidth::Full},
    {Theme::Night, LineSpacing::Loose, TextWidth::Measure},
};

// "rgb(1, 2, 3)" as 0x010203.
Rgb rgbOf(const QString& css) {
    const QRegularExpressionMatch m = QRegularExpression(R"(rgba?\((\d+), (\d+), (\d+))").match(css);
    if (!m.hasMatch()) return 0xFFFFFFFF;
    return Rgb(m.captured(1).toUInt() << 16 | m.captured(2).toUInt() << 8 | m.captured(3).toUInt());
}

// The sample disc the build writes.
fs::path sampleDisc() {
    const char* build = std::getenv("TAVORIN_BUILD_DIR");
    return fs::path(build ? build : "build") / "disc" / "CAB";
}

// The chapter page of a book of the sample disc, as the library page puts it into the view.
QString samplePage(const char* code, int chapter) {
    PathResolver paths(sampleDisc());
    Catalogue c = Catalogue::open(paths);
    if (!c.chapters().seek(code)) return {};
    for (int i = 1; i < chapter; ++i)
        c.chapters().skip();
    return toQ(chapterPageBody(c.chapters()));
}

} // namespace

class ReadingLookTest : public QObject {
    Q_OBJECT
    ScratchDir dir;
    WebBrowser* view = nullptr;

    void look(const ReadingLook& l) {
        ReadingLooks::instance().set(l);
        QVERIFY(view->waitLookPainted());
    }
    void show(const QString& body) {
        view->setBody(body);
        QVERIFY(view->waitWholePageIn());
        QVERIFY(view->waitRendered());
    }
    QJsonObject colours() {
        return QJsonDocument::fromJson(view->evaluate(R"JS(JSON.stringify((function () {
                     const c = function (sel, p, pseudo) {
                       return getComputedStyle(document.querySelector(sel), pseudo || null)[p]; };
                     return { bg: c('body', 'backgroundColor'), text: c('body', 'color'),
                       chapterTitle: c('font[color=Green]', 'color'), h1: c('h1', 'color'),
                       h2: c('h2', 'color'), h3: c('h3', 'color'), muted: c('span[style^=color]', 'color'),
                       h6: c('h6', 'color'), notes: c('font[color=red]', 'color'), link: c('a', 'color'),
                       hitBg: c('span[style^=background]', 'backgroundColor'),
                       hitText: c('span[style^=background] b', 'color'),
                       selBg: c('p', 'backgroundColor', '::selection'), selText: c('p', 'color', '::selection'),
                       filter: c('img', 'filter') };
                   })()))JS")
                                           .toString()
                                           .toUtf8())
            .object();
    }
    QImage grabView() { return view->grab().toImage().convertToFormat(QImage::Format_RGB32); }

private slots:
    void initTestCase() {
        QVERIFY2(fs::exists(sampleDisc() / "data" / "LibList.dbf"),
                 "the sample disc is built with the reader");
        dir.write("html/main.css", styleSheetText(defaultPrinterSettings()));
        PathResolver paths(dir.path());
        view = new WebBrowser;
        view->resize(720, 600);
        view->show();
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        view->navigate(toQUrl(fileUrl(writeStartPage(htmlHeader(paths), dir.path()))));
        QVERIFY(loaded.wait(30000));
    }
    void cleanupTestCase() {
        ReadingLooks::instance().set(kEarlierUserLook);
        delete view;
    }

    // Sepia and night keep the body text at 7:1 against the page, footnotes, titles and links at 4.5:1,
    // and a search hit and a find's selection stand apart from the plain text; the day page keeps the
    // settings' colours whatever the spacing and width. Pictures are drawn as they are.
    void eachThemeColoursThePageWithinTheContrastBounds() {
        // Four flat quarters, light and dark, told apart at their centres whatever the page's pixel grid.
        const QRgb quarters[] = {qRgb(250, 240, 200), qRgb(20, 30, 90), qRgb(200, 40, 30), qRgb(30, 160, 60)};
        QImage cover(48, 48, QImage::Format_RGB32);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                cover.setPixel(x, y, quarters[(y / 24) * 2 + x / 24]);
        QVERIFY(cover.save(QString::fromStdString((dir.path() / "cover.png").string())));
        show(QStringLiteral("<center><img src=\"%1\"></center>"
                            "<font color=Green><B><center>Title</center></b></font>"
                            "<h1 style=\"color: #1B3557\">h1</h1><h2>h2</h2><h3>h3</h3><BR><p align=justify>"
                            "plain <a href=\"#x\">link</a> <span style=\"color: #5E5548\">muted</span> "
                            "<span style=\"background-color: yellow;\"><b>hit</b></span> text</p>"
                            "<BR> <hr> <font color=red>notes</font><h6>footnote</h6>")
                 .arg(QString::fromStdString(fileUrl(dir.path() / "cover.png"))));
        auto coverShown = [&] {
            const QVariantList r =
                view->evaluate(
                        "(function () { const r = document.querySelector('img').getBoundingClientRect();"
                        " return [r.left, r.top]; })()")
                    .toList();
            const QImage shot = grabView();
            QList<QRgb> centres;
            for (QPoint c : {QPoint(12, 12), QPoint(36, 12), QPoint(12, 36), QPoint(36, 36)})
                centres << (shot.pixel(QPoint(r.value(0).toInt(), r.value(1).toInt()) + c) | 0xFF000000u);
            return centres;
        };
        look(kEarlierUserLook);
        const QJsonObject day = colours();
        const QList<QRgb> dayCover(std::begin(quarters), std::end(quarters));
        QTRY_COMPARE(coverShown(), dayCover); // once the picture is in
        for (const ReadingLook& l : kLooks) {
            look(l);
            const QJsonObject c = colours();
            auto rgb = [&](const char* key) { return rgbOf(c[key].toString()); };
            auto ratio = [&](const char* a, const char* b) { return contrastRatio(rgb(a), rgb(b)); };
            QCOMPARE(c["filter"].toString(), QStringLiteral("none"));
            QTRY_COMPARE(coverShown(), dayCover);
            if (l.theme == Theme::Day) {
                QVERIFY(c == day);
                continue;
            }
            QCOMPARE(rgb("bg"), themeColours(l.theme)->background);
            QVERIFY2(ratio("text", "bg") >= 7, qPrintable(QString::number(ratio("text", "bg"))));
            for (const char* key : {"chapterTitle", "h1", "h2", "h3", "h6", "notes", "link", "muted"})
                QVERIFY2(ratio(key, "bg") >= 4.5, key);
            QVERIFY(ratio("hitBg", "bg") >= 3);
            QVERIFY(ratio("hitText", "text") >= 3);
            QVERIFY(ratio("hitText", "hitBg") >= 4.5);
            QVERIFY(ratio("selBg", "bg") >= 3);
            QVERIFY(ratio("selText", "selBg") >= 4.5);
        }
    }

    // What the page holds (the enlarged page and the notepad copy it) is the page's own under any look:
    // the layer is no part of the document.
    void theLookLeavesThePageBytesAlone() {
        show(samplePage("LSHORT1", 2));
        look(kEarlierUserLook);
        const QString html = view->evaluate("document.documentElement.outerHTML").toString();
        const QString body = view->bodyOuterHtml();
        for (const ReadingLook& l : kLooks) {
            look(l);
            QCOMPARE(view->evaluate("document.documentElement.outerHTML").toString(), html);
            QCOMPARE(view->bodyOuterHtml(), body);
        }
        QVERIFY(lookStyle(kEarlierUserLook).empty());
    }

    // A new look repaints the page shown: no reload, the text at the top of the view stays there within
    // a line, and the selection stays.
    void aLiveChangeKeepsThePlaceAndTheSelection() {
        look(kEarlierUserLook);
        show(samplePage("QFA", 2));
        view->evaluate("window.__notReloaded = true; window.scrollTo(0, document.body.scrollHeight / 2)");
        QVERIFY(view->find(QString::fromUtf8("بگو"), true));
        const QString selected = view->selectedText();
        QVERIFY(!selected.isEmpty());
        const char* topChar = R"JS((function () {
            const c = document.caretRangeFromPoint(innerWidth / 2, 10), r = document.createRange();
            r.setStart(c.startContainer, c.startOffset); r.setEnd(c.startContainer, c.startOffset + 1);
            window.__top = r; return r.getBoundingClientRect().top; })())JS";
        const double before = view->evaluate(topChar).toDouble();
        for (const ReadingLook& l : {kLooks[2], kLooks[1], kLooks[0]}) {
            look(l);
            const double lineHeight =
                view->evaluate("parseFloat(getComputedStyle(document.querySelector('p')).lineHeight) || "
                               "1.2 * parseFloat(getComputedStyle(document.querySelector('p')).fontSize)")
                    .toDouble();
            const double now = view->evaluate("window.__top.getBoundingClientRect().top").toDouble();
            QVERIFY2(std::abs(now - before) <= lineHeight,
                     qPrintable(QString("%1 -> %2 (line %3)").arg(before).arg(now).arg(lineHeight)));
            QCOMPARE(view->selectedText(), selected);
            QVERIFY(view->evaluate("window.__notReloaded === true").toBool());
        }
    }

    // At zoom 100 % and 200 %, the stacked marks of a vowelled verse never share a pixel row with the
    // next line: every other line is drawn in another colour and no row of the screenshot holds ink of
    // both. In the settings' text font from the comfortable spacing on, and in the installed font with
    // the tallest stacks at the loose one.
    void vowelMarksOfAdjacentLinesNeverMeet_data() {
        QTest::addColumn<QString>("font");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("spacing");
        for (double zoom : {1.0, 2.0}) {
            QTest::addRow("settings %g comfortable", zoom)
                << QString() << zoom << int(LineSpacing::Comfortable);
            QTest::addRow("settings %g loose", zoom) << QString() << zoom << int(LineSpacing::Loose);
            QTest::addRow("Amiri Quran %g loose", zoom)
                << QString("Amiri Quran") << zoom << int(LineSpacing::Loose);
        }
    }
    void vowelMarksOfAdjacentLinesNeverMeet() {
        QFETCH(QString, font);
        QFETCH(double, zoom);
        QFETCH(int, spacing);
        const QString page = samplePage("QURANU", 2);
        QVERIFY(!page.isEmpty());
        // The first verses of the chapter, each word in a span of its own (words never break). The
        // page holds the characters the code page lacks as references: enough of it for a few lines.
        QString verses = page.mid(page.indexOf("<p align=justify>") + 17, 3000);
        verses = "<span>" +
                 verses.left(verses.lastIndexOf(' ')).split(' ', Qt::SkipEmptyParts).join("</span> <span>") +
                 "</span>";
        show("<p align=justify>" + verses + "</p>");
        view->evaluate("document.querySelector('p').style.fontFamily = " + WebBrowser::jsString(font));
        view->setZoomFactor(zoom);
        look({Theme::Day, LineSpacing(spacing), TextWidth::Full});
        const int lines = view->evaluate(R"JS((function () {
            const p = document.querySelector('p'), half = parseFloat(getComputedStyle(p).lineHeight) / 2;
            let line = -1, top = null;
            for (const s of p.querySelectorAll('span')) {
              const t = s.getBoundingClientRect().top;
              if (top === null || t > top + half) { ++line; top = t; }
              s.style.color = line % 2 ? '#0000ff' : '#ff0000';
            }
            return line + 1; })())JS")
                              .toInt();
        QVERIFY(view->waitRendered());
        QTest::qWait(100);
        const QImage shot = grabView();
        int rowsWithBoth = 0, redRows = 0, blueRows = 0;
        for (int y = 0; y < shot.height(); ++y) {
            bool red = false, blue = false;
            const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
            for (int x = 0; x < shot.width() - 20; ++x) {
                const int r = qRed(row[x]), g = qGreen(row[x]), b = qBlue(row[x]);
                red |= r > b + 60 && r > g + 60;
                blue |= b > r + 60 && b > g + 60;
            }
            redRows += red;
            blueRows += blue;
            rowsWithBoth += red && blue;
        }
        view->setZoomFactor(1.0);
        QVERIFY2(
            lines >= 6 && redRows > 40 && blueRows > 40,
            qPrintable(QString("%1 lines, %2 and %3 rows of ink").arg(lines).arg(redRows).arg(blueRows)));
        QVERIFY2(rowsWithBoth == 0, qPrintable(QString("%1 rows with marks of two lines").arg(rowsWithBoth)));
    }

    // The comfortable measure holds about 70 letters a line of a Persian page.
    void theMeasureHoldsAboutSeventyLettersALine() {
        look({Theme::Day, LineSpacing::Comfortable, TextWidth::Measure});
        show(samplePage("QFA", 2));
        const double perLine = view->evaluate(R"JS((function () {
            const p = document.querySelector('p'), w = document.createTreeWalker(p, NodeFilter.SHOW_TEXT);
            const r = document.createRange();
            let chars = 0, lines = new Set();
            for (let n = w.nextNode(); n && lines.size < 30; n = w.nextNode())
              for (let i = 0; i < n.data.length && lines.size < 30; ++i) {
                r.setStart(n, i); r.setEnd(n, i + 1);
                const b = r.getBoundingClientRect();
                if (b.height) { lines.add(Math.round(b.top)); ++chars; }
              }
            return chars / Math.max(1, lines.size - 1) ; })())JS")
                                   .toDouble();
        qInfo() << "letters a line:" << perLine;
        QVERIFY2(perLine > 55 && perLine < 85, qPrintable(QString::number(perLine)));
    }

    // Lists and text boxes take the theme's colours and, back in the day theme, draw exactly as before.
    void controlsFollowTheThemeAndComeBackAsTheyWere() {
        look(kEarlierUserLook);
        QWidget window;
        auto* tree = new QTreeWidget(&window);
        tree->setStyleSheet("QTreeWidget { background: white; }");
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList{"item"}));
        tree->setGeometry(0, 0, 200, 100);
        auto* box = new QLineEdit("text", &window);
        box->setGeometry(0, 110, 200, 28);
        window.resize(200, 140);
        window.show();
        followTheme(tree);
        followTheme(box);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        tree->setCurrentItem(tree->topLevelItem(0));
        QTest::qWait(50);
        const QImage before = window.grab().toImage();
        look({Theme::Night, LineSpacing::Compact, TextWidth::Full});
        const QImage night = window.grab().toImage();
        QCOMPARE(night.pixelColor(150, 80).rgb() & 0xFFFFFF, themeColours(Theme::Night)->controlBase);
        QCOMPARE(box->palette().color(QPalette::Base).rgb() & 0xFFFFFF,
                 themeColours(Theme::Night)->controlBase);
        look(kEarlierUserLook);
        QCOMPARE(window.grab().toImage(), before);
    }
};

} // namespace tavorin::test

// The fonts as the reader has them: its stand-ins for the families the settings name.
int main(int argc, char** argv) {
    tavorin::installFontStandIns();
    return tavorin::test::runWindowTest<tavorin::test::ReadingLookTest>(argc, argv);
}

#include "reading_look_test.moc"
