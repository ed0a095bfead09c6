#include "reader/notepad/text_window.h"

#include "reader/helpers/msgbox.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/text_box.h"
#include "reader/notepad/notepad_lib_core.h"
#include "reader/platform/files.h"
#include "reader/startup/app_window.h"
#include "reader/startup/guard.h"
#include "reader/startup/trap.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavorin {

namespace {
// The reader's colours: the dark blue of its title strips and frames on the paper of its windows.
constexpr const char* kStyle = R"(
QWidget#textwindow { background: #F3EAD4; border: 2px solid #1B3557; }
QLabel#title { background: #1B3557; color: white; font-weight: bold; font-size: 15pt; padding: 10px; }
QPushButton { background: #1B3557; color: white; border: 1px solid #C9B37E; border-radius: 4px;
              font-weight: bold; padding: 9px 36px; }
QPushButton:hover { background: #2A4F80; }
)";
} // namespace

TextWindow::TextWindow(const std::filesystem::path& file, QWidget* parent) : QWidget(parent), file_(file) {
    const QString name = toQPath(file.filename());
    setUpForm(this, "textwindow", name);
    // Painted whole, frame and paper: a window of its own, not a panel over the one behind.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(kStyle);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 10);
    auto* title = new QLabel(name);
    title->setObjectName("title");
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    edit_ = new TextBox;
    edit_->setObjectName("edit");
    loaded_ = readRegularFile(file).value_or(std::string());
    edit_->setPlainText(toQText(boxDisplay(loaded_)));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 6, 10, 0);
    body->addWidget(edit_);
    auto* row = new QHBoxLayout;
    auto* saveButton = new QPushButton(ui("ذخيره"));
    saveButton->setObjectName("save");
    auto* closeButton = new QPushButton(ui("بستن"));
    closeButton->setObjectName("close");
    row->addWidget(saveButton);
    row->addWidget(closeButton);
    row->addStretch();
    body->addLayout(row);
    layout->addLayout(body);
    connect(saveButton, &QPushButton::clicked, this,
            [this] { guard(routineName("save", "Click"), [this] { save(); }); });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // The notepad's size: opened over it, it covers the notepad whole, buttons and all.
    resize(720, 560);
}

bool TextWindow::edited() const {
    return notesFromBox(fromQText(edit_->toPlainText()), loaded_) != loaded_;
}

bool TextWindow::save() {
    const std::string bytes = notesFromBox(fromQText(edit_->toPlainText()), loaded_);
    if (!writeNotesFile(file_, bytes)) {
        msgbox(ui("سيستم قادر به ذخيره فايل زير نمي باشد") + "\r" + pathInMessage(file_), 16, ui("اخطار"));
        return false;
    }
    loaded_ = bytes;
    return true;
}

void TextWindow::closeEvent(QCloseEvent* event) {
    // The reader's end discards what is open, as it does everywhere; the user's own close asks.
    if (quitting() || !edited()) return event->accept();
    const KeepAlive alive(this);
    const int answer = msgbox(ui("متن اين فايل تغيير كرده است؛ تغييرات ذخيره شود؟"), 3 + 32, ui("يادداشت"),
                              ui("ذخيره"), ui("ذخيره نشود"), ui("انصراف"));
    if (answer == 6 && !save()) return event->ignore();
    if (answer == 2) return event->ignore();
    event->accept();
}

void openTextWindow(const std::filesystem::path& file) {
    // The window is created only when there is an application window to take it; otherwise the
    // call does nothing.
    if (AppWindow* app = AppWindow::instance()) app->openModeless(new TextWindow(file));
}

} // namespace tavorin
