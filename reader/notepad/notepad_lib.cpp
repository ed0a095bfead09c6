/*
 * Runs the notepad window, moving notes between the edit box, files, the office suite, the print
 * window and the shared buffer fishtext. The box holds line feeds while the notes keep their own
 * line breaks, so text crosses that border through setBoxText and boxText, with loaded_
 * remembering the breaks. Open, Clear and ExitFull change the buffer through watch_; Save and the
 * printer button read the box and leave the buffer alone.
 */
#include "reader/notepad/notepad_lib.h"

#include "reader/helpers/arg.h"
#include "reader/helpers/cp1256.h"
#include "reader/helpers/file_dialog.h"
#include "reader/helpers/hot_spot.h"
#include "reader/helpers/m2sh.h"
#include "reader/helpers/msgbox.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/reading_look.h"
#include "reader/helpers/text.h"
#include "reader/helpers/text_box.h"
#include "reader/notepad/frmprint.h"
#include "reader/notepad/notepad_lib_layout.h"
#include "reader/notepad/office.h"
#include "reader/notepad/text_window.h"
#include "reader/platform/error.h"
#include "reader/platform/files.h"
#include "reader/platform/programs.h"
#include "reader/platform/user_state.h"
#include "reader/startup/app_window.h"
#include "reader/startup/guard.h"
#include "reader/startup/sounds.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalBlocker>

namespace tavorin {

namespace fs = std::filesystem;

namespace {

const layout::Window& L = layout::kNotepadLayout;

// The platform's code for an outside program that cannot be created.
constexpr int kAutomationFailed = 1426;

// A failure recorded by the error trap, which then goes on.
void recordFailure(const std::string& routine, const std::string& what) {
    guard(routine, [&] { throw ReaderError(kAutomationFailed, what); });
}

void warn(const char* utf8) {
    msgbox(ui(utf8), 16, ui("اخطار"));
}

// Reached straight from saveClick when xdg-open cannot be started, or later through the callback
// given to startProgram. It uses no member of the notepad, so the later call works after the
// window is gone.
void noBrowser(const std::string& routine, const std::string& why) {
    recordFailure(routine, "InternetExplorer.Application: " + why);
    warn("بر روي سيستم شما نرم افزاري براي نمايش صفحات وب نصب نشده است");
}

// Holds key and mouse input while an outside program works, so that nothing starts twice.
class HoldInput : public QObject {
public:
    HoldInput() { qApp->installEventFilter(this); }
    ~HoldInput() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        return holdInputDuringLoop(watched, e, [] {});
    }
};

} // namespace

QString notesSaveDialog(QWidget* parent, const QString& defaultName, const QString& folder) {
    return saveFileDialog(parent, {"txt", "xls", "doc", "htm"}, folder, defaultName);
}

QString notesOpenDialog(QWidget* parent, const QString& folder) {
    return openFileDialog(parent, {"txt (*.txt)", "doc (*.doc)", "htm, html (*.htm *.html)"}, folder);
}

// Assigning through the returned reference changes what the print button opens in every notepad;
// with an empty function it opens nothing.
std::function<void()>& NotepadLib::printWindowOpener() {
    static std::function<void()> opener = [] { openFrmprint(); };
    return opener;
}

// state and paths are kept as references and must outlive the window. The watch is made before the
// box is filled, so both start from the same fishtext and whatever the browser appends afterwards
// counts as new.
NotepadLib::NotepadLib(SharedState& state, const PathResolver& paths, QWidget* parent)
    : QWidget(parent), state_(state), paths_(paths), watch_(std::make_unique<NotesWatch>(state)) {
    setUpForm(this, "notepad_lib", ui("يادداشت"));
    setFixedSize(L.width, L.height);
    picture_ = loadPicture(paths_, L.backgrounds[0].picture);

    edit_ = new TextBox(this);
    edit_->setObjectName("Edit1");
    edit_->setGeometry(toQRect(layoutItem(L, "Edit1").rect));
    followTheme(edit_);
    setBoxText(state_.fishtext);

    // The names select the layout items and also form the routine names given to guard. A null
    // handler marks minimize, which acts on the application window.
    const std::pair<const char*, void (NotepadLib::*)()> spots[] = {
        {"open", &NotepadLib::openClick},     {"save", &NotepadLib::saveClick},
        {"clear", &NotepadLib::clearClick},   {"printer", &NotepadLib::printerClick},
        {"ExitFull", &NotepadLib::exitClick}, {"minimize", nullptr},
    };
    for (auto [name, handler] : spots) {
        auto* h = new HotSpot(layoutItem(L, name), paths_, this);
        connect(h, &HotSpot::clicked, this, [this, name, handler] {
            // its dialogs and message boxes wait in loops of their own
            const KeepAlive alive(this);
            guard(routineName(name, "Click"), [&] {
                if (handler)
                    (this->*handler)();
                else if (AppWindow* app = AppWindow::instance())
                    app->minimize();
            });
        });
    }
    sourceLine_ = new CaptionCheck(this);
    sourceLine_->setObjectName("sourceline");
    sourceLine_->setLayoutDirection(Qt::RightToLeft);
    const layout::Item& check = layoutItem(L, "sourceline");
    sourceLine_->setGeometry(toQRect(check.rect));
    sourceLine_->setToolTip(ui(check.toolTip));
    // Set before the signal is connected, so that showing the stored choice does not write it
    // back.
    sourceLine_->setChecked(sourceLineWanted(userStateFolder()));
    connect(sourceLine_, &QCheckBox::toggled, this, [this](bool on) {
        if (!setSourceLineWanted(userStateFolder(), on)) status("اين انتخاب به خاطر سپرده نشد");
        // One choice for every passage copied: the other open notepads show it too.
        for (QWidget* other : QApplication::allWidgets())
            if (auto* pad = qobject_cast<NotepadLib*>(other); pad && pad != this) {
                // Without the blocker each box that changes would run this handler itself, writing
                // the file again and walking all widgets once more.
                const QSignalBlocker quiet(pad->sourceLine_);
                pad->sourceLine_->setChecked(on);
            }
    });
    edit_->setFocus();
}

