#pragma once
// Which window each menu action opens. The windows' own files fill in their line of the table in
// menu_openers.cpp (one line each); until then a placeholder form stands in.

#include "reader/startup/main_window_core.h"

#include <QString>
#include <functional>
#include <map>

namespace tavorin {

class AppWindow;

using MenuOpener = std::function<void(AppWindow&)>;

// openLibrary (modeless), openSettings (modeless), openHelp (modal). Tests may replace entries.
std::map<MenuAction, MenuOpener>& menuOpeners();

// A form that says which window is not there yet; modal or not as the real one would be.
void openPlaceholder(AppWindow& app, const QString& window, bool modal);

} // namespace tavorin
