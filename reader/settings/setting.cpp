/*
 * Runs the settings window, where fonts and colours are picked and previewed on sample labels. The
 * constructor builds labels and hot spots from the layout table, connects the clicks, then loads
 * the pickers from the shared state and shows them. Each dialog changes only the pickers and the
 * samples; OK hands the pickers to be saved, while exit closes without doing so. Child widgets are
 * looked up by object name, so the names in the layout, the connections and the lookups must
 * agree.
 */
#include "reader/settings/setting.h"

#include "reader/helpers/arg.h"
#include "reader/helpers/hot_spot.h"
#include "reader/helpers/msgbox.h"
#include "reader/helpers/qt_text.h"
#include "reader/settings/setting_layout.h"
#include "reader/startup/app_window.h"
#include "reader/startup/guard.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLabel>

namespace tavorin {

namespace {

const layout::Window& L = layout::kSettingLayout;

// A picker still marked as using the design font ignores its own font fields. Otherwise a size of
// zero or less leaves Qt's default size.
QFont qFont(const FontPicker& picker, const QFont& design) {
    if (picker.designFont) return design;
    QFont f(toQ(picker.font.name));
    if (picker.font.size > 0) f.setPointSize(picker.font.size);
    f.setBold(picker.font.bold);
    f.setItalic(picker.font.italic);
    return f;
}

void setForeground(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

void fill(QLabel* swatch, const QColor& colour) {
    // A label does not paint its palette's window colour unless this is on.
    swatch->setAutoFillBackground(true);
    QPalette p = swatch->palette();
    p.setColor(QPalette::Window, colour);
    swatch->setPalette(p);
}

} // namespace

QColor colourOf(long long n) {
    // Red is in the lowest byte: 16711680 (0xFF0000) gives red 0, green 0, blue 255. Bits above
    // the third byte are dropped.
    return QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
}

std::string fontDialog(const PickerFont& preset, QWidget* parent) {
    QFont font(toQ(preset.name));
    if (preset.size > 0) font.setPointSize(preset.size);
    const std::string style = presetStyle(preset);
    font.setBold(style.find('B') != std::string::npos);
    font.setItalic(style.find('I') != std::string::npos);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent, QString(), QFontDialog::DontUseNativeDialog);
    if (!ok) return {};
    return dialogFontText(fromQ(chosen.family()), chosen.pointSize(), chosen.bold(), chosen.italic());
}

long long colorDialog(long long preset, QWidget* parent) {
    const QColor c = QColorDialog::getColor(colourOf(preset), parent, QString(), QColorDialog::DontUseNativeDialog);
    // A cancelled dialog gives an invalid colour. -1 cannot be mistaken for a choice, as colours
    // run from 0 to 16777215.
    if (!c.isValid()) return -1;
    // The reverse of colourOf: red 255, green 128, blue 0 gives 255 + 32768 = 33023.
    return c.red() + c.green() * 256LL + c.blue() * 65536LL;
}

Setting::Setting(SharedState& state, const PathResolver& paths, QWidget* parent)
    : QWidget(parent), state_(state), paths_(paths) {
    setUpForm(this, "setting", ui("تنظيمات"));
    setFixedSize(L.width, L.height);
    setFocusPolicy(Qt::StrongFocus);
    picture_ = loadPicture(paths_, L.backgrounds[0].picture);
    designFont_ = QFont("Tahoma", 12);

    // Labels with a caption are the font samples and get the hand cursor, as they can be clicked;
    // those without serve as colour swatches.
    for (const char* name : {"font2", "font3", "font1", "textcolortest", "pavarcolortest"}) {
        const layout::Item& item = layoutItem(L, name);
        auto* l = new QLabel(item.caption ? ui(item.caption) : QString(), this);
        l->setObjectName(QString::fromUtf8(name));
        l->setGeometry(toQRect(item.rect));
        l->setAlignment(Qt::AlignCenter);
        l->setLayoutDirection(Qt::RightToLeft);
        if (item.caption) l->setCursor(Qt::PointingHandCursor);
    }
    // The parent owns the hot spots. They must exist before the connections below, which find them
    // by name.
    for (const char* name : {"textfont", "textcolor", "pavarfont", "pavarcolor", "treeviewfont", "ok", "exit"})
        new HotSpot(layoutItem(L, name), paths_, this);

    auto on = [this](const char* control, auto&& act) {
        connect(hotSpot(control), &HotSpot::clicked, this, [this, control, act] {
            const KeepAlive alive(this); // the font and colour dialogs wait in loops of their own
            guard(routineName(control, "Click"), act);
        });
    };
    on("textfont", [this] { chooseFont(pickers_.textFont, label("font2")); });
    on("pavarfont", [this] { chooseFont(pickers_.noteFont, label("font3")); });
    on("treeviewfont", [this] { chooseFont(pickers_.treeFont, label("font1")); });
    on("textcolor", [this] { chooseColour(pickers_.textColour, label("font2"), label("textcolortest")); });
    on("pavarcolor", [this] { chooseColour(pickers_.noteColour, label("font3"), label("pavarcolortest")); });
    on("ok", [this] { okClick(); });
    on("exit", [this] { close(); });
    // A click on a sample label is a click on its font picker.
    for (auto [sample, picker] : {std::pair{"font2", "textfont"}, {"font3", "pavarfont"}, {"font1", "treeviewfont"}})
        label(sample)->installEventFilter(this), label(sample)->setProperty("picker", picker);

    pickers_ = openPickers(state_._printer);
    showPickers();
}

// Passes a mouse release on a sample to its hot spot as a click, so both take the same guarded
// path. Objects without the property give an empty name and are left alone; the event itself still
// goes on.
bool Setting::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const QString picker = watched->property("picker").toString();
        if (!picker.isEmpty())
            if (HotSpot* h = hotSpot(picker)) emit h->clicked();
    }
    return QWidget::eventFilter(watched, event);
}

