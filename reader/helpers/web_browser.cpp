#include "reader/helpers/web_browser.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/page_pieces.h"
#include "reader/helpers/reading_look.h"
#include "reader/helpers/text.h"
#include "reader/helpers/web_browser_pieces.h"
#include "reader/helpers/web_browser_place.h"

#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace tavorin {

namespace {

// Forward find over the rendered text nodes with a kept position; never wraps. Whitespace runs read
// as one blank, as the page shows them. A replaced page starts a fresh find. Text that the pieces
// script has not rendered yet counts as rendered (it is laid out up to a match before that is
// selected), and the nodes it has still to bring follow the document's. Letters compare as in the
// full-text search: folded on both sides (and digits, Persian and Arabic-Indic as ASCII), and a needle
// without marks passes over the page's marks after any of its letters, takes a bare alef for its forms and a
// letter for its Uthmani spellings (MARKS, ALEF, ALEF_FORMS and SPELLINGS, pairs of the letter and what is
// written, are given from the text helpers' tables); a match begins at a letter and takes in the marks after
// its last letter.
const char* const kFindScript = R"JS(
(function (MARKS, ALEF, ALEF_FORMS, SPELLINGS, MARK_SHAPES) {
  'use strict';
  if (window.__tavFind) return;
  const FOLD = { 0x0649: 0x064A, 0x06CC: 0x064A, 0x06A9: 0x0643 };
  // A mark written in another shape is that mark, in the page and in the term.
  MARK_SHAPES.forEach(function (m) { FOLD[m.charCodeAt(0)] = m.charCodeAt(1); });
  // The Persian keyboard types Persian digits, others type Arabic-Indic ones; pages hold ASCII digits.
  for (let i = 0; i < 10; i++) FOLD[0x06F0 + i] = FOLD[0x0660 + i] = 0x30 + i;
  // The page's version: the pieces script counts the pages it shows (its own steps change nodes, not
  // text); without it, every change counts.
  let changes = 0, state = null;
  new MutationObserver(function () { changes++; })
    .observe(document, { subtree: true, childList: true, characterData: true });
  function version() { return window.__tavPieces ? window.__tavPieces.page() : changes; }
  // What JavaScript's \s matches.
  function blank(c) {
    return c === 32 || (c >= 9 && c <= 13) || c === 0xA0 || c === 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c === 0x2028 || c === 0x2029 || c === 0x202F || c === 0x205F || c === 0x3000 || c === 0xFEFF;
  }
  const decoder = new TextDecoder('utf-16le');
  // Text as the finder compares it (whitespace runs one blank, letters folded): text, and where the
  // text of each of texts begins in it (starts, one more at the end).
  function fold(texts) {
    let total = 0;
    for (const t of texts) total += t.length;
    const codes = new Uint16Array(total), starts = new Int32Array(texts.length + 1);
    let k = 0;
    for (let n = 0; n < texts.length; n++) {
      starts[n] = k;
      const d = texts[n];
      for (let i = 0; i < d.length; i++) {
        let c = d.charCodeAt(i);
        if (blank(c)) {
          if (k && codes[k - 1] === 32) continue;
          c = 32;
        } else if (FOLD[c]) {
          c = FOLD[c];
        }
        codes[k++] = c;
      }
    }
    starts[texts.length] = k;
    return { text: decoder.decode(codes.subarray(0, k)), starts: starts };
  }
  // The text node and the offset in it of character i of the collected text d.
  function locate(d, i) {
    let lo = 0, hi = d.nodes.length - 1;
    while (lo < hi) {
      const m = (lo + hi + 1) >> 1;
      if (d.starts[m] <= i) lo = m; else hi = m - 1;
    }
    const node = d.nodes[lo], data = node.data;
    for (let o = 0, k = d.starts[lo]; o < data.length; o++) {
      if (blank(data.charCodeAt(o)) && k && d.text.charCodeAt(k - 1) === 32) continue;
      if (k++ === i) return { node: node, offset: o };
    }
    return { node: node, offset: data.length - 1 };
  }
  // The page's text as the finder reads it, kept while the page does not change.
  let kept = null;
  function collect(again) {
    if (!again && kept && kept.changes === changes && kept.version === version()) return kept.d;
    const list = [];
    if (document.body) {
      const pieces = window.__tavPieces, later = pieces ? pieces.later() : null;
      for (const root of later ? [document.body, later] : [document.body]) {
        const w = document.createTreeWalker(root, NodeFilter.SHOW_TEXT, { acceptNode: function (n) {
          const p = n.parentElement;
          if (!p || p.closest('script,style,noscript,template')) return NodeFilter.FILTER_REJECT;
          return p.getClientRects().length || (pieces && pieces.pending(n)) ? NodeFilter.FILTER_ACCEPT
                                                                            : NodeFilter.FILTER_REJECT; } });
        for (let n = w.nextNode(); n; n = w.nextNode()) list.push(n);
      }
    }
    const d = fold(list.map(function (n) { return n.data; }));
    d.nodes = list;
    kept = { changes: changes, version: version(), d: d };
    return d;
  }
  function esc(c) { return c.replace(/[.*+?^${}()|[\]\\\/-]/g, '\\$&'); }
  function pattern(nd) {
    const free = !Array.from(nd).some(function (c) { return MARKS.indexOf(c) >= 0; });
    const skip = '[' + MARKS + ']*';
    let src = '';
    Array.from(nd).forEach(function (c, t) {
      let alts = [free && c === ALEF ? '[' + ALEF + ALEF_FORMS + ']' : esc(c)];
      if (free)
        SPELLINGS.forEach(function (sp) {
          const w = Array.from(sp[1]).map(function (x) { return FOLD[x] || x; });
          if (sp[0] === c && !(t === 0 && MARKS.indexOf(w[0]) >= 0)) alts.push(w.map(esc).join(skip));
        });
      src += '(?:' + alts.join('|') + ')';
      if (free) src += skip;
    });
    return new RegExp(free ? src : src + skip, 'g');
  }
  window.__tavFind = function (needle, first) {
    const nd = fold([needle]).text.trim();
    if (!nd) return false;
    if (first || !state || state.version !== version()) state = { version: version(), start: -1 };
    let d = collect();
    const re = pattern(nd);
    re.lastIndex = state.start + 1;
    const m = re.exec(d.text);
    if (!m) return false;
    const s = m.index, e = s + m[0].length - 1, r = document.createRange();
    // Laid out up to the match; its nodes may have been joined meanwhile, the text is the same.
    if (window.__tavPieces && window.__tavPieces.reach(locate(d, e).node)) d = collect(true);
    const from = locate(d, s), to = locate(d, e);
    r.setStart(from.node, from.offset);
    r.setEnd(to.node, to.offset + 1);
    const sel = window.getSelection(); sel.removeAllRanges(); sel.addRange(r);
    const rc = r.getBoundingClientRect();
    if (rc.top < 0 || rc.bottom > window.innerHeight) window.scrollBy(0, rc.top - window.innerHeight / 3);
    state.start = s;
    return true;
  };
})
)JS";