NotepadLib::~NotepadLib() = default;

HotSpot* NotepadLib::hotSpot(const QString& name) const {
    return findChild<HotSpot*>(name, Qt::FindDirectChildrenOnly);
}

// Breaks are restored by position from loaded_: notes given as "a\rb" show as two lines and come
// back as "a\rb". After a Clear loaded_ is empty, so each break typed comes back as CR LF.
std::string NotepadLib::boxText() const {
    return notesFromBox(fromQText(edit_->toPlainText()), loaded_);
}

// Fills the box and loaded_ together; text put into edit_ alone would get the line breaks of the
// notes loaded before it.
void NotepadLib::setBoxText(const std::string& notes) {
    loaded_ = notes;
    edit_->setPlainText(toQText(boxDisplay(notes)));
}

void NotepadLib::status(const char* utf8) {
    if (AppWindow* app = AppWindow::instance()) app->showStatus(ui(utf8));
}

void NotepadLib::clearStatus() {
    if (AppWindow* app = AppWindow::instance()) app->clearStatus();
}

// Empties the shared buffer at once, not at exit, and replace forgets the passages appended so
// far.
void NotepadLib::clearClick() {
    setBoxText("");
    watch_->replace("");
}

// The box goes into the buffer first, while the window and its watch surely exist; the second call
// is the widget's own close.
void NotepadLib::exitClick() {
    watch_->close(boxText());
    close();
}

// The opener takes no arguments, so the shared fields must be filled before it runs. The text is
// the box as it stands, unsaved edits included.
void NotepadLib::printerClick() {
    playPrinter();
    state_.tetr_pr = cp1256::fromUtf8("يادداشت");
    state_.matn_pr = boxText();
    if (printWindowOpener()) printWindowOpener()();
}

bool NotepadLib::runOffice(const std::function<void()>& work) {
    // Only while the suite works: the trap's question about a failure must take its answer.
    return guard(routineName("office", "Convert"), [&] {
        HoldInput hold;
        work();
    });
}

// The status line is cleared first because the message box waits for an answer, and the saving
// notice would stand until then.
void NotepadLib::saveFailed(const fs::path& file) {
    clearStatus();
    msgbox(ui("يادداشت ذخيره نشد؛ سيستم قادر به نوشتن فايل زير نمي باشد") + "\r" + pathInMessage(file), 16,
           ui("اخطار"));
}

// The file is already written here, so a failure to show it does not undo the save. The text
// window serves when there is no executable program.
void NotepadLib::afterTextSave(const fs::path& file) {
    const fs::path program = paths_.resolve("fish\\notepad.exe");
    if (isExecutableFile(program)) {
        if (!startProgram(program.string(), {file.string()}))
            recordFailure(routineName("save", "Click"), "cannot start " + program.string());
        return;
    }
    openTextWindow(file);
}

