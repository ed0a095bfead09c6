/*
 * Gives the print window's controls their presets and their behaviour on focus, clicks and
 * resizing. An option group keeps its choice in a button group whose ids are the values callers
 * see, and passes user clicks on as valueChanged. A header follows its parent's width by filtering
 * the parent's events. A form builds such a header, opens through the application window and turns
 * F3 into a search signal when the focus is on the grid it names.
 */
#include "reader/notepad/mycontrols.h"

#include "reader/startup/app_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace tavorin {

mylabel::mylabel(QWidget* parent) : QLabel("Label1", parent) {}

mytext::mytext(QWidget* parent) : QLineEdit(parent) {}

void mytext::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // After the click that brought the focus has placed the cursor.
    QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

mycombo::mycombo(QWidget* parent, const QStringList& items) : QComboBox(parent) {
    setEditable(false);
    addItems(items);
    if (!items.isEmpty()) setCurrentIndex(0);
}

namespace {
// A button whose whole place takes the click: windows lay it over a caption painted beside it.
class OptionButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};
} // namespace

myoption::myoption(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 2; ++i) {
        buttons_[i] = new OptionButton(QStringLiteral("Option%1").arg(i + 1), this);
        // Ids start at 1, so checkedId() is directly the value: 1 for Option1, 2 for Option2.
        group_->addButton(buttons_[i], i + 1);
        layout->addWidget(buttons_[i]);
    }
    buttons_[0]->setChecked(true);
    // idClicked comes from clicks, so setValue changes the choice without emitting valueChanged.
    connect(group_, &QButtonGroup::idClicked, this, &myoption::valueChanged);
}

int myoption::value() const {
    return group_->checkedId();
}

void myoption::setValue(int button) {
    // A number other than 1 or 2 finds no button and leaves the choice as it was.
    if (QRadioButton* b = this->button(button)) b->setChecked(true);
}

QRadioButton* myoption::button(int n) const {
    return n == 1 || n == 2 ? buttons_[n - 1] : nullptr;
}

myheader::myheader(QWidget* parent) : QWidget(parent) {
    Shape1 = new QFrame(this);
    Shape1->setFrameShape(QFrame::Box);
    Shape1->setLineWidth(1);
    Image1 = new QLabel(this);
    Image1->setScaledContents(true);
    Label1 = new QLabel("Label1", this);
    Label2 = new QLabel("Label2", this);
    Label2->setWordWrap(true);
    resize(parent ? parent->width() : 100, 40);
    Shape1->setGeometry(rect());
    span();
    if (parent) parent->installEventFilter(this);
}

void myheader::span() {
    if (!parentWidget()) return;
    setGeometry(x(), y(), parentWidget()->width(), height());
    Shape1->setGeometry(0, 0, width(), height());
}

bool myheader::eventFilter(QObject* watched, QEvent* event) {
    // Only watches: the event goes on to the parent, which still handles its own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize) span();
    return QWidget::eventFilter(watched, event);
}

myform::myform(QWidget* parent) : QWidget(parent) {
    setWindowTitle("Form2");
    Myheader1 = new myheader(this);
}

int myform::showModal() {
    AppWindow* app = AppWindow::instance();
    // Without an application window nothing opens and the result is 0.
    return app ? app->openModal(this) : 0;
}

void myform::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F3 && !cgridname.isEmpty()) {
        QWidget* focus = QApplication::focusWidget();
        if (qobject_cast<QAbstractItemView*>(focus) && focus->objectName() == cgridname) {
            emit gridSearch(focus);
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace tavorin
