#pragma once
// mycontrols: the reader's own window and control classes, thin subclasses of the toolkit's with a few
// presets. The print window is a myform and is built from the others.

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <QWidget>

class QButtonGroup;

namespace tavorin {

class mylabel : public QLabel {
    Q_OBJECT
public:
    explicit mylabel(QWidget* parent = nullptr);
};

// Selects its whole content when it receives the focus, so that typing replaces it.
class mytext : public QLineEdit {
    Q_OBJECT
public:
    explicit mytext(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
};

// A drop-down list: the user picks an item, never types one. Made with items, the first is selected.
class mycombo : public QComboBox {
    Q_OBJECT
public:
    explicit mycombo(QWidget* parent = nullptr, const QStringList& items = {});
};

// An option group of two buttons, "Option1" and "Option2"; its value is the chosen button's number.
class myoption : public QWidget {
    Q_OBJECT
public:
    explicit myoption(QWidget* parent = nullptr);
    int value() const;
    void setValue(int button);
    QRadioButton* button(int n) const; // 1 or 2

signals:
    void valueChanged(int button);

private:
    QButtonGroup* group_ = nullptr;
    QRadioButton* buttons_[2] = {};
};

// A strip without border or picture: Shape1, Image1 (stretched), Label1 and Label2 (word-wrapped).
// Made on a window, it spans the window's full width.
class myheader : public QWidget {
    Q_OBJECT
public:
    explicit myheader(QWidget* parent);
    QFrame* Shape1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void span();
};

// A window with a header strip Myheader1 and the name of the grid that has the focus (cgridname), for
// which F3 runs the grid's search. Modal and centred in the application window when shown; caption
// "Form2". (Inside the application window forms have no title bar of their own.)
class myform : public QWidget {
    Q_OBJECT
public:
    explicit myform(QWidget* parent = nullptr);
    myheader* Myheader1 = nullptr;
    QString cgridname;

    // Opens it modally in the application window; the form's result.
    int showModal();

signals:
    void gridSearch(QWidget* grid); // F3 over the grid named by cgridname

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace tavorin