// The text is taken once, before the dialog and the office work run their event loops, and every
// branch writes that copy.
void NotepadLib::saveClick() {
    const std::string text = boxText();
    if (notesEmpty(text)) {
        status("متن يادداشت خالي مي باشد");
        return;
    }
    const QString chosen = notesSaveDialog(this, QString::fromStdString(defaultNotesName(m2shToday())),
                                           toQPath(paths_.baseDir()));
    if (chosen.isEmpty()) {
        status("صرفنظر شد");
        return;
    }
    const NotesPath target = upperNotesPath(fromQPath(chosen));
    status("سيستم در حال ذخيره اطلاعات لطفا براي لحظاتي صبر کنيد");
    const std::string routine = routineName("save", "Click");
    OfficeJob job;
    // Each call handles pending events for about 10 ms at most, so the window goes on painting
    // during a conversion; HoldInput keeps a click in these rounds from starting a second one.
    job.whileWaiting = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); };
    switch (saveFormat(target.upper)) {
    case NotesFormat::Txt:
        if (!writeNotesFile(target.file, text)) return saveFailed(target.file);
        afterTextSave(target.file);
        break;
    case NotesFormat::Xls:
    case NotesFormat::Doc: {
        const bool sheet = saveFormat(target.upper) == NotesFormat::Xls;
        const auto soffice = findOfficeSuite();
        if (!soffice) {
            recordFailure(routine, sheet ? "Excel.Sheet: no office suite (soffice)"
                                         : "Word.Application: no office suite (soffice)");
            clearStatus();
            return warn(sheet ? "بر روي سيستم شما نرم افزار اکسل از مجموعه آفيس نصب نشده است"
                              : "بر روي سيستم شما نرم افزار ورد از مجموعه آفيس نصب نشده است");
        }
        job.soffice = *soffice;
        const bool ok = runOffice([&] {
            if (sheet)
                writeSpreadsheet(job, notesLines(text), target.file);
            else
                writeDocument(job, text, target.file);
        });
        if (!ok) return saveFailed(target.file);
        if (!showInOffice(*soffice, sheet ? "--calc" : "--writer", target.file))
            recordFailure(routine, "cannot start " + soffice->string());
        break;
    }
    case NotesFormat::Htm:
        if (!writeNotesFile(target.file, notesHtml(text))) return saveFailed(target.file);
        // The desktop's handler of web pages: the user's own browser. A desktop without one is told,
        // as a missing office suite is.
        if (!startProgram("xdg-open", {target.file.string()}, [routine](int status) {
                // Queued on qApp, so the message box opens from the event loop and not inside the
                // callback. The lambdas copy routine and hold no pointer to the notepad, which may
                // be closed by then.
                QMetaObject::invokeMethod(
                    qApp,
                    [routine, status] {
                        noBrowser(routine, "xdg-open ended with " + std::to_string(status));
                    },
                    Qt::QueuedConnection);
            }))
            noBrowser(routine, "cannot start xdg-open");
        break;
    case NotesFormat::None:
        break;
    }
    clearStatus();
}

void NotepadLib::openClick() {
    const QString chosen = notesOpenDialog(this, toQPath(paths_.baseDir()));
    if (chosen.isEmpty()) {
        status("صرفنظر شد");
        return;
    }
    const NotesPath source = upperNotesPath(fromQPath(chosen));
    status("سيستم در حال فراخواني اطلاعات لطفا براي لحظاتي صبر کنيد");
    // No value means the read failed; an empty string is a read that succeeded and replaces the
    // notes. Box and buffer are touched only at the end, so a failed open leaves both as they
    // were.
    std::optional<std::string> text;
    switch (openFormat(source.upper)) {
    case NotesFormat::Txt:
        text = readRegularFile(source.file);
        break;
    case NotesFormat::Htm:
        if (auto html = readRegularFile(source.file)) text = html2txt(*html);
        break;
    case NotesFormat::Doc: {
        const auto soffice = findOfficeSuite();
        if (!soffice) {
            recordFailure(routineName("open", "Click"), "Word.Application: no office suite (soffice)");
            clearStatus();
            return warn("بر روي سيستم شما نرم افزار ورد از مجموعه آفيس نصب نشده است");
        }
        OfficeJob job{*soffice};
        job.whileWaiting = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); };
        std::string read;
        if (runOffice([&] { read = readDocumentText(job, source.file); })) {
            // The document's text goes through the clipboard, and stays there.
            QApplication::clipboard()->setText(toQText(read));
            text = fromQText(QApplication::clipboard()->text());
        }
        break;
    }
    default:
        clearStatus();
        return; // no known type: the notes stay as they are
    }
    clearStatus();
    if (!text) {
        msgbox(ui("سيستم قادر به خواندن فايل زير نمي باشد") + "\r" + pathInMessage(source.file), 16,
               ui("اخطار"));
        return;
    }
    // Both calls are needed: the first gives the box its text and loaded_, the second puts the
    // same bytes into fishtext. An exit without edits then finds nothing to change.
    setBoxText(*text);
    watch_->replace(*text);
}

void NotepadLib::paintEvent(QPaintEvent*) {
    paintBackground(this, picture_);
}

void openNotepadLib() {
    openModelessForm<NotepadLib>("notepad_lib");
}

} // namespace tavorin