// The reading look's layer: an adopted style sheet, so that the page's own sheets and bytes stay as they
// are. set() replaces it in place; when lines change height the text at the top of the view is kept
// there (the engine's own scroll anchoring may pick another node), unless the view is at its very top.
// painted() is the ticket of the latest look once a frame with it has been produced, paintedAt() when.
const char* const kLookScript = R"JS(
(function (css, ticket) {
  'use strict';
  if (window.__tavLook) return;
  let sheet = null, painted = ticket, paintedAt = 0, current = css;
  try {
    sheet = new CSSStyleSheet();
    sheet.replaceSync(css);
    document.adoptedStyleSheets = document.adoptedStyleSheets.concat([sheet]);
  } catch (e) { sheet = null; }
  function topText() {
    if (!document.body || window.scrollY < 1 || !document.caretRangeFromPoint) return null;
    for (const y of [4, innerHeight / 4, innerHeight / 2]) {
      const c = document.caretRangeFromPoint(innerWidth / 2, y);
      if (!c || c.startContainer.nodeType !== Node.TEXT_NODE) continue;
      const n = c.startContainer, at = Math.min(c.startOffset, Math.max(0, n.data.length - 1));
      const r = document.createRange();
      r.setStart(n, at);
      r.setEnd(n, Math.min(at + 1, n.data.length));
      const box = r.getBoundingClientRect();
      if (box.height > 0) return { range: r, top: box.top };
    }
    return null;
  }
  window.__tavLook = {
    set: function (next, t) {
      if (sheet && next !== current) {
        current = next;
        const keep = topText();
        sheet.replaceSync(next);
        if (document.adoptedStyleSheets.indexOf(sheet) < 0)
          document.adoptedStyleSheets = document.adoptedStyleSheets.concat([sheet]);
        if (keep) window.scrollBy(0, keep.range.getBoundingClientRect().top - keep.top);
      }
      requestAnimationFrame(function () { requestAnimationFrame(function () {
        if (t > painted) { painted = t; paintedAt = performance.timeOrigin + performance.now(); }
      }); });
    },
    painted: function () { return painted; },
    // When (wall clock, ms) the latest look was first in a frame: for timing runs.
    paintedAt: function () { return paintedAt; },
  };
})
)JS";

