#include "reader/helpers/web_browser.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/text.h"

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
// as one blank, as the page shows them. A replaced page starts a fresh find. Letters compare as in the
// full-text search: folded on both sides, and a needle without marks passes over the page's marks after
// any of its letters and takes a bare alef for its forms (MARKS, ALEF and ALEF_FORMS are given from the
// text helpers' tables); a match takes in the marks after its last letter.
const char* const kFindScript = R"JS(
(function (MARKS, ALEF, ALEF_FORMS) {
  'use strict';
  if (window.__tavFind) return;
  const FOLD = { '\u0649': '\u064A', '\u06CC': '\u064A', '\u06A9': '\u0643' };
  let version = 0, state = null;
  new MutationObserver(function () { version++; })
    .observe(document, { subtree: true, childList: true, characterData: true });
  function push(out, c, node, off) {
    if (/\s/.test(c)) { if (out.chars.length && out.chars[out.chars.length - 1] === ' ') return; c = ' '; }
    if (FOLD[c]) c = FOLD[c];
    out.chars.push(c); out.nodes.push(node); out.offs.push(off);
  }
  function collect() {
    const out = { chars: [], nodes: [], offs: [] };
    if (!document.body) return out;
    const w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT, { acceptNode: function (n) {
      const p = n.parentElement;
      if (!p || p.closest('script,style,noscript,template')) return NodeFilter.FILTER_REJECT;
      return p.getClientRects().length ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_REJECT; } });
    for (let n = w.nextNode(); n; n = w.nextNode())
      for (let i = 0; i < n.data.length; i++) push(out, n.data[i], n, i);
    return out;
  }
  function pattern(nd) {
    const free = !Array.from(nd).some(function (c) { return MARKS.indexOf(c) >= 0; });
    const skip = '[' + MARKS + ']*';
    let src = '';
    for (const c of nd) {
      src += free && c === ALEF ? '[' + ALEF + ALEF_FORMS + ']' : c.replace(/[.*+?^${}()|[\]\\\/-]/g, '\\$&');
      if (free) src += skip;
    }
    return new RegExp(free ? src : src + skip, 'g');
  }
  window.__tavFind = function (needle, first) {
    const o = { chars: [], nodes: [], offs: [] };
    for (let i = 0; i < needle.length; i++) push(o, needle[i], null, i);
    const nd = o.chars.join('').trim();
    if (!nd) return false;
    if (first || !state || state.version !== version) state = { version: version, start: -1 };
    const d = collect(), re = pattern(nd);
    re.lastIndex = state.start + 1;
    const m = re.exec(d.chars.join(''));
    if (!m) return false;
    const s = m.index, e = s + m[0].length - 1, r = document.createRange();
    r.setStart(d.nodes[s], d.offs[s]);
    r.setEnd(d.nodes[e], d.offs[e] + 1);
    const sel = window.getSelection(); sel.removeAllRanges(); sel.addRange(r);
    const rc = r.getBoundingClientRect();
    if (rc.top < 0 || rc.bottom > window.innerHeight) window.scrollBy(0, rc.top - window.innerHeight / 3);
    state.start = s;
    return true;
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
    return QString::fromLatin1(kFindScript) +
           QStringLiteral("(%1, %2, %3);")
               .arg(WebBrowser::jsString(chars(kArabicMarks)),
                    WebBrowser::jsString(chars(std::string(1, static_cast<char>(kAlef)))),
                    WebBrowser::jsString(chars(kAlefForms)));
}

// Cuts every long text node of the body into adjacent text nodes of about 500 characters, each
// ending after a blank. The engine lays out one long text node in time that grows faster than its
// length; adjacent text nodes give the same lines, the same text and the same HTML.
const char* const kSplitScript = R"JS(
(function (root) {
  const N = 500, w = document.createTreeWalker(root, NodeFilter.SHOW_TEXT), long = [];
  for (let n = w.nextNode(); n; n = w.nextNode()) if (n.data.length > 2 * N) long.push(n);
  for (const n of long) {
    const d = n.data, parts = [];
    let a = 0;
    while (d.length - a > 2 * N) {
      const i = d.indexOf(' ', a + N);
      if (i < 0 || d.length - i <= N) break;
      parts.push(d.slice(a, i + 1));
      a = i + 1;
    }
    if (parts.length) n.replaceWith(...parts, d.slice(a));
  }
})(document.body);
)JS";

} // namespace

WebBrowser::WebBrowser(QWidget* parent) : QWebEngineView(parent) {
    setPage(new SilentPage(this));
    setContextMenuPolicy(Qt::NoContextMenu);
    settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    QWebEngineScript find;
    find.setName("tavorin-find");
    find.setSourceCode(findScript());
    find.setInjectionPoint(QWebEngineScript::DocumentReady);
    find.setWorldId(QWebEngineScript::ApplicationWorld);
    find.setRunsOnSubFrames(false);
    page()->scripts().insert(find);
    connect(this, &QWebEngineView::loadStarted, this, [this] { loaded_ = false; });
    connect(this, &QWebEngineView::loadFinished, this, [this](bool) {
        loaded_ = true;
        apply();
    });
}

QString WebBrowser::jsString(const QString& text) {
    const QString a = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    return a.mid(1, a.size() - 2);
}

void WebBrowser::navigate(const QUrl& url) {
    loaded_ = false;
    load(url);
}

void WebBrowser::setBody(const QString& html) {
    pendingBody_ = html;
    pending_ = true;
    show();
    if (loaded_) apply();
}

void WebBrowser::apply() {
    if (!pending_) return;
    pending_ = false;
    // In the same task as the replacement, so that the engine lays out only the cut nodes.
    page()->runJavaScript("if (document.body) { document.body.innerHTML = " + jsString(pendingBody_) + ";" +
                              QString::fromLatin1(kSplitScript) + "}",
                          QWebEngineScript::ApplicationWorld);
    pendingBody_.clear();
}

QVariant WebBrowser::evaluate(const QString& script, int ms) {
    QVariant out;
    bool done = false;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
        out = v;
        done = true;
        loop.quit();
    });
    if (!done) loop.exec();
    return out;
}

QString WebBrowser::bodyOuterHtml() {
    return evaluate("document.body ? document.body.outerHTML : ''").toString();
}

QString WebBrowser::bodyText() {
    return evaluate("document.body ? document.body.innerText : ''").toString();
}

QString WebBrowser::selectedText() {
    return evaluate("window.getSelection().toString()").toString();
}

bool WebBrowser::find(const QString& term, bool first) {
    return evaluate(QStringLiteral("window.__tavFind ? window.__tavFind(%1, %2) : false")
                        .arg(jsString(term), first ? "true" : "false"))
        .toBool();
}

void WebBrowser::setZoomPercent(int percent) {
    setZoomFactor(percent / 100.0);
}

bool WebBrowser::waitRendered(int ms) {
    const int ticket = ++renderTicket_;
    page()->runJavaScript(QStringLiteral("document.body && document.body.scrollHeight;"
                                         "requestAnimationFrame(function(){requestAnimationFrame(function(){"
                                         "window.__tavRendered=%1;});});")
                              .arg(ticket),
                          QWebEngineScript::ApplicationWorld);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (evaluate("window.__tavRendered || 0", ms).toInt() >= ticket) return true;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return false;
}

} // namespace tavorin
