#pragma once
// The browser's page tools over the reading view: copy into the notes buffer (save), the notepad and
// printing (Printer).
//
// A page is printed by the HTML engine into a PDF file, which keeps its text and shaping (a printed
// Persian page can be searched and copied) and real margins; the preview shows that file's pages, and
// printing sends the same file to the printing system as a PDF job.

#include "reader/startup/state.h"

#include <QDialog>
#include <QPageLayout>
#include <QPointer>
#include <QPrinter>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <string_view>

class QLabel;
class QPdfDocument;
class QPdfView;
class QToolButton;
class QWidget;

namespace tavorin {

class WebBrowser;

// save: the selection of the page shown, or the whole text of its body without markup, cleaned and
// appended to fishtext with its separator (and the source line before it, when one is given); then
// the transient status message.
void savePage(WebBrowser* view, SharedState& state, const std::function<void(const QString&)>& status,
              std::string_view source = {});

// notepad: opens the notepad window.
void openNotepad();

// The margin of a printed page, the same on every side, so that no line is cut at an edge.
inline constexpr double kPageMarginMm = 20;

// Portrait pages of the given paper with kPageMarginMm on every side.
QPageLayout printLayout(const QPageSize& paper);

class PagePreview;

// Printer: makes the pages of the page shown and opens their preview. One at a time: a request while
// pages are being made or a preview is open is ignored.
class PagePrinter : public QObject {
    Q_OBJECT
public:
    // owner: the window the preview opens over; it must not go while pages are being made
    // (preparing()), and says so with abandon().
    PagePrinter(WebBrowser* view, QWidget* owner);
    ~PagePrinter() override;

    // Printer's click: false when ignored.
    bool preview();
    // The pages of the page shown written to a PDF file; done(ok) follows. False when ignored.
    bool printToFile(const QString& path, const QPageSize& paper = QPageSize(QPageSize::A4));

    bool preparing() const { return preparing_; }
    // How long pages may take to be made before the request is given up.
    static constexpr int kPatienceMs = 60000;
    PagePreview* previewWindow() const { return preview_; }
    // The owner is closing: pages being made are dropped when they are ready.
    void abandon() { abandoned_ = true; }

    // Makes the pages with a layout into a file of the printer's own folder; then(ok, file).
    bool make(const QPageLayout& layout, std::function<void(bool, const QString&)> then);

signals:
    // Pages are being made from now on.
    void started();
    // Pages being made are ready (or failed): the owner may close now.
    void prepared();
    void done(bool ok);

private:
    void finish(bool ok);
    QPointer<WebBrowser> view_;
    QPointer<QWidget> owner_;
    QPointer<PagePreview> preview_;
    QTemporaryDir folder_;
    QString pending_; // the file being made
    std::function<void(bool, const QString&)> then_;
    QTimer patience_;
    bool preparing_ = false;
    bool abandoned_ = false;
    int made_ = 0;
};

// The print preview: the pages of a PDF file, zoom, and printing them to a printer the user chooses
// (Qt's print dialog); the job sent is that PDF.
class PagePreview : public QDialog {
    Q_OBJECT
public:
    PagePreview(const QString& pdf, const QPageLayout& layout, PagePrinter* maker, QWidget* parent);
    ~PagePreview() override;

    int pageCount() const;
    QPdfDocument* document() const { return document_; }
    QToolButton* printButton() const { return print_; }
    QPrinter* printer() { return &printer_; }

    // The print dialog's answer: the pages sent to the printer chosen (or written to the file chosen).
    void printChosen();

private:
    void send(const QString& pdf);
    QString pdf_;
    QPageLayout layout_;
    QPointer<PagePrinter> maker_;
    QPrinter printer_;
    QPdfDocument* document_ = nullptr;
    QPdfView* view_ = nullptr;
    QToolButton* print_ = nullptr;
    QLabel* pages_ = nullptr;
};

// Sends a PDF file to the printer's queue as a PDF job (or copies it to the printer's output file);
// an empty text on success, else what went wrong.
QString submitPdf(const QString& pdf, QPrinter& printer, const QString& title);

} // namespace tavorin