// The finder's letter tables, from the text helpers' own (those the full-text search uses).
QString findScript() {
    auto chars = [](std::string_view bytes) {
        QString out;
        for (unsigned char b : bytes)
            out += QChar(static_cast<char16_t>(cp1256::toUnicode(b)));
        return out;
    };
    QString marks = chars(kArabicMarks);
    for (const CodeRange& r : kReferenceMarks)
        for (char32_t c = r.first; c <= r.last; ++c)
            marks += QChar(static_cast<char16_t>(c));
    QJsonArray spellings;
    for (const Spelling& sp : kSpellings)
        spellings.append(QJsonArray{chars(std::string(1, static_cast<char>(sp.typed))),
                                    QString::fromUcs4(sp.written.data(), qsizetype(sp.written.size()))});
    QJsonArray shapes; // each the shape and the mark it counts as
    for (const MarkShape& m : kMarkShapes)
        shapes.append(QString(QChar(static_cast<char16_t>(m.written))) +
                      chars(std::string(1, static_cast<char>(m.mark))));
    return QString::fromLatin1(kFindScript) +
           QStringLiteral("(%1, %2, %3, %4, %5);")
               .arg(WebBrowser::jsString(marks),
                    WebBrowser::jsString(chars(std::string(1, static_cast<char>(kAlef)))),
                    WebBrowser::jsString(chars(kAlefForms)),
                    QString::fromUtf8(QJsonDocument(spellings).toJson(QJsonDocument::Compact)),
                    QString::fromUtf8(QJsonDocument(shapes).toJson(QJsonDocument::Compact)));
}

// For a page that holds marks the code page lacks (the Uthmani Quran's), asked for by the view: the
// marks fonts as faces of their own (the installed fonts, a little smaller), and the font families of
// the body and of the headings as the page sets them, each followed by those faces, in a style element
// of the head (the body stays as it is). Where a page's font has no form for a mark, the engine draws
// the whole letter with its marks in the marks fonts; what the page's font draws it keeps drawing.
// Pages without such marks (Persian ones) are not touched.
const char* const kFontsScript = R"JS(
(function (MARKS_FONTS, SIZE) {
  'use strict';
  window.__tavMarksFonts = function () {
    if (!document.head || !document.body || document.getElementById('__tavFonts')) return;
    const rules = [], names = [];
    MARKS_FONTS.forEach(function (face, i) {
      names.push('"__tavMarks' + i + '"');
      rules.push('@font-face{font-family:"__tavMarks' + i + '";src:local("' + face[0] + '"),local("' + face[1] +
                 '");size-adjust:' + SIZE + '}');
    });
    for (const tag of ['body', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6']) {
      const el = tag === 'body' ? document.body : document.head.appendChild(document.createElement(tag));
      const family = getComputedStyle(el).fontFamily;
      if (el !== document.body) el.remove();
      if (family) rules.push(tag + '{font-family:' + family + ',' + names.join(',') + '}');
    }
    const style = document.createElement('style');
    style.id = '__tavFonts';
    style.textContent = rules.join('\n');
    document.head.appendChild(style);
  };
})
)JS";

