/*
 * Connects menu actions to the functions that open their windows. MainMenu::FSCommand looks an
 * action up in the table and calls the entry with the application window, which the three default
 * entries ignore. The placeholder form is separate from the table and shows the selector texts as
 * they stand when it opens.
 */
#include "reader/startup/menu_openers.h"

#include "reader/help/help_main.h"
#include "reader/helpers/qt_text.h"
#include "reader/library/main_lib.h"
#include "reader/settings/setting.h"
#include "reader/startup/app_window.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavorin {

std::map<MenuAction, MenuOpener>& menuOpeners() {
    // Built on the first call and shared from then on, so a replaced entry stays until someone
    // puts the old one back.
    static std::map<MenuAction, MenuOpener> table = {
        {MenuAction::openLibrary, [](AppWindow&) { openMainLib(); }},
        {MenuAction::openSettings, [](AppWindow&) { openSetting(); }},
        {MenuAction::openHelp, [](AppWindow&) { openHelpMain(); }},
    };
    return table;
}

void openPlaceholder(AppWindow& app, const QString& window, bool modal) {
    auto* form = new QWidget;
    form->setObjectName("placeholder_" + window);
    form->setAutoFillBackground(true);
    // Selecting by object name keeps the border off the label and button inside.
    form->setStyleSheet("QWidget#placeholder_" + window +
                        " { background: #f0f0f0; border: 2px solid #004080; }");
    auto* layout = new QVBoxLayout(form);
    const SharedState& s = app.state();
    auto* label =
        new QLabel(QStringLiteral("The window %1 is not part of this build yet.\n\nbooklink: %2\nhelp_n: %3")
                       .arg(window, toQ(s.booklink), toQ(s.help_n)));
    label->setLayoutDirection(Qt::LeftToRight);
    layout->addWidget(label);
    auto* close = new QPushButton(ui("بستن"));
    QObject::connect(close, &QPushButton::clicked, form, &QWidget::close);
    layout->addWidget(close);
    form->resize(480, 220);
    if (modal)
        app.openModal(form);
    else
        app.openModeless(form);
}

} // namespace tavorin
