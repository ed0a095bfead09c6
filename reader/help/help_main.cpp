/*
 * Builds the fixed-size help window, with its page view and three hot spots placed from
 * kHelpLayout over a painted background. The base class HelpForm closes it on Escape through an
 * event filter on the application and does the clean-up on closing. Whether BackForwardHelp is
 * empty decides both the background and whether ExitToMain can be used.
 */
#include "reader/help/help_main.h"

#include "reader/help/help_layout.h"
#include "reader/help/help_main_core.h"
#include "reader/helpers/hot_spot.h"
#include "reader/helpers/path_text.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/web_browser.h"
#include "reader/startup/app_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace tavorin {

namespace {
const layout::Window& L = layout::kHelpLayout;
}

QUrl helpUrl(std::string_view address) {
    const QUrl url(toQ(address));
    // "C:\a.htm" parses with the one-letter scheme "c" and goes on as a path, as does text with no
    // scheme; "http" has four letters and is returned as it stands.
    if (url.scheme().size() > 1) return url; // a drive letter is no scheme
    return toQUrl(fileUrl(textPath(address)));
}

// state and paths are kept by reference, so both must outlive the window.
HelpMain::HelpMain(SharedState& state, const PathResolver& paths, QWidget* parent)
    : HelpForm(state, parent), paths_(paths) {
    setUpForm(this, "help_main", ui("راهنماي برنامه"));
    setFixedSize(L.width, L.height);
    setFocusPolicy(Qt::StrongFocus);

    web_ = new WebBrowser(this);
    web_->setObjectName("WebBrowser");
    web_->setGeometry(toQRect(layoutItem(L, "WebBrowser").rect));
    const std::string address = helpAddress(state_, pathText(paths_.baseDir()));
    address_ = toQ(address);
    web_->navigate(helpUrl(address));

    for (const char* name : {"minimize", "ExitFull", "ExitToMain"}) {
        auto* h = new HotSpot(layoutItem(L, name), paths_, this);
        if (std::string_view(name) == "minimize")
            connect(h, &HotSpot::clicked, this, [] {
                if (AppWindow* app = AppWindow::instance()) app->minimize();
            });
        else
            connect(h, &HotSpot::clicked, this, &QWidget::close);
    }
    background_ = "image\\back_help.jpg";
    if (state_.BackForwardHelp.empty()) {
        background_ = "image/back_help2.jpg";
        // Has to follow the loop above, which creates the child that hotSpot() looks for.
        hotSpot("ExitToMain")->setEnabled(false);
    }
    picture_ = loadPicture(paths_, background_);
}

HotSpot* HelpMain::hotSpot(const QString& name) const {
    return findChild<HotSpot*>(name, Qt::FindDirectChildrenOnly);
}

void HelpMain::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (picture_.isNull())
        p.fillRect(rect(), QColor(222, 214, 190));
    else
        p.drawPixmap(rect(), picture_);
}

HelpForm::HelpForm(SharedState& state, QWidget* parent) : QWidget(parent), state_(state) {
    // Watched for the whole application: the page view takes the keys that reach it.
    qApp->installEventFilter(this);
}

HelpForm::~HelpForm() {
    qApp->removeEventFilter(this);
}

// Returning true swallows the Escape, so the page view does not get it as well.
bool HelpForm::eventFilter(QObject* watched, QEvent* event) {
    if (escapeInside(this, watched, event)) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void HelpForm::closeEvent(QCloseEvent* event) {
    // The flag is set before the call, so helpClose runs once even if another close event arrives
    // meanwhile.
    if (!closed_) {
        closed_ = true;
        helpClose(state_, tempDirectory());
    }
    QWidget::closeEvent(event);
}

void openHelpMain() {
    if (AppWindow* app = AppWindow::instance()) app->openModal(new HelpMain(app->state(), app->paths()));
}

} // namespace tavorin