// The marks fonts by their full and PostScript names.
QString fontsScript() {
    QJsonArray faces;
    for (const auto& names : kMarksFonts)
        faces.append(QJsonArray{QString::fromLatin1(names[0]), QString::fromLatin1(names[1])});
    return QString::fromLatin1(kFontsScript) +
           QStringLiteral("(%1, '%2%');")
               .arg(QString::fromUtf8(QJsonDocument(faces).toJson(QJsonDocument::Compact)))
               .arg(kMarksFontsSize);
}

// Whether HTML (references as they stand in the texts) holds a reference of a mark.
bool holdsMarkReferences(const QString& html) {
    for (qsizetype at = html.indexOf(QLatin1String("&#")); at >= 0;
         at = html.indexOf(QLatin1String("&#"), at + 2)) {
        const qsizetype end = html.indexOf(QLatin1Char(';'), at);
        if (end < 0 || end - at > 9) continue;
        if (markHeldAsReference(html.mid(at, end + 1 - at).toStdString())) return true;
    }
    return false;
}

} // namespace

WebBrowser::WebBrowser(QWidget* parent) : QWebEngineView(parent) {
    setPage(new SilentPage(this));
    setContextMenuPolicy(Qt::NoContextMenu);
    settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    const auto addScript = [this](const char* name, const QString& source,
                                  QWebEngineScript::InjectionPoint at) {
        QWebEngineScript script;
        script.setName(name);
        script.setSourceCode(source);
        script.setInjectionPoint(at);
        script.setWorldId(QWebEngineScript::ApplicationWorld);
        script.setRunsOnSubFrames(false);
        page()->scripts().insert(script);
    };
    addScript("tavorin-find", findScript(), QWebEngineScript::DocumentReady);
    takeLook();
    connect(&ReadingLooks::instance(), &ReadingLooks::changed, this, &WebBrowser::takeLook);
    addScript("tavorin-fonts", fontsScript(), QWebEngineScript::DocumentReady);
    // Before the page is parsed: a loaded page is kept from rendering until its pieces are ready.
    addScript("tavorin-pieces", QString::fromLatin1(kPiecesScript), QWebEngineScript::DocumentCreation);
    addScript("tavorin-place", QString::fromLatin1(kPlaceScript), QWebEngineScript::DocumentCreation);
    watch_ = new QTimer(this);
    watch_->setInterval(5);
    connect(watch_, &QTimer::timeout, this, [this] {
        const unsigned generation = watchGeneration_;
        page()->runJavaScript(
            "window.__tavPieces ? [window.__tavPieces.state(), window.__tavPieces.painted()] : [-2, -2]",
            QWebEngineScript::ApplicationWorld, [this, generation](const QVariant& v) {
                if (generation != watchGeneration_) return;
                const QVariantList l = v.toList();
                // -2: a page without the script (it failed to run) is whole as it is.
                const int state = l.size() == 2 ? l[0].toInt() : -2;
                if (restTicket_ && l.size() == 2 && l[1].toInt() >= restTicket_) sendRest();
                if (state == -2 || (state >= watchTicket_ && !restTicket_)) markWholePageIn();
            });
    });
    connect(this, &QWebEngineView::loadStarted, this, [this] {
        marks_ = marksNext_;
        marksNext_ = false;
        loaded_ = false;
        whole_ = false;
        rest_.clear();
        restTicket_ = 0;
        ++watchGeneration_;
        watch_->stop();
    });
    connect(this, &QWebEngineView::loadFinished, this, [this](bool) {
        loaded_ = true;
        sendLook();
        if (marks_) addMarksFonts();
        if (pending_) {
            apply();
        } else {
            watchTicket_ = 0;
            watchPieces();
            if (pendingPlace_) showPlace(*std::exchange(pendingPlace_, std::nullopt));
        }
    });
}

