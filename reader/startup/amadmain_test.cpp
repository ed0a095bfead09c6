/*
 * Checks the window part of start-up with a real AppWindow: that amadmain finishes without the
 * player and logs its failure with a date already set, and that Qt's own dialogs come out in
 * Persian. The first test relies on the order inside amadmain, where the shared variables are
 * created before the player is tried and the files are handled as well.
 */
#include "reader/startup/amadmain.h"

#include "reader/helpers/m2sh.h"
#include "reader/platform/files.h"
#include "reader/startup/app_window.h"
#include "reader/startup/window_test_support.h"

#include <QDialogButtonBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QRegularExpression>

using namespace tavorin;

class AmadmainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // The player test runs after the variables exist: its failure is logged with today's date.
    void aMissingPlayerIsLoggedWithTodaysDate() {
        tavorin::test::ScratchDir dir; // no DLL\ruffle: the player cannot be created
        SharedState state;
        state.booklink = "left from before";
        PathResolver paths{dir.path()};
        // The window is built on state and paths, so both are declared before it and outlive it.
        AppWindow app(state, paths);
        // A missing player does not make start-up fail.
        QVERIFY(amadmain(app));

        const std::string today = m2shToday();
        QCOMPARE(state.tar, today);
        QVERIFY(state.booklink.empty());
        const auto log = readWholeFile(dir.path() / "FONT" / "ERROR.MSG");
        QVERIFY(log);
        // The log leaves out the year: substr(5) drops four digits and a slash, so 1403/ 1/ 5
        // gives "D: 1/ 5 T:".
        const std::string expected = "D:" + today.substr(5) + " T:";
        // The time follows and varies, so only the beginning is compared.
        QCOMPARE(log->substr(0, expected.size()), expected);
        QVERIFY(log->find(" P: AMADMAIN E:     1 M: ") != std::string::npos);
        QVERIFY(!state.lastbook.empty());
        QCOMPARE(state._printer.size(), size_t(8));
    }

    // Qt's own dialogs in Persian, right to left.
    void qtDialogsSpeakPersian() {
        QVERIFY(installQtPersian());
        QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
        // Built after the translations are installed, so its standard buttons take their texts
        // from them.
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        const QString cancel = buttons.button(QDialogButtonBox::Cancel)->text();
        // Being different from English is not enough; a letter of the Arabic block must occur.
        QVERIFY2(cancel != "Cancel" && cancel.contains(QRegularExpression("[\\x{0600}-\\x{06FF}]")),
                 qPrintable(cancel));
        QPrintDialog print;
        QCOMPARE(print.layoutDirection(), Qt::RightToLeft);
        QVERIFY(!print.windowTitle().isEmpty() && print.windowTitle() != "Print");
    }
};

TAVORIN_WINDOW_TEST_MAIN(AmadmainWindowTest)
#include "amadmain_test.moc"
