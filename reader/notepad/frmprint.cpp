/*
 * Runs the window that prints or previews the notes report. openFrmprint queries the printers and
 * opens the window, whose constructor lays the controls over a painted background and fills the
 * lists for the default printer. Choosing another printer refills the papers and sources. Print
 * and preview both go through run, which prepares the report and hands it to a drawing callback
 * together with the page range. The rows of the printer, paper and source boxes stand in the same
 * order as arrPrint_, arrHirtia_ and arrSursa_, so an index into a box is also an index into its
 * array.
 */
#include "reader/notepad/frmprint.h"

#include "reader/helpers/hot_spot.h"
#include "reader/helpers/msgbox.h"
#include "reader/helpers/qt_text.h"
#include "reader/notepad/frmprint_layout.h"
#include "reader/notepad/report.h"
#include "reader/platform/error.h"
#include "reader/platform/files.h"
#include "reader/startup/app_window.h"
#include "reader/startup/guard.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavorin {

namespace {

const layout::Window& L = layout::kFrmprintLayout;

QRect rectOf(const char* name) {
    return toQRect(layoutItem(L, name).rect);
}

// Printer names and the driver's paper names are the system's own (UTF-8).
QString sys(const std::string& s) {
    return QString::fromStdString(s);
}

// An option group laid over its two painted captions: its buttons at their places, without captions.
void placeOption(myoption* group, const char* first, const char* second) {
    const QRect a = rectOf(first), b = rectOf(second);
    group->setGeometry(a.united(b));
    // The group's own layout is switched off first, or it could move the buttons away from the
    // places set below. Those places are relative to the group: with captions at x = 100 and x =
    // 160 the group starts at 100 and the second button sits at 60.
    group->layout()->setEnabled(false);
    group->button(1)->setGeometry(a.translated(-group->pos()));
    group->button(2)->setGeometry(b.translated(-group->pos()));
    for (int i = 1; i <= 2; ++i) {
        group->button(i)->setText(QString());
        group->button(i)->setLayoutDirection(Qt::RightToLeft);
    }
}

// Lists the papers of a printer with their numbers. current receives the number of the default
// size, not its row, and stays -1 if the printer is unknown or no listed size is equivalent to the
// default.
std::vector<PaperRow> paperRows(const std::string& printer, int& current) {
    std::vector<PaperRow> rows;
    current = -1;
    const QPrinterInfo info = QPrinterInfo::printerInfo(sys(printer));
    if (info.isNull()) return rows;
    const QList<QPageSize> sizes = info.supportedPageSizes();
    std::vector<int> ids;
    for (const QPageSize& s : sizes)
        ids.push_back(s.windowsId());
    // The numbers are read by the index of the size below, so paperNumbers has to return one for
    // each id, in the same order.
    const std::vector<int> numbers = paperNumbers(ids);
    const QPageSize now = info.defaultPageSize();
    for (int i = 0; i < int(sizes.size()); ++i) {
        rows.push_back({sizes[i].name().toStdString(), numbers[size_t(i)]});
        if (sizes[i].isEquivalentTo(now)) current = numbers[size_t(i)];
    }
    return rows;
}

} // namespace

