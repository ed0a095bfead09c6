#pragma once
// The reader's HTML view: silent (no script dialogs, no error reports), without context menu, with
// body replacement, the body's HTML and text, the selection, a forward find that never wraps, and zoom.
// Scripts run in the application world, apart from the page's own.
//
// Long pages, set or loaded, are shown in pieces and long paragraphs in sheets of whole lines: the first
// screens at once, the rest in short slices between input and frames (web_browser_pieces.cpp). The body's
// HTML, the selection and find answer at once; the body's text, printing and saving wait until the whole
// page is laid out (waitWholePageIn()).
//
// A place in a page is an offset into the text of its body (web_browser_place.cpp): the same text
// whatever the zoom, the fonts or the view's size.
//
// A page that holds marks the code page lacks has its fonts followed by kMarksFonts: the Uthmani
// Quran's marks and signs, which the reader's usual fonts lack, are drawn with their letters in them.

#include <QWebEnginePage>
#include <QWebEngineView>

#include <QEventLoop>

#include <functional>
#include <optional>

class QTimer;

namespace tavorin {

// Free fonts that draw the Arabic marks and Quranic signs the texts hold (the disc carries them), by
// their full and PostScript names: Amiri Quran, and Amiri for the few signs it lacks. They are drawn a
// little smaller (per cent) than the page's font size: their letters match the reader's naskh faces
// then, and the tall Quranic signs keep within the lines' room.
inline constexpr const char* kMarksFonts[][2] = {{"Amiri Quran Regular", "AmiriQuran-Regular"},
                                                 {"Amiri Regular", "Amiri-Regular"}};
inline constexpr int kMarksFontsSize = 85;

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
    // Waits (at most ms milliseconds) until the page navigated to has loaded.
    bool waitLoaded(int ms = 10000);

    // The body of the document shown gets html as its inner HTML; the view is made visible. A long
    // body comes in pieces; a body set before the last piece of the previous one stops that one.
    // With a place, the body is shown there: its first piece holds the place, and the view shows it
    // before it paints. A body that holds marks the code page lacks gets the marks fonts.
    void setBody(const QString& html, std::optional<qint64> place = std::nullopt);

    // The page loaded next (or the one shown, once loaded) is to be shown at the place: once the piece
    // holding it is in; the user's scrolling gives it up.
    void showPlace(qint64 place);

    // The place shown at the top of the view (a place asked for and not reached yet is the page's
    // place) and the text that follows it, up to chars characters. Waits for the engine's answer
    // (at most ms milliseconds) with the user's input held back; nothing when there is no answer.
    struct TopText {
        qint64 place = 0;
        QString text;
    };
    std::optional<TopText> topText(int chars = 0, int ms = 2000);

    // The page shown, or the one asked for last (navigate, setUrl) and loading, holds marks the code
    // page lacks (as references): they are drawn with the marks fonts. Pages without are left alone.
    void useMarksFonts();

    // True once the whole of the latest page is in: every piece of the body set or the page loaded.
    bool isWholePageIn() const { return loaded_ && !pending_ && whole_; }
    // Puts the rest of the page in at once and waits until it is in (at most ms milliseconds, the load
    // of a page included). True when the whole page is in.
    bool waitWholePageIn(int ms = 10000);

    // Runs a script in the application world and waits for its result (at most ms milliseconds).
    QVariant evaluate(const QString& script, int ms = 5000,
                      QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

    QString bodyOuterHtml();
    QString bodyText();
    QString selectedText();

    // Forward find over the rendered text (and what is still to be laid out); letters are compared after
    // folding alef maksura to yeh, keheh to kaf and Persian and Arabic-Indic digits to ASCII on both sides,
    // and a term without vowel marks passes over the page's marks and takes a bare alef for its forms (the
    // match selected with the marks after its last letter). first: from the start of the body; otherwise from
    // one character after the latest match. True when a match was selected (and scrolled into view).
    bool find(const QString& term, bool first);

    void setZoomPercent(int percent);

    // The reading look's style layer (helpers/reading_look.h) is put over every page the view shows,
    // and changed in the page shown when the look changes; a change of line height keeps the text at
    // the top of the view where it was. True once the page shown has painted the latest look (at most
    // ms milliseconds).
    bool waitLookPainted(int ms = 5000);

    // Waits until the whole page is in and laid out (after a change of zoom or width too) and frames
    // have been produced.
    bool waitRendered(int ms = 10000);

    static QString jsString(const QString& text);

signals:
    // The whole of the latest page is in (see isWholePageIn).
    void wholePageIn();

private:
    void takeLook();
    void sendLook();
    void apply();
    void sendPart(const QString& call, const QString& html, const QString& before = {},
                  const QString& after = {});
    void sendRest();
    void watchPieces();
    void markWholePageIn();
    void addMarksFonts();
    bool loaded_ = false;
    bool marks_ = false;     // the page holds marks the code page lacks
    bool marksNext_ = false; // and so does the one asked for
    bool pending_ = false;
    QString pendingBody_;
    std::optional<qint64> pendingPlace_; // with the pending body, or for the page being loaded
    int renderTicket_ = 0;
    bool whole_ = false;
    int bodyTicket_ = 0;  // the latest body set (0: the page as loaded)
    int watchTicket_ = 0; // the body whose pieces are being watched
    QString rest_;        // the whole body, sent once its first piece is painted
    int restTicket_ = 0;
    unsigned watchGeneration_ = 0;
    QTimer* watch_ = nullptr;
    int lookTicket_ = 0;
};

} // namespace tavorin
