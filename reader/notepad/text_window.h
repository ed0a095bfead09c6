#pragma once
// The reader's own plain text window: shows a text file (cp1256) in an edit box inside the application
// window, and saves it back whole. The notepad opens it after a plain-text save when no notes program
// is shipped beside the reader.

#include <QWidget>

#include <filesystem>
#include <string>

namespace tavorin {

class TextBox;

class TextWindow : public QWidget {
    Q_OBJECT
public:
    explicit TextWindow(const std::filesystem::path& file, QWidget* parent = nullptr);
    TextBox* edit() const { return edit_; }
    // Writes the box back (a new file renamed over the old); a failure is shown and changes nothing.
    bool save();
    // The box differs from the file as last read or saved.
    bool edited() const;

protected:
    // Edits not saved: asks whether to save them, discard them, or keep the window open.
    void closeEvent(QCloseEvent* event) override;

private:
    std::filesystem::path file_;
    std::string loaded_;
    TextBox* edit_ = nullptr;
};

// Opens the file in a new text window, modeless in the application window.
void openTextWindow(const std::filesystem::path& file);

} // namespace tavorin
