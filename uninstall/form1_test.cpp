// The uninstaller's window over an installation of the sample disc: Escape ends touching nothing, Enter
// runs the removal.
#include "installkit/test_home.h"
#include "setup/test_disc.h"
#include "uninstall/form1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

namespace tavorin::test {

namespace fs = std::filesystem;

// Records the clean-up script's start instead of running it: its run is a core test's.
class RecordedStart : public installkit::CleanUp {
public:
    // Takes over the real clean-up. Naming, composing and writing the script are forwarded to it,
    // so the script really lands on disk and a test can read it back; entering the directory and
    // starting the script are not forwarded.
    explicit RecordedStart(std::unique_ptr<installkit::CleanUp> real) : real_(std::move(real)) {}
    std::string uniqueTempFile(const std::string& d, std::string_view p) override {
        return real_->uniqueTempFile(d, p);
    }
    std::string scriptPathFor(const std::string& u) override { return real_->scriptPathFor(u); }
    std::string scriptText(const std::string& e, const std::string& d, const std::string& b) override {
        return real_->scriptText(e, d, b);
    }
    void writeScript(const std::string& b, const std::string& t) override { real_->writeScript(b, t); }
    std::string enterDirectory(const std::string&) override { return ""; }
    // Reports success without running anything, so the removal goes on as after a real start, and
    // keeps the script's path for the test.
    bool startHidden(const std::string& b) override {
        started = b;
        return true;
    }
    std::string started;

private:
    std::unique_ptr<installkit::CleanUp> real_;
};

// Qt Test runs each private slot as a test, apart from initTestCase, which it calls once before
// the others. The sample disc is therefore shared, while each test makes its own scratch home and
// installation.
class UninstallWindowTest : public QObject {
    Q_OBJECT

    ScratchFolder discFolder_{"tavorin-disc-"};
    std::string disc_;

    // Installs through the caller's platform, so the key written here is found in the same
    // registry that the window and the later checks use. Returns the installation folder.
    std::string installSample(ScratchHome& h, installkit::Platform& p) {
        const std::string target = h.env().home + "/Tavorin";
        setup::Installer engine(p, disc_);
        RecordingView view;
        engine.run(target, view);
        return target;
    }

private slots:
    void initTestCase() {
        disc_ = sampleDiscWithoutRuntime(discFolder_.path()).string();
        QVERIFY(fs::exists(disc_ + "/CAB/uninstall.dat"));
    }

    void escapeEndsTouchingNothing() {
        ScratchHome h;
        auto p = h.platform();
        const std::string target = installSample(h, p);
        uninstall::TForm1 w(p, installkit::fromNative(target));
        int exits = 0;
        // Counting instead of leaving lets one window try both ways out: Escape makes it 1, the
        // cancel hot spot 2.
        w.exitProgram = [&] { ++exits; };
        w.show();
        QVERIFY(w.pictureLoaded("Image1"));
        QCOMPARE(w.layoutDirection(), Qt::RightToLeft);
        QCOMPARE(w.hotSpot("ok")->cursor().shape(), Qt::PointingHandCursor);
        QTest::keyClick(&w, Qt::Key_Escape);
        QCOMPARE(exits, 1);
        QTest::mouseClick(w.hotSpot("cancel"), Qt::LeftButton);
        QCOMPARE(exits, 2);
        QVERIFY(fs::exists(target + "/Tavorin.EXE"));
        QVERIFY(p.registry->keyExists(installkit::Root::LocalMachine,
                                      std::string(uninstall::kUninstallKey) + "Tavorin"));
        QVERIFY(!fs::exists(h.home() / ".local/share/Trash"));
    }

    void enterRunsTheRemoval() {
        ScratchHome h;
        auto p = h.platform();
        const std::string target = installSample(h, p);
        // The real clean-up is moved out before reset puts the wrapper in its place. The platform
        // then owns the wrapper; the raw pointer is only for reading what was recorded and must
        // not be deleted.
        auto* cleanUp = new RecordedStart(std::move(p.cleanUp));
        p.cleanUp.reset(cleanUp);
        uninstall::TForm1 w(p, installkit::fromNative(target));
        int exits = 0;
        w.exitProgram = [&] { ++exits; };
        w.show();
        QStringList shown, buttons;
        // The message box blocks the key click below in its own event loop, so only a timer can
        // answer it. Ticks without an active message box do nothing.
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown << box->text();
                for (QAbstractButton* b : box->buttons())
                    buttons << b->text();
                QTest::mouseClick(box->buttons().value(0, nullptr), Qt::LeftButton);
                if (box->isVisible()) box->reject(); // the box would wait for ever
            }
        });
        answer.start(20);
        QTest::keyClick(&w, Qt::Key_Return);
        // Exact list: one box was shown, and one tick was enough to close it.
        QCOMPARE(shown, QStringList{QString::fromUtf8(uninstall::kDoneMessage)});
        QCOMPARE(buttons, QStringList{QString::fromUtf8("تائيد")}); // as the reader's box says OK
        QCOMPARE(exits, 1);
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(target))
            left.push_back(e.path().filename().string());
        // The uninstaller itself stays because removing it is left to the script, which was only
        // recorded.
        QCOMPARE(left, std::vector<std::string>{"Uninstall.EXE"});
        QVERIFY(fs::exists(h.home() / ".local/share/Trash/files/Tavorin.EXE"));
        // The desktop trash keeps two parts per item: the content under files and a .trashinfo
        // record under info.
        QVERIFY(fs::exists(h.home() / ".local/share/Trash/info/Tavorin.EXE.trashinfo"));
        QVERIFY(!fs::exists(h.home() / "Desktop/کتابخانه ورتاسين.desktop"));
        QVERIFY(!fs::exists(h.home() / ".local/share/applications/Barzand"));
        QVERIFY(!p.registry->keyExists(installkit::Root::LocalMachine,
                                       std::string(uninstall::kUninstallKey) + "Tavorin"));
        // Checked before the read below, which needs a recorded path.
        QVERIFY(!cleanUp->started.empty());
        const std::string script = readBytes(cleanUp->started);
        QVERIFY(script.find("E='" + target + "/Uninstall.EXE'") != std::string::npos);
    }
};

} // namespace tavorin::test

// Supplies main with a QApplication, which widgets need. The moc include after it is required
// because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(tavorin::test::UninstallWindowTest)
#include "form1_test.moc"
