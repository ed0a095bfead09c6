#pragma once
// The settings window setting: three font pickers and two colour pickers over the background picture,
// with sample labels and swatches; OK stores the slots and rewrites FONT\PRINTER.CFG and html\main.css,
// exit closes without saving. Modeless; Escape does not close it.

#include "reader/platform/paths.h"
#include "reader/settings/setting_core.h"
#include "reader/startup/state.h"

#include <QPixmap>
#include <QWidget>

#include <string>

class QLabel;

namespace tavorin {

class HotSpot;

// The platform's font dialog: preset to the font (style letters "B", "I", "BI" or none), it answers
// with a font text "name,size,N|B|I|BI", or an empty text when the user cancels.
std::string fontDialog(const PickerFont& preset, QWidget* parent);
// The platform's colour dialog: preset to a colour number, it answers with the chosen number or -1.
long long colorDialog(long long preset, QWidget* parent);

// A colour number (red in the lowest byte) as the toolkit's colour.
QColor colourOf(long long number);

class Setting : public QWidget {
    Q_OBJECT
public:
    Setting(SharedState& state, const PathResolver& paths, QWidget* parent = nullptr);

    HotSpot* hotSpot(const QString& name) const;
    QLabel* label(const QString& name) const;
    const SettingPickers& pickers() const { return pickers_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseFont(FontPicker& picker, QLabel* sample);
    void chooseColour(long long& colour, QLabel* sample, QLabel* swatch);
    void showPickers();
    void okClick();

    SharedState& state_;
    const PathResolver& paths_;
    SettingPickers pickers_;
    QFont designFont_;
    QPixmap picture_;
};

// Opens the settings window modeless in the application window (the menu's opener).
void openSetting();

} // namespace tavorin
