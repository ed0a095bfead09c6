#pragma once
// Tests of the reading view's pages: a long vowelled paragraph, and the same page drawn by the engine
// in one step (a view without the reader's scripts) to compare the reader's views with.

#include "reader/helpers/web_browser.h"

#include <QImage>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEngineView>
#include <QtTest/QTest>

namespace tavorin::test {

// A vowelled paragraph of about n characters as the Quran's chapters have it: verse numbers, stacked
// marks, a Latin word now and then. lineBreaks: a forced break after every verse and a highlighted word
// in each, as a search result page has them.
inline QString versePage(qsizetype n, bool lineBreaks = false) {
    static const QStringList words =
        QString::fromUtf8("بِسْمِ ٱللَّهِ ٱلرَّحْمَٰنِ ٱلرَّحِيمِ ذَٰلِكَ ٱلْكِتَٰبُ لَا رَيْبَ فِيهِ هُدًى لِّلْمُتَّقِينَ "
                          "ٱلَّذِينَ يُؤْمِنُونَ بِٱلْغَيْبِ وَيُقِيمُونَ ٱلصَّلَوٰةَ وَمِمَّا رَزَقْنَٰهُمْ "
                          "يُنفِقُونَ Tavorin")
            .split(' ');
    QString text;
    for (int i = 0, verse = 1; text.size() < n; ++i) {
        const QString& w = words[(i * 5 + i / 7) % words.size()];
        text += lineBreaks && i % 9 == 4 ? "<font color=red>" + w + "</font> " : w + ' ';
        if (i % 11 == 10) text += QString("(%1)").arg(verse++) + (lineBreaks ? "<BR>" : "\r");
    }
    return QString::fromUtf8("<font color=Green><B><center>سورة البقرة</center></b></font><BR>"
                             "<p align=justify>") +
           text + "</p>";
}

inline bool loadIn(QWebEngineView* v, const QUrl& url) {
    QSignalSpy loaded(v, &QWebEngineView::loadFinished);
    v->load(url);
    return loaded.wait(30000);
}

// A script's value in the page's own world (for a view without the reader's scripts too).
inline QVariant runIn(QWebEngineView* v, const QString& script) {
    QVariant out;
    bool done = false;
    v->page()->runJavaScript(script, [&](const QVariant& r) {
        out = r;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 10000)) qWarning("no answer from the page");
    return out;
}

// The view scrolled to y and drawn there, as opaque pixels.
inline QImage shotAt(QWebEngineView* v, int y) {
    runIn(v, QString("window.scrollTo(0, %1); window.__shot = 0; requestAnimationFrame(function () { "
                     "requestAnimationFrame(function () { window.__shot = 1; }); });")
                 .arg(y));
    if (!QTest::qWaitFor([&] { return runIn(v, "window.__shot").toInt() == 1; }, 10000)) return QImage();
    // A view inside a form grabs with an alpha channel, a window without.
    return v->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Selects the body's text from character a to character b (of its text content) and gives the
// selection's text; runs in the page of either view.
inline const char* const kSelectText = R"JS(
(function (a, b) {
  const w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), r = document.createRange();
  let at = 0, start = false;
  for (let n = w.nextNode(); n; n = w.nextNode()) {
    if (!start && at + n.data.length > a) { r.setStart(n, a - at); start = true; }
    if (start && at + n.data.length >= b) { r.setEnd(n, b - at); break; }
    at += n.data.length;
  }
  const s = getSelection();
  s.removeAllRanges();
  s.addRange(r);
  return s.toString();
})(%1, %2))JS";

// Where the page that view shows (url, at its present zoom) is drawn otherwise than the engine draws it
// in one step, from its top to its end, or reads otherwise (its text, and the text of a selection over
// its middle three fifths); empty when nowhere. The page is to be several screens long.
inline QString differenceFromOneStep(WebBrowser* view, const QUrl& url) {
    if (!view->waitRendered(60000)) return "the page was not laid out";
    QWebEngineView plain;
    plain.resize(view->size());
    plain.setZoomFactor(view->zoomFactor());
    plain.show();
    if (!loadIn(&plain, url)) return "the page did not load";
    const int height = runIn(&plain, "document.documentElement.scrollHeight").toInt();
    if (height < 3 * view->height()) return QString("a page of only %1 px").arg(height);
    const int shown = view->evaluate("document.documentElement.scrollHeight").toInt();
    if (shown != height) return QString("%1 px high, in one step %2 px").arg(shown).arg(height);
    for (int y : {0, height / 3, 2 * height / 3, height})
        if (shotAt(view, y) != shotAt(&plain, y))
            return QString("drawn otherwise at %1 of %2 px").arg(y).arg(height);
    if (view->evaluate("document.body.innerText") != runIn(&plain, "document.body.innerText"))
        return "its text reads otherwise";
    const int chars = runIn(&plain, "document.body.textContent.length").toInt();
    const QString select = QString::fromLatin1(kSelectText).arg(chars / 5).arg(4 * chars / 5);
    const QString selected = runIn(&plain, select).toString();
    if (selected.size() < chars / 2 || view->evaluate(select).toString() != selected ||
        view->selectedText() != selected)
        return "a selection reads otherwise";
    return QString();
}

} // namespace tavorin::test
