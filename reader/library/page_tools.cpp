#include "reader/library/page_tools.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/web_browser.h"
#include "reader/library/main_lib.h"
#include "reader/library/main_lib_core.h"
#include "reader/library/page_tools_core.h"
#include "reader/library/search_page.h"
#include "reader/library/tree_icons.h"
#include "reader/startup/app_window.h"
#include "reader/startup/menu_openers.h"

#include <QEventLoop>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStackedWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace tavorin {

namespace {

// The script's result, waiting at most a few seconds (an engine that hangs gives an empty text).
QString runScript(QWebEngineView* view, const QString& code) {
    QString out;
    QEventLoop loop;
    bool done = false;
    view->page()->runJavaScript(code, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
        out = v.toString();
        done = true;
        loop.quit();
    });
    if (!done) {
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return out;
}

} // namespace

void savePage(QWebEngineView* view, SharedState& state, const std::function<void(const QString&)>& status) {
    if (!view) return;
    QString passage = runScript(view, "String(window.getSelection ? window.getSelection().toString() : '')");
    if (passage.isEmpty()) passage = runScript(view, "document.body ? document.body.innerText : ''");
    state.fishtext = appendPassage(state.fishtext, fromQ(passage));
    if (status) status(toQ(cp1256::fromUtf8("اطلاعات صفحه جاري به بخش يادداشت انتقال يافت")));
}

void openNotepad() {
    if (AppWindow* app = AppWindow::instance()) openPlaceholder(*app, "notepad_lib", false);
}

void printPage(QWebEngineView* view, QWidget* parent) {
    if (!view) return;
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintPreviewDialog preview(&printer, parent);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [view](QPrinter* p) {
        // The preview paints synchronously: wait here until the view has printed into it.
        QEventLoop loop;
        QObject::connect(view, &QWebEngineView::printFinished, &loop, &QEventLoop::quit);
        view->print(p);
        loop.exec();
    });
    preview.exec();
}

namespace {

// The browser's search page and page tools: the browser lends its controls, the tools act on them.
class SearchTools : public MainLibTools, public SearchHost {
public:
    explicit SearchTools(MainLib& w) : w_(w) {
        page_ = new SearchPage(*this, w.page2());
        page_->setGeometry(w.page2()->rect().isEmpty() ? w.pageframe()->rect() : w.page2()->rect());
    }

    // MainLibTools
    void menu3() override { page_->pageShown(); }
    void save() override {
        savePage(w_.webBrowser(), w_.state(), [this](const QString& s) { w_.status(s); });
    }
    void notepad() override { openNotepad(); }
    void printer() override { printPage(w_.webBrowser(), &w_); }

    // SearchHost
    SharedState& state() override { return w_.state(); }
    const PathResolver& paths() override { return w_.paths(); }
    Catalogue& catalogue() override { return w_.catalogue(); }
    QWebEngineView* webBrowser() override { return w_.webBrowser(); }
    void putContent(const QString& bodyHtml) override { w_.putBody(fromQ(bodyHtml)); }
    void showStatus(const QString& text) override { w_.status(text); }
    void run_esc() override {
        tavorin::run_esc(w_.state(), [this](const std::string& m) { w_.status(toQ(m)); });
    }
    void closeWindow() override { w_.close(); }
    QIcon image(const QString& key) override { return treeIcon(key); }

private:
    MainLib& w_;
    SearchPage* page_ = nullptr;
};

} // namespace

void installSearchTools() {
    MainLib::toolsFactory() = [](MainLib& w) -> std::unique_ptr<MainLibTools> {
        return std::make_unique<SearchTools>(w);
    };
}

} // namespace tavorin
