#include "reader/library/page_tools.h"

#include "reader/helpers/cp1256.h"
#include "reader/library/page_tools_core.h"
#include "reader/startup/app_window.h"
#include "reader/startup/menu_openers.h"
#include "reader/startup/qt_text.h"

#include <QEventLoop>
#include <QPrintPreviewDialog>
#include <QPrinter>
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

} // namespace tavorin
