#pragma once
// The browser's page tools over the reading view: copy into the notes buffer (save), the notepad and
// the print preview (Printer).

#include "reader/startup/state.h"

#include <QString>
#include <functional>

class QWidget;

namespace tavorin {

class WebBrowser;

// save: the selection of the page shown, or the whole text of its body without markup, cleaned and
// appended to fishtext with its separator; then the transient status message.
void savePage(WebBrowser* view, SharedState& state, const std::function<void(const QString&)>& status);

// notepad: opens the notepad window.
void openNotepad();

// Printer: the print preview of the page shown, from which the user prints.
void printPage(WebBrowser* view, QWidget* parent);

} // namespace tavorin