QString WebBrowser::jsString(const QString& text) {
    // One pass into one allocation: a chapter's body is megabytes, quoted while the reader waits.
    const auto shortEscape = [](char16_t c) -> char16_t {
        switch (c) {
        case u'"':
        case u'\\':
            return c;
        case u'\n':
            return u'n';
        case u'\r':
            return u'r';
        case u'\t':
            return u't';
        default:
            return 0;
        }
    };
    const auto longEscape = [](char16_t c) { return c < 0x20 || c == 0x2028 || c == 0x2029; };
    qsizetype extra = 0;
    for (QChar ch : text)
        extra += shortEscape(ch.unicode()) ? 1 : longEscape(ch.unicode()) ? 5 : 0;
    QString out(text.size() + extra + 2, Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    *o++ = u'"';
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (const char16_t e = shortEscape(c)) {
            *o++ = u'\\';
            *o++ = e;
        } else if (longEscape(c)) {
            static const char16_t digits[] = u"0123456789abcdef";
            *o++ = u'\\';
            *o++ = u'u';
            for (int shift = 12; shift >= 0; shift -= 4)
                *o++ = digits[(c >> shift) & 15];
        } else {
            *o++ = c;
        }
    }
    *o = u'"';
    return out;
}

// Cleared here without waiting for loadStarted, so that a setBody() or a wait right after this
// call does not act on the old page.
void WebBrowser::navigate(const QUrl& url) {
    loaded_ = false;
    load(url);
}

void WebBrowser::setBody(const QString& html, std::optional<qint64> place) {
    marks_ = holdsMarkReferences(html);
    pendingBody_ = html;
    pendingPlace_ = place;
    pending_ = true;
    whole_ = false;
    show();
    if (loaded_) apply();
}

void WebBrowser::apply() {
    if (!pending_) return;
    pending_ = false;
    const int ticket = ++bodyTicket_;
    const std::u16string_view body(reinterpret_cast<const char16_t*>(pendingBody_.utf16()),
                                   pendingBody_.size());
    // The first piece goes alone, so that the engine shows it before it reads the rest; it holds the
    // place the body is shown at. A place further in than the first screens has for its first piece a
    // window of the body that starts at the place, put in the elements open there: the text before it
    // is laid out afterwards. A place left at the start of a line starts the window's first line, which
    // then breaks as the whole body's does: the window is what the whole body shows there.
    const std::optional<qint64> place = std::exchange(pendingPlace_, std::nullopt);
    const size_t screens = firstPieceChars(width(), height(), zoomFactor());
    const bool whole = firstPieceEnd(body, kOneStepChars) >= body.size();
    const size_t at = size_t(std::max<qint64>(0, place.value_or(0)));
    size_t cut = whole ? body.size() : firstPieceEnd(body, at + screens);
    QString first = cut >= body.size() ? pendingBody_ : pendingBody_.left(qsizetype(cut));
    QString request = place ? QStringLiteral("window.__tavPlace.request(%1);").arg(*place) : QString();
    const TextCut from = place && at > 2 * screens ? cutAtText(body, at) : TextCut{body.size(), 0};
    const bool windowed = from.at < body.size();
    if (windowed) {
        cut = std::max(from.at, size_t(firstPieceEnd(body, at + screens)));
        const std::u16string open = openElementsAt(body, from.at);
        first =
            QString::fromStdU16String(open) + pendingBody_.mid(qsizetype(from.at), qsizetype(cut - from.at));
        request =
            QStringLiteral("window.__tavPlace.request(%1, %2);").arg(*place - qint64(from.text)).arg(*place);
    }
    const bool all = !windowed && cut >= body.size();
    // A place starts from the top (the kept scroll position would take the view elsewhere) and is
    // shown in the same step as the first piece, before the engine paints it.
    sendPart(QStringLiteral("begin(h, %1, %2)").arg(ticket).arg(all ? "true" : "false"), first,
             place ? QStringLiteral("window.scrollTo(0, 0);") : QString(), request);
    // The rest follows once the engine has painted the first piece (it would delay that paint).
    rest_ = all ? QString() : pendingBody_;
    restTicket_ = all ? 0 : ticket;
    pendingBody_.clear();
    watchTicket_ = ticket;
    watchPieces();
    if (marks_) addMarksFonts();
}

