#pragma once
// The notepad notepad_lib: the notes buffer fishtext in an edit box over the background picture, with
// the hot spots open, save, clear, printer, minimize and ExitFull, and the check box that gives copied
// passages their source line. Modeless; each request opens a new one with its own working copy.
// Escape does not close it.

#include "reader/notepad/notepad_lib_core.h"
#include "reader/platform/paths.h"
#include "reader/startup/state.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;

namespace tavorin {

class TextBox;

class HotSpot;

// The save dialog: the prompt, the default name and the types txt, xls, doc and htm; the chosen full
// path, or an empty text on cancel.
QString notesSaveDialog(QWidget* parent, const QString& defaultName, const QString& folder);
// The open dialog: the types txt, doc and htm with html; the chosen full path, or empty on cancel.
QString notesOpenDialog(QWidget* parent, const QString& folder);

class NotepadLib : public QWidget {
    Q_OBJECT
public:
    NotepadLib(SharedState& state, const PathResolver& paths, QWidget* parent = nullptr);
    ~NotepadLib() override;

    TextBox* edit1() const { return edit_; }
    // Whether passages copied into the notes take their source line (remembered for the user).
    QCheckBox* sourceLine() const { return sourceLine_; }
    HotSpot* hotSpot(const QString& name) const;
    // The box's text in cp1256 with the line breaks the notes had.
    std::string boxText() const;

    // What the print button opens (the print window); tests may replace it.
    static std::function<void()>& printWindowOpener();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setBoxText(const std::string& notes);
    void openClick();
    void saveClick();
    void clearClick();
    void printerClick();
    void exitClick();
    void status(const char* utf8);
    void clearStatus();
    // Runs an office conversion with the reader painting meanwhile (input waits); false when it failed
    // (the failure went to the trap).
    bool runOffice(const std::function<void()>& work);
    void saveFailed(const std::filesystem::path& file);
    void afterTextSave(const std::filesystem::path& file);

    SharedState& state_;
    const PathResolver& paths_;
    std::unique_ptr<NotesWatch> watch_;
    std::string loaded_; // the notes the box was last given, for their line breaks
    TextBox* edit_ = nullptr;
    QCheckBox* sourceLine_ = nullptr;
    QPixmap picture_;
};

// Opens a new notepad modeless in the application window (the browser's notepad tool).
void openNotepadLib();

} // namespace tavorin
