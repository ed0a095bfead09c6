#include "reader/notepad/text_window.h"

#include "reader/helpers/text_box.h"

#include "reader/helpers/msgbox.h"
#include "reader/helpers/qt_text.h"
#include "reader/notepad/notepad_lib_core.h"
#include "reader/platform/files.h"
#include "reader/startup/app_window.h"
#include "reader/startup/guard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavorin {

TextWindow::TextWindow(const std::filesystem::path& file, QWidget* parent) : QWidget(parent), file_(file) {
    setObjectName("textwindow");
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    setStyleSheet("QWidget#textwindow { background: #F3EAD4; border: 2px solid #1B3557; }");
    const QString name = toQPath(file.filename());
    setWindowTitle(name);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(name);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    edit_ = new TextBox;
    edit_->setObjectName("edit");
    loaded_ = readRegularFile(file).value_or(std::string());
    edit_->setPlainText(toQ(boxDisplay(loaded_)));
    layout->addWidget(edit_);
    auto* row = new QHBoxLayout;
    auto* saveButton = new QPushButton(ui("ذخيره"));
    saveButton->setObjectName("save");
    auto* closeButton = new QPushButton(ui("بستن"));
    closeButton->setObjectName("close");
    row->addWidget(saveButton);
    row->addWidget(closeButton);
    row->addStretch();
    layout->addLayout(row);
    connect(saveButton, &QPushButton::clicked, this,
            [this] { guard(routineName("save", "Click"), [this] { save(); }); });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    resize(640, 480);
}

bool TextWindow::save() {
    const std::string bytes = notesFromBox(fromQ(edit_->toPlainText()), loaded_);
    if (!writeNotesFile(file_, bytes)) {
        msgbox(ui("سيستم قادر به ذخيره فايل زير نمي باشد") + "\r" + pathInMessage(file_), 16, ui("اخطار"));
        return false;
    }
    loaded_ = bytes;
    return true;
}

void openTextWindow(const std::filesystem::path& file) {
    if (AppWindow* app = AppWindow::instance()) app->openModeless(new TextWindow(file));
}

} // namespace tavorin
