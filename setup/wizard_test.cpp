// The setup wizard on the sample disc: from the welcome window to the end screen, the folder chooser,
// the exit confirmation, and the start of an installed reader.
#include "installkit/test_home.h"
#include "setup/form1.h"
#include "setup/form3.h"
#include "setup/form3_layout.h"
#include "setup/form4.h"
#include "setup/form5.h"
#include "setup/test_disc.h"
#include "setup/wizard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <thread>

namespace tavorin::test {

namespace fs = std::filesystem;

class WizardTest : public QObject {
    Q_OBJECT

    ScratchFolder discFolder_{"tavorin-disc-"};
    QString disc_;

    // Runs fn as soon as the modal window w is showing.
    static void whenShown(QWidget* w, std::function<void()> fn) {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [=] {
            if (!w->isVisible()) return;
            timer->stop();
            timer->deleteLater();
            fn();
        });
        timer->start(10);
    }

    static size_t countFiles(const fs::path& dir) {
        size_t n = 0;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            n += e.is_regular_file() && fs::file_size(e.path()) > 0;
        return n;
    }

private slots:
    void initTestCase() {
        disc_ = QString::fromStdString(sampleDiscWithoutRuntime(discFolder_.path()).string());
    }

    void welcomeToEndScreenInstallsTheSampleDisc() {
        ScratchHome h;
        fs::create_directories(h.home() / "Apps");
        setup::Wizard w(h.platform(), disc_, disc_.toStdString());
        int exits = 0;
        w.exitProgram = [&] { ++exits; };
        QVERIFY(w.create());
        w.form1->show();
        QVERIFY(w.form1->pictureLoaded("Image1"));
        QVERIFY(!w.form1->mask().isEmpty());
        QCOMPARE(w.form1->layoutDirection(), Qt::RightToLeft);
        QVERIFY(w.form1->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(w.form1->hotSpot("Next")->cursor().shape(), Qt::PointingHandCursor);

        QTest::keyClick(w.form1, Qt::Key_Return);
        QVERIFY(w.form3->isVisible());
        QVERIFY(!w.form1->isVisible());
        QCOMPARE(w.form3->pathText(), QString::fromStdString(h.env().home + "/Tavorin"));
        QCOMPARE(w.form3->label("Group")->text(), QString("Barzand"));
        QCOMPARE(w.form3->hotSpot("Next")->toolTip(), QString::fromUtf8("شروع نصب"));

        // The folder chooser opens at the home folder; Enter in the folder list takes the folder it has
        // open, not the one merely highlighted.
        bool chooserSeen = false;
        whenShown(w.form4, [&] {
            chooserSeen = true;
            QCOMPARE(w.form4->folderList()->directory(), QString::fromStdString(h.env().home));
            QVERIFY(
                w.form4->label("disk_free")->text().contains(QRegularExpression("^[0-9]{1,3}(,[0-9]{3})*$")));
            QCOMPARE(w.form4->label("Label4")->text(), QString("KB"));
            w.form4->folderList()->setDirectory(QString::fromStdString((h.home() / "Apps").string()));
            w.form4->folderList()->setCurrentRow(0); // the root highlighted
            QTest::keyClick(w.form4->folderList(), Qt::Key_Return);
        });
        w.form3->changeClick();
        QVERIFY(chooserSeen);
        QVERIFY(!w.form4->isVisible());
        const std::string target = (h.home() / "Apps/Tavorin").string();
        QCOMPARE(w.form3->pathText(), QString::fromStdString(target));

        // Escape from the chooser leaves the path as it was.
        whenShown(w.form4, [&] { QTest::keyClick(w.form4->driveList(), Qt::Key_Escape); });
        w.form3->changeClick();
        QCOMPARE(w.form3->pathText(), QString::fromStdString(target));

        // Escape during the copy opens the exit confirmation, which holds the copy while it is open and
        // keeps the gauge in sight where it was; Cancel lets it go on.
        bool pausedSeen = false;
        QString gaugeOverTheQuestion, gaugeBelow;
        QTimer escapeDuringCopy;
        connect(&escapeDuringCopy, &QTimer::timeout, [&] {
            if (w.form3->label("FileNameLabel")->isHidden() || pausedSeen || w.form5->isVisible()) return;
            pausedSeen = true;
            whenShown(w.form5, [&] {
                // The position and maximum of a gauge and where it lies in its window.
                auto gaugeText = [](const installkit::Gauge* g) {
                    const QPoint at = g->mapTo(g->window(), QPoint());
                    return QString("%1 of %2 at %3,%4")
                        .arg(g->position())
                        .arg(g->maximum())
                        .arg(at.x())
                        .arg(at.y());
                };
                const installkit::Gauge* kept = w.form5->gauge("Gauge1");
                gaugeOverTheQuestion = kept && kept->isVisible() ? gaugeText(kept) : "hidden";
                gaugeBelow = gaugeText(w.form3->gauge());
                const size_t before = countFiles(target);
                QTest::qWait(150);
                QCOMPARE(countFiles(target), before);
                QTest::keyClick(w.form5, Qt::Key_Escape);
            });
            QTest::keyClick(w.form3, Qt::Key_Escape);
            QTest::keyClick(w.form3, Qt::Key_Return); // nothing while the installation runs
        });
        escapeDuringCopy.start(0);
        QTest::keyClick(w.form3, Qt::Key_Return);
        escapeDuringCopy.stop();
        QVERIFY(pausedSeen);
        QCOMPARE(gaugeOverTheQuestion, gaugeBelow);
        QVERIFY(!w.form3->hotSpot("OkExit")->isHidden());
        QVERIFY(w.form3->hotSpot("Next")->isHidden());
        QVERIFY(w.form3->label("path")->isHidden());
        // The end screen of this system, without the Windows instructions.
        QCOMPARE(QString(w.form3->currentPicture()), QString("ImageTozLinux"));
        QVERIFY(w.form3->pictureLoaded("ImageTozLinux"));
        QCOMPARE(w.form3->gauge()->percent(), 100);

        // The installed tree: every non-empty file of CAB, the programs under their names.
        const fs::path cab = disc_.toStdString() + "/CAB";
        const bool uninstaller = fs::exists(cab / "uninstall.dat");
        QCOMPARE(countFiles(target),
                 countFiles(cab) + (uninstaller ? 1 : 0)); // INSTALL.CFG with the uninstaller
        QVERIFY(fs::is_regular_file(target + "/Tavorin.EXE"));
        QVERIFY((fs::status(target + "/Tavorin.EXE").permissions() & fs::perms::owner_exec) !=
                fs::perms::none);
        QCOMPARE(fs::exists(target + "/Uninstall.EXE"), uninstaller);
        const std::string launcher = "کتابخانه ورتاسين.desktop";
        for (const fs::path& dir : {h.home() / "Desktop", h.home() / ".local/share/applications/Barzand"}) {
            const std::string entry = readBytes(dir / launcher);
            QVERIFY2(entry.find("Exec=\"" + target + "/Tavorin.EXE\"\n") != std::string::npos, entry.c_str());
            QVERIFY(entry.find("Path=" + target + "\n") != std::string::npos);
        }
        const std::string key = std::string(setup::kUninstallKey) + "Tavorin";
        QCOMPARE(h.platform().registry->read(installkit::Root::LocalMachine, key, "MainProgram").value_or(""),
                 target + "/Tavorin.exe");
        QCOMPARE(
            h.platform().registry->read(installkit::Root::LocalMachine, key, "UninstallString").value_or(""),
            target + "/Uninstall.exe");
        // The fonts of the disc are where fontconfig looks.
        QVERIFY(fs::exists(h.home() / ".local/share/fonts/Vazirmatn-Regular.ttf"));

        QCOMPARE(exits, 0);
        QTest::keyClick(w.form3, Qt::Key_Return);
        QCOMPARE(exits, 1);
    }

    void theChooserShowsTheFiguresOfTheFileSystemThatHoldsTheFolder() {
        ScratchHome h;
        TmpfsMount small(h.home() / "small", 5 * 1024 * 1024);
        if (!small.failure().empty()) QSKIP(small.failure().c_str());
        fs::create_directories(small.path() / "Apps");
        const QString home = QString::fromStdString(h.env().home);
        const QString mount = QString::fromStdString(small.path().string());
        setup::Wizard w(h.platform(), disc_, disc_.toStdString());
        w.exitProgram = [] {};
        QVERIFY(w.create());
        w.form1->show();
        QTest::keyClick(w.form1, Qt::Key_Return);
        bool seen = false;
        whenShown(w.form4, [&] {
            seen = true;
            setup::TForm4& f = *w.form4;
            const auto closed = qScopeGuard([&] { f.reject(); }); // also when a check fails
            QVERIFY(f.driveList()->findText(mount) >= 0);
            const QString homeTotal = f.label("disk_kol")->text();
            QVERIFY(homeTotal != "5,120");
            // Into the mount and below it, as a double click in the folder list opens a folder.
            for (const QString& dir : {mount, mount + "/Apps"}) {
                f.folderList()->setDirectory(dir);
                QCOMPARE(f.label("disk_kol")->text(), QString("5,120"));
                QVERIFY(f.label("disk_free")->text().startsWith("5,"));
                QCOMPARE(f.driveList()->currentText(), mount);
            }
            // And back out of it.
            f.folderList()->setDirectory(home);
            QCOMPARE(f.label("disk_kol")->text(), homeTotal);
            QVERIFY(f.driveList()->currentText() != mount);
            // The mount chosen from the volume list.
            f.driveList()->setCurrentIndex(f.driveList()->findText(mount));
            emit f.driveList()->activated(f.driveList()->currentIndex());
            QCOMPARE(f.folderList()->directory(), mount);
            QCOMPARE(f.label("disk_kol")->text(), QString("5,120"));
            f.okClick();
        });
        w.form3->changeClick();
        QVERIFY(seen);
        QCOMPARE(w.form3->pathText(), mount + "/Tavorin");
    }

    void tooLittleSpaceSaysSoInPersianAndEnds() {
        ScratchHome h;
        auto p = h.platform();
        p.volumes = std::make_unique<FixedVolumes>(1000);
        setup::Wizard w(std::move(p), disc_, disc_.toStdString());
        int exits = 0;
        w.exitProgram = [&] { ++exits; };
        QVERIFY(w.create());
        w.form3->show();
        QStringList shown;
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            shown << box->text() << box->windowTitle()
                  << (box->layoutDirection() == Qt::RightToLeft ? "right to left" : "left to right");
            for (QAbstractButton* b : box->buttons())
                shown << b->text();
            QTest::mouseClick(box->buttons().value(0, nullptr), Qt::LeftButton);
            if (box->isVisible()) box->reject(); // the box would wait for ever
        });
        answer.start(20);
        w.form3->NextClick();
        QCOMPARE(shown,
                 (QStringList{QString::fromUtf8(setup::kNoSpaceMessage), QString::fromUtf8("برنامه نصب "),
                              "right to left", QString::fromUtf8("تائيد")}));
        QCOMPARE(exits, 1);
        QVERIFY(!fs::exists(h.home() / "Tavorin"));
    }

    void escapeThenCancelLeavesTheWindowAsItWas() {
        ScratchHome h;
        setup::Wizard w(h.platform(), disc_, disc_.toStdString());
        int exits = 0;
        w.exitProgram = [&] { ++exits; };
        QVERIFY(w.create());
        w.form1->show();
        w.form1->move(w.form1->pos() - QPoint(40, 30)); // as the user drags it
        const QPoint where = w.form1->pos();

        // Escape, then Cancel with the mouse; the confirmation lies over the window that asks.
        bool asked = false;
        whenShown(w.form5, [&] {
            asked = true;
            QCOMPARE(w.form5->pos(), where);
            QVERIFY(w.form5->pictureLoaded("Image1"));
            QVERIFY(w.form5->gauge("Gauge1")->isHidden()); // nothing is being copied
            QTest::mouseClick(w.form5->hotSpot("Label1"), Qt::LeftButton);
        });
        QTest::keyClick(w.form1, Qt::Key_Escape);
        QVERIFY(asked);
        QVERIFY(!w.form5->isVisible());
        QVERIFY(w.form1->isVisible());
        QCOMPARE(w.form1->pos(), where);
        QCOMPARE(exits, 0);

        // A close request from the system (Alt+F4), then Escape in the confirmation.
        whenShown(w.form5, [&] { QTest::keyClick(w.form5, Qt::Key_Escape); });
        w.form1->close();
        QVERIFY(w.form1->isVisible());
        QCOMPARE(exits, 0);

        // On the path window, and this time confirmed with Enter.
        QTest::keyClick(w.form1, Qt::Key_Return);
        whenShown(w.form5, [&] { QTest::keyClick(w.form5, Qt::Key_Return); });
        QTest::keyClick(w.form3, Qt::Key_Escape);
        QCOMPARE(exits, 1);
        QVERIFY(!fs::exists(h.home() / "Tavorin"));
        QVERIFY(!w.form3->hotSpot("Next")->isHidden());

        // Previous step goes back to the welcome window.
        QTest::mouseClick(w.form3->hotSpot("cancel"), Qt::LeftButton);
        QVERIFY(w.form1->isVisible());
        QVERIFY(!w.form3->isVisible());
    }

    void secondRunStartsTheInstalledReader() {
        ScratchHome h;
        const fs::path lib = h.home() / "My Lib";
        fs::create_directories(lib);
        const fs::path reader = h.write("home/My Lib/Tavorin.EXE", "#!/bin/sh\npwd > started\n");
        fs::permissions(reader, fs::perms::owner_all);
        auto p = h.platform();
        p.registry->write(installkit::Root::LocalMachine, std::string(setup::kUninstallKey) + "Tavorin",
                          "MainProgram", (lib / "Tavorin.exe").string());
        setup::Wizard w(std::move(p), disc_, disc_.toStdString());
        QVERIFY(!w.create());
        QVERIFY(!w.form3);
        for (int i = 0; i < 100 && !fs::exists(lib / "started"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        QCOMPARE(readBytes(lib / "started"), lib.string() + "\n");
    }
};

} // namespace tavorin::test

QTEST_MAIN(tavorin::test::WizardTest)
#include "wizard_test.moc"
