#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

#include "shell/dialogs.h"

int main(int argc, char** argv) {
    // test discovery runs the binaries outside ctest's environment
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // what the program remembers between runs (window places, chart intervals)
    // stays with the tests, and with the programs they start
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    DialogService::instance().resetScripted();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
