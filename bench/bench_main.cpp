/*
 * Runs every registered benchmark inside one QApplication, created before any benchmark builds
 * widgets, on the offscreen platform unless QT_QPA_PLATFORM already names one.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "shell/dialogs.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    DialogService::instance().resetScripted();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
