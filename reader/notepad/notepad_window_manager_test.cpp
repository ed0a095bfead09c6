// The notepad and its text window on a real display under a window manager, driven through the X
// server as a user would: a paste with nothing to paste, and the trap's question after a failed
// office conversion answered with a real click.

#include "reader/helpers/hot_spot.h"
#include "reader/helpers/msgbox.h"
#include "reader/helpers/qt_text.h"
#include "reader/helpers/text_box.h"
#include "reader/notepad/notepad_lib.h"
#include "reader/notepad/text_window.h"
#include "reader/startup/trap.h"
#include "reader/startup/window_test_support.h"

#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <sys/stat.h>

using namespace tavorin;
namespace fs = std::filesystem;

namespace {
int endedWith = -1;
} // namespace

class NotepadWindowManagerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::AppFixture> f;
    QPointer<NotepadLib> w;

    // Clicks the middle of a widget through the X server once it shows.
    static bool click(QWidget* widget) {
        return QTest::qWaitForWindowExposed(widget->window()) &&
               test::clickAt(widget, widget->rect().center());
    }

private slots:
    void initTestCase() {
        installTrap();
        setEndHandler([](int status) { endedWith = status; });
    }
    void init() {
        f = std::make_unique<test::AppFixture>();
        f->app = new AppWindow(f->state, f->paths);
        f->app->show();
        QVERIFY(QTest::qWaitForWindowExposed(f->app));
        f->state.fishtext = cp1256::fromUtf8("يادداشت");
        w = new NotepadLib(f->state, f->paths);
        f->app->openModeless(w);
    }
    void cleanup() {
        delete f->app;
        f.reset();
    }

    // No program owns the clipboard or the selection on a fresh display: Ctrl+V and a middle click
    // paste nothing, in the notepad and in the text window alike.
    void pasteWithNothingToPasteDoesNothing() {
        QVERIFY(!QApplication::clipboard()->ownsClipboard() && !QApplication::clipboard()->ownsSelection());
        const auto textWindowBox = [this]() -> TextBox* {
            openTextWindow(f->dir.write("NOTES.TXT", "text"));
            auto* text = f->app->findChild<TextWindow*>();
            return text ? text->edit() : nullptr;
        };
        for (int i = 0; i < 2; ++i) {
            TextBox* box = i == 0 ? w->edit1() : textWindowBox();
            QVERIFY(box);
            const QString before = box->toPlainText();
            QVERIFY(click(box));
            QTRY_VERIFY(box->hasFocus());
            QVERIFY(test::xdotool({"key", "ctrl+v"}));
            QVERIFY(test::xdotool({"click", "2"}));
            QTest::qWait(300);
            QCOMPARE(box->toPlainText(), before);
        }
    }

    // A conversion that fails asks the trap's question; a real click on Yes goes on: the failure is
    // told, and the notepad stays with its notes.
    void theTrapsQuestionTakesARealClick() {
        const fs::path bin = f->dir.write("bin/soffice", "#!/bin/sh\nexit 1\n");
        ::chmod(bin.c_str(), 0755);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(bin.parent_path().string() + ":" + path.toStdString()));
        const fs::path damaged = f->dir.write("DAMAGED.DOC", "\xD0\xCF\x11\xE0 not a whole document");
        test::whenModal<QFileDialog>([damaged](QFileDialog* d) {
            d->selectFile(toQPath(damaged));
            static_cast<QDialog*>(d)->accept();
        });
        bool yesTaken = false;
        test::whenModal<QMessageBox>([&](QMessageBox* box) {
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            QVERIFY(yes);
            click(yes);
            yesTaken = QTest::qWaitFor([box] { return !box->isVisible(); }, 3000);
            if (!yesTaken) box->done(QMessageBox::Yes); // the failure shows instead of a hang
        });
        QString told;
        test::whenModal<MsgBoxWindow>([&](MsgBoxWindow* box) {
            told = box->textArea()->text();
            click(box->buttons().front());
            if (!QTest::qWaitFor([box] { return !box->isVisible(); }, 3000)) box->done(1);
        });
        endedWith = -1;
        QTest::mouseClick(w->hotSpot("open"), Qt::LeftButton);
        qputenv("PATH", path);
        QVERIFY(yesTaken);
        QCOMPARE(endedWith, -1);
        QVERIFY(told.contains("DAMAGED.DOC"));
        QVERIFY(w);
        QCOMPARE(w->boxText(), cp1256::fromUtf8("يادداشت"));
    }

    void cleanupTestCase() { setEndHandler(nullptr); }
};

TAVORIN_WINDOW_MANAGER_TEST_MAIN(NotepadWindowManagerTest)
#include "notepad_window_manager_test.moc"
