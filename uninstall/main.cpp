// uninstall: removes the installed library to the trash, its shortcuts and its key, and leaves a
// clean-up script that removes this program and the emptied folder after it has ended.
#include "uninstall/form1.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8("حذف برنامه"));
    auto platform = tavorin::installkit::systemPlatform();
    tavorin::uninstall::TForm1 window(platform, QCoreApplication::applicationDirPath());
    window.show();
    return app.exec();
}