// Null when no direct child has this name and type.
HotSpot* Setting::hotSpot(const QString& name) const {
    return findChild<HotSpot*>(name, Qt::FindDirectChildrenOnly);
}

QLabel* Setting::label(const QString& name) const {
    return findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
}

void Setting::showPickers() {
    label("font2")->setFont(qFont(pickers_.textFont, designFont_));
    label("font3")->setFont(qFont(pickers_.noteFont, designFont_));
    label("font1")->setFont(qFont(pickers_.treeFont, designFont_));
    setForeground(label("font2"), colourOf(pickers_.textColour));
    fill(label("textcolortest"), colourOf(pickers_.textColour));
    setForeground(label("font3"), colourOf(pickers_.noteColour));
    fill(label("pavarcolortest"), colourOf(pickers_.noteColour));
}

void Setting::chooseFont(FontPicker& picker, QLabel* sample) {
    const std::string answer = fontDialog(picker.font, this);
    // The namespace is spelled out because the member of the same name hides the free function. A
    // cancelled dialog passes an empty answer here.
    tavorin::chooseFont(picker, answer);
    sample->setFont(qFont(picker, designFont_));
}

void Setting::chooseColour(long long& colour, QLabel* sample, QLabel* swatch) {
    // The dialog opens on a fixed colour, not on the one currently chosen.
    const long long chosen = colorDialog(kColourHotSpotBack, this);
    if (chosen == -1) return;
    colour = chosen;
    setForeground(sample, colourOf(colour));
    fill(swatch, colourOf(colour));
}

void Setting::okClick() {
    // Messages from saving are shown one after another, and the window closes whatever they say.
    for (const SettingMessage& m : saveSettings(paths_, state_, pickers_))
        msgbox({Arg(m.text), Arg(m.type), Arg(m.caption)});
    close();
}

void Setting::paintEvent(QPaintEvent*) {
    paintBackground(this, picture_);
}

void Setting::keyPressEvent(QKeyEvent* event) {
    // The window closes only through its two hot spots.
    if (event->key() == Qt::Key_Escape) return;
    QWidget::keyPressEvent(event);
}

void openSetting() {
    openModelessForm<Setting>("setting");
}

} // namespace tavorin
