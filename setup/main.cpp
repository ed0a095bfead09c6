// setup: installs the library from the disc's CAB folder, or starts the installed reader.
#include "installkit/qt/picture_window.h"
#include "setup/form1.h"
#include "setup/wizard.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
    // Must exist before the program's folder is asked for and before any window is made.
    QApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8("برنامه نصب "));
    auto platform = tavorin::installkit::systemPlatform();
    const QString programDir = QCoreApplication::applicationDirPath();
    // Worked out before the platform is moved into the wizard, since it still needs the platform's
    // files.
    const std::string start =
        tavorin::setup::startDirectoryFor(tavorin::installkit::toNative(QDir::currentPath()),
                                          tavorin::installkit::toNative(programDir), *platform.files);
    tavorin::setup::Wizard wizard(std::move(platform), programDir, start);
    // When create returns false, the program ends with code 0 without entering the event loop.
    if (!wizard.create()) return 0;
    wizard.form1->show();
    return app.exec();
}
