/*
 * Copies page text into the notes buffer and carries a page, as a PDF file, from the web engine to
 * a preview, a file or a printer. PagePrinter::make starts one PDF at a time; the engine's signal
 * or the patience timer ends it in finish, which hands the file to the callback given to make. The
 * preview shows that file and passes it to submitPdf, going back to make only for paper of another
 * size. The PDFs lie in the PagePrinter's temporary folder and go when it does.
 */
#include "reader/library/page_tools.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/msgbox.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/web_browser.h"
#include "reader/library/page_tools_core.h"
#include "reader/notepad/notepad_lib.h"
#include "reader/startup/app_window.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

#if defined(TAVORIN_HAVE_CUPS)
#include <cups/cups.h>
#endif

namespace tavorin {

void savePage(WebBrowser* view, SharedState& state, const std::function<void(const QString&)>& status,
              std::string_view source) {
    // Without a view the notes stay as they are and no status is shown.
    if (!view) return;
    QString passage = view->selectedText();
    if (passage.isEmpty()) passage = view->bodyText();
    state.fishtext = appendPassage(state.fishtext, fromQText(passage), source);
    if (status) status(ui("اطلاعات صفحه جاري به بخش يادداشت انتقال يافت"));
}

void openNotepad() {
    openNotepadLib();
}

QPageLayout printLayout(const QPageSize& paper) {
    const double m = kPageMarginMm;
    return QPageLayout(paper, QPageLayout::Portrait, QMarginsF(m, m, m, m), QPageLayout::Millimeter);
}

namespace {

// The paper of the default printer (A4 when there is none).
QPageSize defaultPaper() {
    const QPageSize s = QPrinterInfo::defaultPrinter().defaultPageSize();
    return s.isValid() ? s : QPageSize(QPageSize::A4);
}

#if !defined(TAVORIN_HAVE_CUPS)
// Without a printing system that takes PDF jobs: the pages drawn onto the printer.
QString paintPdf(const QString& pdf, QPrinter& printer) {
    QPdfDocument doc;
    if (doc.load(pdf) != QPdfDocument::Error::None) return "cannot read " + pdf;
    QPainter p;
    if (!p.begin(&printer)) return "the printer does not start";
    // The whole sheet in printer pixels, margins included: A4 at 600 dpi is about 4960 by 7016,
    // and each page is rendered at that size.
    const QRect area = printer.pageLayout().fullRectPixels(printer.resolution());
    for (int i = 0; i < doc.pageCount(); ++i) {
        // The painter begins on a page of its own, so a document of 3 pages needs 2 calls.
        if (i > 0) printer.newPage();
        // The painter's origin is the corner inside the margins. The PDF page already holds its
        // margins, so the image is moved back by them to cover the sheet; otherwise they would
        // count twice.
        p.drawImage(area.translated(-printer.pageLayout().paintRectPixels(printer.resolution()).topLeft()),
                    doc.render(i, area.size()));
    }
    return {};
}
#endif

} // namespace

QString submitPdf(const QString& pdf, QPrinter& printer, const QString& title) {
    if (!printer.outputFileName().isEmpty()) {
        // QFile::copy does not overwrite, so an earlier file of that name has to go first.
        QFile::remove(printer.outputFileName());
        return QFile::copy(pdf, printer.outputFileName()) ? QString()
                                                          : "cannot write " + printer.outputFileName();
    }
#if defined(TAVORIN_HAVE_CUPS)
    // cupsAddOption may move the array and returns its new length, so options and n go through
    // each call together.
    cups_option_t* options = nullptr;
    int n = 0;
    n = cupsAddOption("copies", QByteArray::number(std::max(1, printer.copyCount())).constData(), n,
                      &options);
    // Sent only when the user asked for a range, as text such as "1-3,5"; without it the whole
    // file prints.
    if (printer.printRange() == QPrinter::PageRange && !printer.pageRanges().isEmpty())
        n = cupsAddOption("page-ranges", printer.pageRanges().toString().toUtf8().constData(), n, &options);
    if (printer.duplex() == QPrinter::DuplexLongSide)
        n = cupsAddOption("sides", "two-sided-long-edge", n, &options);
    else if (printer.duplex() == QPrinter::DuplexShortSide)
        n = cupsAddOption("sides", "two-sided-short-edge", n, &options);
    const int job = cupsPrintFile(printer.printerName().toUtf8().constData(),
                                  QFile::encodeName(pdf).constData(), title.toUtf8().constData(), n, options);
    cupsFreeOptions(n, options);
    // CUPS answers with a job number, or 0 when the job was not accepted.
    return job > 0 ? QString() : QString::fromUtf8(cupsLastErrorString());
#else
    return paintPdf(pdf, printer);
#endif
}

// ---- PagePrinter ----

PagePrinter::PagePrinter(WebBrowser* view, QWidget* owner) : QObject(owner), view_(view), owner_(owner) {
    if (!view) return;
    connect(view, &QWebEngineView::pdfPrintingFinished, this, [this](const QString& file, bool ok) {
        // A late answer to a request already given up names an older file and is dropped here.
        if (file == pending_) finish(ok);
    });
    // An engine that never answers must not hold the window for ever.
    patience_.setSingleShot(true);
    patience_.setInterval(kPatienceMs);
    connect(&patience_, &QTimer::timeout, this, [this] { finish(false); });
}

// Both the engine's answer and the timer end here; the first clears preparing_, and the second
// then returns at once. The request's state is moved out before anything is called, so the
// callback may start another make.
void PagePrinter::finish(bool ok) {
    if (!preparing_) return;
    preparing_ = false;
    patience_.stop();
    const QString file = std::exchange(pending_, QString());
    auto then = std::exchange(then_, nullptr);
    // Sent before the callback, with preparing() already false: an owner that calls abandon() in
    // answer still stops the callback.
    emit prepared();
    if (!abandoned_ && then) then(ok, file);
}

PagePrinter::~PagePrinter() = default;

// False means nothing was started and then will not be called. True means it is called later, with
// ok false on failure or timeout, unless the owner abandons the request.
bool PagePrinter::make(const QPageLayout& layout, std::function<void(bool, const QString&)> then) {
    if (preparing_ || !view_ || !folder_.isValid()) return false;
    preparing_ = true;
    // The count gives each request a new name, so page-1.pdf stays whole under an open preview
    // while page-2.pdf is made for another paper.
    pending_ = folder_.filePath(QString("page-%1.pdf").arg(++made_));
    then_ = std::move(then);
    emit started();
    patience_.start();
    // The whole page goes to the printer, not only the screens shown so far.
    view_->waitWholePageIn();
    // The view is checked again after the wait. If it has gone, nothing is printed and the timer
    // ends the request as failed.
    if (view_) view_->printToPdf(pending_, layout);
    return true;
}

bool PagePrinter::preview() {
    if (preview_ || abandoned_) return false;
    const QPageLayout layout = printLayout(defaultPaper());
    return make(layout, [this, layout](bool ok, const QString& file) {
        if (!ok || !owner_) return;
        // The preview deletes itself on closing, which clears this QPointer and lets the next
        // preview open.
        preview_ = new PagePreview(file, layout, this, owner_);
        preview_->open();
        preview_->activateWindow(); // takes the keys also where no window manager gives it the focus
    });
}

bool PagePrinter::printToFile(const QString& path, const QPageSize& paper) {
    if (preview_ || abandoned_) return false;
    // done(false) covers a failed layout and a failed copy alike; after abandon() no done follows.
    return make(printLayout(paper), [this, path](bool ok, const QString& file) {
        if (ok) {
            QFile::remove(path);
            ok = QFile::copy(file, path);
        }
        emit done(ok);
    });
}

// ---- PagePreview ----

PagePreview::PagePreview(const QString& pdf, const QPageLayout& layout, PagePrinter* maker, QWidget* parent)
    : QDialog(parent), pdf_(pdf), layout_(layout), maker_(maker), printer_(QPrinter::HighResolution) {
    setObjectName("PagePreview");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(ui("پيش نمايش چاپ"));
    setLayoutDirection(Qt::RightToLeft);
    setWindowModality(Qt::ApplicationModal);
    resize(760, 700);
    // The print dialog starts from this paper, which printChosen later compares with its answer.
    printer_.setPageLayout(layout);
    printer_.setDocName(ui("صفحه کتاب"));

    document_ = new QPdfDocument(this);
    document_->load(pdf);
    view_ = new QPdfView(this);
    view_->setObjectName("pages");
    view_->setPageMode(QPdfView::PageMode::MultiPage);
    view_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    view_->setDocument(document_);

    auto* bar = new QHBoxLayout;
    auto tool = [&](const char* name, const char* text, auto slot) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(ui(text));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(b, &QToolButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    // The dialog writes its choices into printer_ itself. open() returns at once, so printing
    // waits for accepted.
    print_ = tool("print", "چاپ", [this] {
        auto* dialog = new QPrintDialog(&printer_, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setLayoutDirection(Qt::RightToLeft);
        connect(dialog, &QDialog::accepted, this, &PagePreview::printChosen);
        dialog->open();
    });
    tool("zoomIn", "بزرگ تر", [this] {
        // The factor counts only in Custom mode; from 1, two presses give 1.25 and 1.5625.
        view_->setZoomMode(QPdfView::ZoomMode::Custom);
        view_->setZoomFactor(view_->zoomFactor() * 1.25);
    });
    tool("zoomOut", "کوچک تر", [this] {
        view_->setZoomMode(QPdfView::ZoomMode::Custom);
        // Stops at 0.1: from 0.12 the division gives 0.096, which is raised to 0.1.
        view_->setZoomFactor(std::max(0.1, view_->zoomFactor() / 1.25));
    });
    tool("fitWidth", "تمام عرض", [this] { view_->setZoomMode(QPdfView::ZoomMode::FitToWidth); });
    bar->addStretch(1);
    pages_ = new QLabel(ui("صفحه ها: ") + QString::number(pageCount()), this);
    pages_->setObjectName("pageCount");
    bar->addWidget(pages_);
    tool("close", "بستن", [this] { close(); });

    auto* column = new QVBoxLayout(this);
    column->addLayout(bar);
    column->addWidget(view_, 1);
}

// The view lets go of the document before either goes.
PagePreview::~PagePreview() {
    // Child objects are deleted in order of creation, document_ ahead of view_.
    view_->setDocument(nullptr);
}

int PagePreview::pageCount() const {
    return document_->pageCount();
}

void PagePreview::printChosen() {
    const QPageSize chosen = printer_.pageLayout().pageSize();
    // Sizes are compared, not names. A4 kept as A4 sends the file already shown, and so does a
    // preview whose maker has gone.
    if (chosen.isEquivalentTo(layout_.pageSize()) || !maker_) {
        send(pdf_);
        return;
    }
    // Another paper: the engine lays the page out anew for it.
    maker_->make(printLayout(chosen), [self = QPointer<PagePreview>(this)](bool ok, const QString& file) {
        // The preview may be closed while the new pages are made; then, or on failure, nothing is
        // sent.
        if (self && ok) self->send(file);
    });
}

void PagePreview::send(const QString& pdf) {
    const QString error = submitPdf(pdf, printer_, printer_.docName());
    if (error.isEmpty()) return;
    // Last: the box waits, and this window may be gone when it returns.
    msgbox(ui("چاپ انجام نشد: ") + error, 16, ui("اخطار"));
}

} // namespace tavorin
