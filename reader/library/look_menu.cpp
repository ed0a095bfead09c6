/*
 * Builds a right-to-left popup menu from three constant tables, one for each field of the reading
 * look that can be chosen here. The entries are checked against the current look when the menu is
 * built, and a choice reads the look again, changes its one field and sets the whole look. The
 * menu owns its actions and groups and goes with them on closing, so every opening needs a new
 * one.
 */
#include "reader/library/look_menu.h"

#include "reader/helpers/qt_text.h"
#include "reader/helpers/reading_look.h"

#include <QActionGroup>
#include <QMenu>

namespace tavorin {

namespace {

template <class E> struct Choice {
    const char* caption;
    E value;
};

constexpr Choice<Theme> kThemes[] = {{"روز", Theme::Day}, {"کاغذي", Theme::Sepia}, {"شب", Theme::Night}};
constexpr Choice<LineSpacing> kSpacings[] = {
    {"کم", LineSpacing::Compact}, {"متوسط", LineSpacing::Comfortable}, {"زياد", LineSpacing::Loose}};
constexpr Choice<TextWidth> kWidths[] = {{"تمام عرض", TextWidth::Full},
                                         {"حدود 70 حرف در سطر، در ميان", TextWidth::Measure}};

// One section of choices for the look's member field.
template <class E, size_t N>
void addGroup(QMenu* menu, const char* heading, const Choice<E> (&choices)[N], E ReadingLook::*field,
              const char* name) {
    // Only the first group finds the menu empty, so separators stand between groups and none at
    // the top.
    if (!menu->isEmpty()) menu->addSeparator();
    // A heading of the group: shown, never chosen.
    QAction* title = menu->addAction(ui(heading));
    title->setEnabled(false);
    QFont bold = menu->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (const Choice<E>& c : choices) {
        QAction* a = menu->addAction(ui(c.caption));
        a->setObjectName(QString("%1.%2").arg(name).arg(int(c.value)));
        a->setCheckable(true);
        a->setChecked(ReadingLooks::instance().current().*field == c.value);
        group->addAction(a);
        QObject::connect(a, &QAction::triggered, menu, [field, value = c.value] {
            // The look is read at the moment of choosing, not kept from when the menu was built,
            // so a change made meanwhile to another field is not undone.
            ReadingLook look = ReadingLooks::instance().current();
            look.*field = value;
            ReadingLooks::instance().set(look);
        });
    }
}

} // namespace

QMenu* lookMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName("lookMenu");
    menu->setLayoutDirection(Qt::RightToLeft);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QFont font = menu->font();
    // Set before the groups are added, because addGroup derives each bold heading from the menu's
    // font.
    font.setPixelSize(15);
    menu->setFont(font);
    addGroup(menu, "رنگ صفحه", kThemes, &ReadingLook::theme, "theme");
    addGroup(menu, "فاصله سطرها", kSpacings, &ReadingLook::spacing, "spacing");
    addGroup(menu, "پهناي متن", kWidths, &ReadingLook::width, "width");
    menu->addSeparator();
    QAction* next = menu->addAction(ui("رنگ بعدي"));
    next->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    next->setShortcutContext(Qt::WidgetShortcut); // shown here; the application window's key does it
    QObject::connect(next, &QAction::triggered, menu, [] { ReadingLooks::instance().cycleTheme(); });
    return menu;
}

} // namespace tavorin