frmprint::frmprint(SharedState& state, const PathResolver& paths, const PrinterList& printers,
                   QWidget* parent)
    : myform(parent), state_(state), paths_(paths) {
    setUpForm(this, "frmprint", ui("چاپگر"));
    setFixedSize(L.width, L.height);
    setFocusPolicy(Qt::StrongFocus);
    Myheader1->hide();
    picture_ = loadPicture(paths_, L.backgrounds[0].picture);

    combo1_ = new mycombo(this);
    combo1_->setObjectName("Mycombo1");
    label3_ = new mylabel(this);
    label3_->setObjectName("Mylabel3");
    label3_->setText(QString());
    combo2_ = new mycombo(this);
    combo2_->setObjectName("MYCOMBO2");
    combo3_ = new mycombo(this);
    combo3_->setObjectName("Mycombo3");
    for (QWidget* w : std::initializer_list<QWidget*>{combo1_, label3_, combo2_, combo3_})
        w->setGeometry(rectOf(w->objectName().toUtf8().constData()));
    option1_ = new myoption(this);
    option1_->setObjectName("Myoption1");
    placeOption(option1_, "Myoption1.Option1", "Myoption1.Option2");
    option2_ = new myoption(this);
    option2_->setObjectName("Myoption2");
    placeOption(option2_, "Myoption2.Option1", "Myoption2.Option2");
    text1_ = new mytext(this);
    text1_->setObjectName("Mytext1");
    text1_->setGeometry(rectOf("Mytext1"));
    text2_ = new mytext(this);
    text2_->setObjectName("Mytext2");
    text2_->setGeometry(rectOf("Mytext2"));
    // The page fields start disabled; pagesMode enables them when the second button of option2_ is
    // chosen.
    text1_->setEnabled(false);
    text2_->setEnabled(false);
    check1_ = new CaptionCheck(this);
    check1_->setObjectName("Check1");
    check1_->setLayoutDirection(Qt::RightToLeft);
    check1_->setGeometry(rectOf("Check1"));
    check1_->setChecked(true);

    // Makes a hot spot whose click runs a member function under guard, with a routine name built
    // from the item's name. The connection keeps the pointer name and not a copy of the text, so
    // callers must pass string literals.
    auto on = [this](const char* name, void (frmprint::*act)()) {
        auto* h = new HotSpot(layoutItem(L, name), paths_, this);
        connect(h, &HotSpot::clicked, this,
                [this, name, act] { guard(routineName(name, "Click"), [&] { (this->*act)(); }); });
    };
    on("priview2", &frmprint::preview);
    on("printer", &frmprint::print);
    auto* exit = new HotSpot(layoutItem(L, "exit"), paths_, this);
    connect(exit, &HotSpot::clicked, this, &QWidget::close);

    // Opening: the printers sorted, the default selected with its port, its papers and sources.
    arrPrint_ = sortPrinters([&] {
        std::vector<PrinterRow> rows;
        for (const SystemPrinter& p : printers.printers)
            rows.push_back({p.name, p.port});
        return rows;
    }());
    // The rows are added after sorting, which keeps the box's indexes equal to those of arrPrint_.
    for (const PrinterRow& r : arrPrint_)
        combo1_->addItem(sys(r.name));
    const int chosen = defaultPrinterIndex(arrPrint_, printers.defaultName);
    combo1_->setCurrentIndex(chosen); // -1: printers but no default, none selected
    // Selecting a row from code does not emit activated, so the papers and sources are filled by a
    // direct call. The label and both boxes must exist by now.
    choosePrinter(chosen);
    option1_->setValue(1);
    // At opening only: a paper numbered 4 is chosen over the printer's current size.
    if (const int four = paperFourIndex(arrHirtia_); four >= 0) combo2_->setCurrentIndex(four);

    // activated also fires when the user picks the printer that is already selected; the lists are
    // then refilled and their selections start over.
    connect(combo1_, &QComboBox::activated, this, [this](int i) {
        guard(routineName("Mycombo1", "InteractiveChange"), [&] { choosePrinter(i); });
    });
    connect(option2_, &myoption::valueChanged, this, [this](int b) { pagesMode(b); });
}

HotSpot* frmprint::hotSpot(const QString& name) const {
    return findChild<HotSpot*>(name, Qt::FindDirectChildrenOnly);
}

// Everything is cleared before the index is checked, so with no printer selected (-1) the port and
// both lists end up empty instead of showing those of the previous printer.
void frmprint::choosePrinter(int index) {
    arrHirtia_.clear();
    arrSursa_.clear();
    combo2_->clear();
    combo3_->clear();
    label3_->clear();
    if (index < 0 || index >= int(arrPrint_.size())) return;
    label3_->setText(sys(arrPrint_[size_t(index)].port));
    fillPapers(arrPrint_[size_t(index)].name);
    fillSources(arrPrint_[size_t(index)].name);
}