void WebBrowser::useMarksFonts() {
    marksNext_ = true;
    if (loaded_) addMarksFonts();
}

void WebBrowser::addMarksFonts() {
    page()->runJavaScript("window.__tavMarksFonts && window.__tavMarksFonts()",
                          QWebEngineScript::ApplicationWorld);
}

// A page without the pieces script (it did not run) gets each part whole. before and after run with
// the part, in the same step; a body that begins forgets the place asked for the one before.
void WebBrowser::sendPart(const QString& call, const QString& html, const QString& before,
                          const QString& after) {
    const QString reset =
        call.startsWith(QLatin1String("begin")) ? "if (window.__tavPlace) window.__tavPlace.reset(); " : "";
    const QString then = after.isEmpty() ? QString() : "if (window.__tavPlace) { " + after + " } ";
    page()->runJavaScript(
        "(function (h) { " + reset + before + " if (window.__tavPieces) window.__tavPieces." + call +
            "; else if (document.body) document.body.innerHTML = h; " + then + "})(" + jsString(html) + ")",
        QWebEngineScript::ApplicationWorld);
}

void WebBrowser::showPlace(qint64 place) {
    if (!loaded_ || pending_) {
        pendingPlace_ = place;
        return;
    }
    page()->runJavaScript(QStringLiteral("window.__tavPlace && window.__tavPlace.request(%1)").arg(place),
                          QWebEngineScript::ApplicationWorld);
}

std::optional<WebBrowser::TopText> WebBrowser::topText(int chars, int ms) {
    if (!loaded_) return std::nullopt;
    const QVariantList v =
        evaluate(QStringLiteral("window.__tavPlace ? window.__tavPlace.top(%1) : null").arg(chars), ms,
                 QEventLoop::ExcludeUserInputEvents)
            .toList();
    if (v.size() != 2) return std::nullopt;
    return TopText{qint64(v[0].toDouble()), v[1].toString()};
}

// Both the watch and waitWholePageIn() come here; clearing the ticket makes a second call do
// nothing.
void WebBrowser::sendRest() {
    if (!restTicket_) return;
    sendPart(QStringLiteral("rest(h, %1)").arg(restTicket_), rest_);
    rest_.clear();
    restTicket_ = 0;
}

void WebBrowser::watchPieces() {
    whole_ = false;
    ++watchGeneration_;
    watch_->start();
}

void WebBrowser::markWholePageIn() {
    watch_->stop();
    // Answers still under way belong to the old generation now, and the whole_ test below keeps
    // the signal to one per watch.
    ++watchGeneration_;
    if (whole_) return;
    whole_ = true;
    emit wholePageIn();
}

bool WebBrowser::waitWholePageIn(int ms) {
    QElapsedTimer t;
    t.start();
    if (!waitLoaded(ms)) return false;
    if (isWholePageIn()) return true;
    sendRest();
    const QVariant v = evaluate("window.__tavPieces ? window.__tavPieces.finish() : true",
                                int(std::max<qint64>(1, ms - t.elapsed())));
    if (!v.isValid()) return false;
    markWholePageIn();
    return true;
}

QVariant WebBrowser::evaluate(const QString& script, int ms, QEventLoop::ProcessEventsFlags flags) {
    QVariant out;
    bool done = false;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
        out = v;
        done = true;
        loop.quit();
    });
    if (!done) loop.exec(flags);
    return out;
}

