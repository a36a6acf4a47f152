#include "app/startup_wiring.h"

#include <QApplication>

int RunProgram(const CommandLine&) { return 0; }