void frmprint::fillPapers(const std::string& printer) {
    int current = -1;
    arrHirtia_ = paperRows(printer, current);
    for (const PaperRow& r : arrHirtia_)
        combo2_->addItem(sys(r.name));
    combo2_->setCurrentIndex(preselect(arrHirtia_, current));
}

void frmprint::fillSources(const std::string& printer) {
    const PaperSources sources = queryPaperSources(printer);
    for (size_t i = 0; i < sources.names.size(); ++i) {
        // Sources are numbered from 1 in list order, and the default index is shifted by one below
        // to match: default index 0 looks for number 1, the first row.
        arrSursa_.push_back({sources.names[i], int(i) + 1});
        combo3_->addItem(sys(sources.names[i]));
    }
    combo3_->setCurrentIndex(preselect(arrSursa_, sources.defaultIndex + 1));
}

// Each switch to a page range resets the fields to 1 and 9999, dropping numbers typed earlier.
// Switching back only disables the fields and leaves their text.
void frmprint::pagesMode(int button) {
    const bool range = button == 2;
    text1_->setEnabled(range);
    text2_->setEnabled(range);
    if (!range) return;
    text1_->setText("1");
    text2_->setText("9999");
    text1_->setFocus();
}

// No value means that the user set no range; text left in the disabled fields is then ignored. The
// two numbers are passed on as typed, without checking their order.
std::optional<std::pair<int, int>> frmprint::range() const {
    if (option2_->value() != 2) return std::nullopt;
    return std::pair{pageNumber(fromQ(text1_->text())), pageNumber(fromQ(text2_->text()))};
}

// The common frame of print and preview. Locals are destroyed in reverse order, so the report,
// made inside the guarded call, is gone before the printer setting and the temporary records it
// was given. A draw callback must therefore finish all use of the report before it returns.
void frmprint::run(const char* routine,
                   const std::function<void(NotesReport&, const std::optional<std::pair<int, int>>&)>& draw) {
    const KeepAlive alive(this); // a preview waits in a loop of its own, the printer on this stack
    const int index = combo1_->currentIndex();
    // With no printer selected the name is empty; the callbacks take the name to use from
    // printerInForce().
    const std::string printer = index >= 0 ? arrPrint_[size_t(index)].name : std::string();
    TempRec temp(tempDirectory());
    PrinterForRun inForce(printer);
    guard(routineName("NOTEPAD2", routine), [&] {
        const auto bytes = readRegularFile(paths_.resolve(kNotesReport));
        // Thrown inside guard, like the errors of the draw callbacks, so that they share one way
        // of being handled.
        if (!bytes) throw ReaderError(errc::FileNotFound, "report definition NOTEPAD2 not found");
        NotesReport report(readReportDefinition(*bytes), toQText(state_.tetr_pr), toQText(state_.matn_pr),
                           temp.records());
        draw(report, range());
    });
}

namespace {
// A range that holds no page of the report (from after to, or past the last page) prints nothing: the
// user is told so rather than shown an empty preview.
bool pagesOrTell(const std::vector<int>& pages) {
    if (!pages.empty()) return true;
    msgbox(ui("در محدوده صفحات انتخاب شده صفحه اي براي چاپ وجود ندارد"), 16, ui("اخطار"));
    return false;
}
} // namespace

void frmprint::print() {
    run("Print", [](NotesReport& report, const std::optional<std::pair<int, int>>& pages) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(sys(printerInForce()));
        if (!printer.isValid())
            throw ReaderError(errc::PrinterNotReady, "printer not ready: " + printerInForce());
        // The report is laid out for this very printer first, because the page numbers to choose
        // from depend on its page size and metrics.
        const std::vector<int> shown = pagesToRender(report.layout(&printer), pages);
        if (!pagesOrTell(shown)) return;
        report.render(&printer, shown);
        // QPrinter reports a failed job through its state and not by throwing, so the state is
        // turned into an error here.
        if (printer.printerState() == QPrinter::Error)
            throw ReaderError(errc::PrinterNotReady, "printing failed: " + printerInForce());
    });
}

