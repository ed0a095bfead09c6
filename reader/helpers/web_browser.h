#pragma once
// The reader's HTML view: silent (no script dialogs, no error reports), without context menu, with
// body replacement, the body's HTML and text, the selection, a forward find that never wraps, and zoom.
// Scripts run in the application world, apart from the page's own.

#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

namespace tavorin {

class SilentPage : public QWebEnginePage {
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}
};

class WebBrowser : public QWebEngineView {
    Q_OBJECT
public:
    explicit WebBrowser(QWidget* parent = nullptr);

    // Navigates to a local file or an address; content put in before the page has loaded is applied
    // once it has.
    void navigate(const QUrl& url);
    bool loaded() const { return loaded_; }

    // The body of the document shown gets html as its inner HTML; the view is made visible.
    void setBody(const QString& html);

    // Runs a script in the application world and waits for its result (at most ms milliseconds).
    QVariant evaluate(const QString& script, int ms = 5000);

    QString bodyOuterHtml();
    QString bodyText();
    QString selectedText();

    // Forward find over the rendered text; letters are compared after folding alef maksura to yeh and
    // keheh to kaf on both sides, and a term without vowel marks passes over the page's marks and takes
    // a bare alef for its forms (the match selected with the marks after its last letter). first: from
    // the start of the body; otherwise from one character after the latest match. True when a match
    // was selected (and scrolled into view).
    bool find(const QString& term, bool first);

    void setZoomPercent(int percent);

    // Waits until a body set by setBody has been laid out and a frame has been produced.
    bool waitRendered(int ms = 10000);

    static QString jsString(const QString& text);

private:
    void apply();
    bool loaded_ = false;
    bool pending_ = false;
    QString pendingBody_;
    int renderTicket_ = 0;
};

} // namespace tavorin
