#pragma once
// SIGTERM, SIGINT and SIGHUP (a shutdown, Ctrl-C, a closed ssh session) end
// the program the way closing the main window does, not in the middle of a
// write. The handler itself only notes the signal on a pipe; the event loop
// picks it up and runs `onSignal` like any other event.

#include <functional>

// Installs the handlers; `onSignal` runs in the event loop with the signal's
// number. Call once, after the application object exists.
void InstallTerminationSignals(std::function<void(int signal)> onSignal);
