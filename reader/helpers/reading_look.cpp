/*
 * Keeps the one look of the running reader and passes it on to widgets. Loading, setting and
 * cycling the theme all end in take, which stores the look, rebuilds the style text and signals a
 * real change. followTheme records a control's own palette and sheet as dynamic properties, and
 * applyTheme starts from that record each time, so going from sepia to night leaves nothing of
 * sepia behind.
 */
#include "reader/helpers/reading_look.h"

#include "reader/helpers/qt_text.h"
#include "reader/platform/user_state.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace tavorin {

ReadingLooks& ReadingLooks::instance() {
    static ReadingLooks* looks = new ReadingLooks;
    return *looks;
}

void ReadingLooks::load(bool earlierUser) {
    take(loadReadingLook(userStateFolder(), earlierUser));
}

void ReadingLooks::set(const ReadingLook& look) {
    saveReadingLook(userStateFolder(), look);
    take(look);
}

QString ReadingLooks::cycleTheme() {
    ReadingLook next = look_;
    next.theme = nextTheme(look_.theme);
    set(next);
    return themeName(next.theme);
}

QString ReadingLooks::themeName(Theme theme) {
    switch (theme) {
    case Theme::Day:
        break;
    case Theme::Sepia:
        return ui("کاغذي");
    case Theme::Night:
        return ui("شب");
    }
    return ui("روز");
}

void ReadingLooks::take(const ReadingLook& look) {
    // Compared before look_ is overwritten; the signal waits until style_ is rebuilt, so a
    // receiver that reads current() or style() gets the new look.
    const bool same = look == look_;
    look_ = look;
    style_ = QString::fromStdString(lookStyle(look));
    if (!same) emit changed();
}

namespace {

QColor colour(Rgb c) {
    return QColor::fromRgb(QRgb(0xFF000000u | c));
}

constexpr char kDayPalette[] = "tavorinDayPalette";
constexpr char kDaySheet[] = "tavorinDaySheet";

void applyTheme(QWidget* w) {
    const QPalette day = w->property(kDayPalette).value<QPalette>();
    const QString daySheet = w->property(kDaySheet).toString();
    const std::optional<ThemeColours> t = themeColours(ReadingLooks::instance().current().theme);
    if (!t) {
        w->setPalette(day);
        if (w->styleSheet() != daySheet) w->setStyleSheet(daySheet);
        return;
    }
    const QColor base = colour(t->controlBase), text = colour(t->controlText);
    // Roles not set below, and the disabled group, keep the control's day colours.
    QPalette p = day;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Base, base);
        p.setColor(g, QPalette::AlternateBase, base);
        p.setColor(g, QPalette::Window, base);
        p.setColor(g, QPalette::Button, base);
        p.setColor(g, QPalette::Text, text);
        p.setColor(g, QPalette::WindowText, text);
        p.setColor(g, QPalette::ButtonText, text);
        QColor placeholder = text;
        placeholder.setAlpha(128);
        p.setColor(g, QPalette::PlaceholderText, placeholder);
    }
    // A control with a sheet of its own (the trees' white background) gets the theme's colours there too,
    // after its own rules.
    QString sheet = daySheet;
    // Under night a QTreeView gets "QTreeView { background: #2a2b2f; color: #e2ddd2; }"; a control
    // without a sheet is coloured by its palette alone.
    if (!daySheet.isEmpty())
        sheet += QStringLiteral("\n%1 { background: %2; color: %3; }")
                     .arg(QString::fromLatin1(w->metaObject()->className()), base.name(), text.name());
    if (w->styleSheet() != sheet) w->setStyleSheet(sheet);
    w->setPalette(p);
}

} // namespace

void followTheme(QWidget* control) {
    // The property doubles as the mark of a control already followed: a second pass could record
    // themed colours as the day ones and would connect twice.
    if (!control || control->property(kDayPalette).isValid()) return;
    control->setProperty(kDayPalette, QVariant::fromValue(control->palette()));
    control->setProperty(kDaySheet, control->styleSheet());
    // With the control as context the connection ends when it is destroyed, so the captured
    // pointer is not used afterwards.
    QObject::connect(&ReadingLooks::instance(), &ReadingLooks::changed, control,
                     [control] { applyTheme(control); });
    applyTheme(control);
    // A combo's list opens as a window of its own, which takes no colours from the combo.
    if (auto* combo = qobject_cast<QComboBox*>(control)) followTheme(combo->view());
}

} // namespace tavorin
