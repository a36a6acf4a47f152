#pragma once
#include "app/command_line.h"

// Sets up the program folder, the dialogs mode and the main window with the
// start-up steps of every subsystem, then runs the event loop.
int RunProgram(const CommandLine& commandLine);
