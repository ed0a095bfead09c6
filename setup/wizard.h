#pragma once
// The setup program: its four windows, created in order (welcome, path window, folder chooser, exit
// confirmation), and what they share.

#include "installkit/platform.h"

#include <QString>

#include <functional>
#include <string>

namespace tavorin::setup {

class TForm1;
class TForm3;
class TForm4;
class TForm5;

struct Wizard {
    Wizard(installkit::Platform platform, QString pictureDir, std::string startDirectory);
    ~Wizard();

    // Creates the windows; false when the welcome window's creation found the library installed and
    // started it: setup then ends.
    bool create();
    // Shows the exit confirmation modally over opener; it ends setup when the user confirms.
    void confirmExit();

    installkit::Platform platform;
    QString pictureDir;
    std::string startDirectory;
    // Ends the program at once, from whatever state (tests record it instead).
    std::function<void()> exitProgram;

    TForm1* form1 = nullptr;
    TForm3* form3 = nullptr;
    TForm4* form4 = nullptr;
    TForm5* form5 = nullptr;
};

// The start directory: the working directory when it holds the disc's CAB folder, else the program's
// own folder (a file manager starts programs in the user's home).
std::string startDirectoryFor(const std::string& workingDir, const std::string& programDir,
                              installkit::Files& files);

} // namespace tavorin::setup
