#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "shell/dialogs.h"

int main(int argc, char** argv) {
    // test discovery runs the binaries outside ctest's environment
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    DialogService::instance().resetScripted();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