void frmprint::preview() {
    const bool listener = check1_->isChecked();
    run("Preview", [this, listener](NotesReport& report, const std::optional<std::pair<int, int>>& pages) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(sys(printerInForce()));
        // This first layout only finds out whether the range holds a page, so that the message
        // comes instead of a preview window.
        if (!pagesOrTell(pagesToRender(report.layout(&printer), pages))) return;
        // Runs for each paint request and lays the report out again, since the page setup can
        // change inside the preview. It holds references to the report and the range, which live
        // on the stack of run.
        const auto paint = [&](QPrinter* p) {
            report.render(p, pagesToRender(report.layout(p), pages), NotesReport::Output::Pictures);
        };
        if (listener) {
            AppWindow* app = AppWindow::instance();
            auto* window = app ? new ReportPreview(&printer, paint) : nullptr;
            if (!window) {
                msgbox(ui("سيستم قادر به ايجاد آبجکت از نوع ريپورت ليستنر نيست"), 16, ui("اخطار"));
                return;
            }
            // The window uses the local printer and the references in paint, so this call must not
            // return before the window is closed.
            app->openModal(window);
            return;
        }
        QPrintPreviewDialog dialog(&printer, this);
        dialog.setLayoutDirection(Qt::RightToLeft);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, paint);
        // exec waits until the dialog is closed, which keeps the printer and the report alive for
        // its paint requests.
        dialog.exec();
    });
}

void frmprint::keyPressEvent(QKeyEvent* event) {
    // The window's own keys replace myform's: Escape closes, F3 does nothing.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Returning here without ignoring the event consumes the key, so it does not travel on to the
    // parent widget.
    if (event->key() == Qt::Key_F3) return;
    QWidget::keyPressEvent(event);
}

void frmprint::paintEvent(QPaintEvent*) {
    paintBackground(this, picture_);
}

// The printer is borrowed, and paint may refer to the caller's locals; both have to outlive this
// window.
ReportPreview::ReportPreview(QPrinter* printer, const std::function<void(QPrinter*)>& paint, QWidget* parent)
    : QWidget(parent) {
    setObjectName("reportpreview");
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    // The selector names this one widget, so the border and background are not inherited by the
    // preview and the button inside it.
    setStyleSheet("QWidget#reportpreview { background: #F3EAD4; border: 2px solid #1B3557; }");
    auto* layout = new QVBoxLayout(this);
    widget_ = new QPrintPreviewWidget(printer, this);
    connect(widget_, &QPrintPreviewWidget::paintRequested, this, paint);
    layout->addWidget(widget_);
    auto* close = new QPushButton(ui("بستن"));
    close->setObjectName("close");
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(close, 0, Qt::AlignLeft);
    resize(900, 700);
}

void ReportPreview::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Does nothing without an application window. The printers are queried at each opening, so the
// window shows those present at that moment; with none, a message takes its place.
void openFrmprint() {
    AppWindow* app = AppWindow::instance();
    if (!app) return;
    const PrinterList printers = queryPrinters();
    if (printers.printers.empty()) {
        QMessageBox box(QMessageBox::Critical, ui("اخطار"), ui("هيچ چاپگري بر روي سيستم نصب نيست"),
                        QMessageBox::Ok, app);
        box.setLayoutDirection(Qt::RightToLeft);
        box.exec();
        return;
    }
    frmprint* w = nullptr;
    // w is null until the constructor has succeeded, and it is used only when guard returns true.
    if (guard(routineName("frmprint", "Load"),
              [&] { w = new frmprint(app->state(), app->paths(), printers); }))
        w->showModal();
}

} // namespace tavorin
