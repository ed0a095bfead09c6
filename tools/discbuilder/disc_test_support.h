#pragma once
// The toolkit for the disc tests: an offscreen application and the Persian face, set up once.

#include "tools/discbuilder/painting.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace tavorin::disc::test {

inline std::filesystem::path sourceDir() {
    const char* s = std::getenv("TAVORIN_SOURCE_DIR");
    return s ? std::filesystem::path(s) : std::filesystem::current_path();
}
inline std::filesystem::path nodeModules() {
    return sourceDir() / "node_modules";
}

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "discbuilder_test";
        static char* argv[] = {name, nullptr};
        // left alive to the end: destroying it among the static destructors crashes
        static QGuiApplication* app = new QGuiApplication(argc, argv);
        (void)app;
        const auto ttf = nodeModules() / "vazirmatn/fonts/ttf";
        ASSERT_TRUE(loadFace(QString::fromStdString((ttf / "Vazirmatn-Regular.ttf").string()),
                             QString::fromStdString((ttf / "Vazirmatn-Bold.ttf").string())));
    }
};

} // namespace tavorin::disc::test
