#include "reader/library/page_tools.h"

#include "reader/helpers/cp1256.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/web_browser.h"
#include "reader/library/page_tools_core.h"
#include "reader/notepad/notepad_lib.h"
#include "reader/startup/app_window.h"

#include <QEventLoop>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QWebEngineView>

namespace tavorin {

void savePage(WebBrowser* view, SharedState& state, const std::function<void(const QString&)>& status) {
    if (!view) return;
    QString passage = view->selectedText();
    if (passage.isEmpty()) passage = view->bodyText();
    state.fishtext = appendPassage(state.fishtext, fromQ(passage));
    if (status) status(ui("اطلاعات صفحه جاري به بخش يادداشت انتقال يافت"));
}

void openNotepad() {
    openNotepadLib();
}

void printPage(WebBrowser* view, QWidget* parent) {
    if (!view) return;
    view->waitWholePageIn();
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
