#pragma once
// The window part of the reader's start-up, run once before the menu window exists.

namespace tavorin {

class AppWindow;

// Sets up the application window (no frame, icon, caption, background, 1024x768, centred on a wide
// screen), asks to change a small screen, installs the error trap, switches the keyboard to Persian,
// runs the player test and the file part of start-up (settings, style sheet, last-book file).
// False when the user declines the screen change: the program then ends at once.
bool amadmain(AppWindow& window);

// The player test (as a guarded step): a missing player is recorded in the error log.
void testMenuPlayer(AppWindow& window);

// Qt's own dialogs (print, preview, file, colour, message) speak Persian through Qt's translation of
// itself and run right to left, as the reader's own windows do. False when the translation is missing
// (the dialogs then stay English, still right to left).
bool installQtPersian();

// Centres the application window on the screen.
void centreOnScreen(AppWindow& window);

} // namespace tavorin