bool WebBrowser::waitLoaded(int ms) {
    QElapsedTimer t;
    t.start();
    while (!loaded_ && t.elapsed() < ms) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return loaded_;
}

QString WebBrowser::bodyOuterHtml() {
    if (!waitLoaded()) return {};
    sendRest();
    return evaluate("window.__tavPieces ? window.__tavPieces.html() : document.body ? "
                    "document.body.outerHTML : ''")
        .toString();
}

QString WebBrowser::bodyText() {
    waitWholePageIn();
    return evaluate("document.body ? document.body.innerText : ''").toString();
}

QString WebBrowser::selectedText() {
    if (!waitLoaded()) return {};
    return evaluate("window.getSelection().toString()").toString();
}

bool WebBrowser::find(const QString& term, bool first) {
    if (!waitLoaded()) return false;
    sendRest();
    return evaluate(QStringLiteral("window.__tavFind ? window.__tavFind(%1, %2) : false")
                        .arg(jsString(term), first ? "true" : "false"))
        .toBool();
}

// The layer goes in before the page is parsed, so that a page loaded later never shows without it.
void WebBrowser::takeLook() {
    const int ticket = ++lookTicket_;
    const QString css = jsString(ReadingLooks::instance().style());
    for (const QWebEngineScript& old : page()->scripts().find("tavorin-look"))
        page()->scripts().remove(old);
    QWebEngineScript script;
    script.setName("tavorin-look");
    script.setSourceCode(QString::fromLatin1(kLookScript) + QStringLiteral("(%1, %2);").arg(css).arg(ticket));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    page()->scripts().insert(script);
    if (ticket > 1) sendLook();
}

// Also after every load: a page whose document was made while the look changed may hold the one before.
void WebBrowser::sendLook() {
    page()->runJavaScript(QStringLiteral("window.__tavLook && window.__tavLook.set(%1, %2)")
                              .arg(jsString(ReadingLooks::instance().style()))
                              .arg(lookTicket_),
                          QWebEngineScript::ApplicationWorld);
}

bool WebBrowser::waitLookPainted(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        const QVariant v = evaluate("window.__tavLook ? window.__tavLook.painted() : -1",
                                    int(std::max<qint64>(1, ms - t.elapsed())));
        if (v.isValid() && v.toInt() >= lookTicket_) return true;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return false;
}

void WebBrowser::setZoomPercent(int percent) {
    const qreal factor = percent / 100.0;
    if (qFuzzyCompare(factor, zoomFactor())) return;
    // The engine keeps the scroll offset, which larger or smaller text puts elsewhere in the page: the
    // line at the top of the view is shown there again instead.
    const auto top = topText(0, 500);
    setZoomFactor(factor);
    if (top && top->place > 0) showPlace(top->place);
}

bool WebBrowser::waitRendered(int ms) {
    QElapsedTimer wait;
    wait.start();
    const auto spin = [] {
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    };
    while (!isWholePageIn() && wait.elapsed() < ms)
        spin();
    if (!isWholePageIn()) return false;
    // Two frames produced, and nothing left to lay out: a frame that finds the page's width changed
    // (zoom, a resized view) starts work; then two frames again.
    const auto frames = [&] {
        const int ticket = ++renderTicket_;
        page()->runJavaScript(
            QStringLiteral("document.body && document.body.scrollHeight;"
                           "requestAnimationFrame(function(){requestAnimationFrame(function(){"
                           "window.__tavRendered=%1;});});")
                .arg(ticket),
            QWebEngineScript::ApplicationWorld);
        while (wait.elapsed() < ms) {
            if (evaluate("window.__tavRendered || 0", ms).toInt() >= ticket) return true;
            spin();
        }
        return false;
    };
    const auto laidOut = [&] {
        while (wait.elapsed() < ms) {
            if (evaluate("window.__tavPieces ? window.__tavPieces.state() : 0", ms).toInt() >= 0) return true;
            spin();
        }
        return false;
    };
    return frames() && laidOut() && frames();
}

} // namespace tavorin
