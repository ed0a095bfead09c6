#pragma once
// The look of the reader's pages for this run (reading_look_core.h): the user's choice, put over every
// HTML view's page as a style layer and given to the lists and text boxes of the reading windows; a
// change reaches every open view and control at once, without a reload.

#include "reader/helpers/reading_look_core.h"

#include <QObject>
#include <QString>

class QWidget;

namespace tavorin {

class ReadingLooks : public QObject {
    Q_OBJECT
public:
    static ReadingLooks& instance();

    const ReadingLook& current() const { return look_; }
    // The style layer of the current look (empty: nothing over the page).
    const QString& style() const { return style_; }

    // The look of the user's config folder (reading_look_core.h, loadReadingLook). Until this runs the
    // look is the page as the settings make it.
    void load(bool earlierUser);
    // Takes a look for the open views and controls and remembers it in the user's folder.
    void set(const ReadingLook& look);
    // The next theme (Ctrl+Shift+T); returns its name as the user reads it.
    QString cycleTheme();

    static QString themeName(Theme theme);

signals:
    void changed();

private:
    void take(const ReadingLook& look);
    ReadingLook look_ = kEarlierUserLook;
    QString style_;
};

// The control (a tree, list, combo or text box) takes the theme's colours from now on, and the
// colours it had while the theme is day.
void followTheme(QWidget* control);

} // namespace tavorin
