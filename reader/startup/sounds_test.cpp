#include "reader/startup/sounds.h"
#include "reader/startup/window_test_support.h"

#include <QTimer>

using namespace tavorin;

class SoundsTest : public QObject {
    Q_OBJECT
private slots:
    // The click of "exit" is let finish: events keep running while it plays, and the wait ends with it.
    void theWaitRunsEventsUntilTheSoundEnds() {
        bool playing = true;
        int polls = 0;
        QTimer::singleShot(20, [&] { playing = false; }); // the sound ends, told through an event
        QVERIFY(waitWhile(
            [&] {
                ++polls;
                return playing;
            },
            5000));
        QVERIFY(!playing);
        QVERIFY(polls >= 2);
    }

    // A sound that never reports its end does not keep the program from ending.
    void theWaitIsBounded() {
        QVERIFY(!waitWhile([] { return true; }, 30));
        // Nothing playing: no wait at all.
        QVERIFY(waitWhile([] { return false; }, 0));
        finishSounds(1000);
    }
};

TAVORIN_WINDOW_TEST_MAIN(SoundsTest)
#include "sounds_test.moc"
