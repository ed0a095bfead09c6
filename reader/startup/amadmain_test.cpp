#include "reader/startup/amadmain.h"

#include "reader/helpers/m2sh.h"
#include "reader/platform/files.h"
#include "reader/startup/app_window.h"
#include "reader/startup/window_test_support.h"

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
        AppWindow app(state, paths);
        QVERIFY(amadmain(app));

        const std::string today = m2shToday();
        QCOMPARE(state.tar, today);
        QVERIFY(state.booklink.empty());
        const auto log = readWholeFile(dir.path() / "FONT" / "ERROR.MSG");
        QVERIFY(log);
        const std::string expected = "D:" + today.substr(5) + " T:";
        QCOMPARE(log->substr(0, expected.size()), expected);
        QVERIFY(log->find(" P: AMADMAIN E:     1 M: ") != std::string::npos);
        QVERIFY(!state.lastbook.empty());
        QCOMPARE(state._printer.size(), size_t(8));
    }
};

TAVORIN_WINDOW_TEST_MAIN(AmadmainWindowTest)
#include "amadmain_test.moc"
