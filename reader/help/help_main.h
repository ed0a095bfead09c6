#pragma once
// The help window help_main: a page of the help folder (or the page named by help_n) in an HTML view
// over its background picture, with the hot spots minimize, ExitFull and ExitToMain.

#include "reader/platform/paths.h"
#include "reader/startup/state.h"

#include <QPixmap>
#include <QWidget>

namespace tavorin {

class HotSpot;
class WebBrowser;

// What the two help windows share: Escape closes them wherever the focus is inside (the page view
// too, once the user has clicked into the page), and closing erases the enlarged copy.
class HelpForm : public QWidget {
    Q_OBJECT
public:
    HelpForm(SharedState& state, QWidget* parent);
    ~HelpForm() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    SharedState& state_;

private:
    bool closed_ = false;
};

class HelpMain : public HelpForm {
    Q_OBJECT
public:
    HelpMain(SharedState& state, const PathResolver& paths, QWidget* parent = nullptr);
    WebBrowser* webBrowser() const { return web_; }
    QString address() const { return address_; }
    std::string background() const { return background_; }
    HotSpot* hotSpot(const QString& name) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const PathResolver& paths_;
    WebBrowser* web_ = nullptr;
    QString address_;
    std::string background_;
    QPixmap picture_;
};

// The page address (a reader text, as helpAddress gives it) as the view navigates to it: a local
// path as the file address of the file it names (textPath: found whatever the letter case, and
// whatever the code page lost of the folder names), anything with a scheme as it is.
QUrl helpUrl(std::string_view address);

// Opens the help window modally in the application window (the menu's opener).
void openHelpMain();

} // namespace tavorin
