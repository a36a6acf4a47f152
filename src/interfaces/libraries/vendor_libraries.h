#pragma once
// Choosing the library behind each closed vendor library's calls.
//
// [Libraries] of TARNIVEX.INI has one key per library (CounterTimer, PHA,
// MotionController, SX50, Elionix, EdaxStage); each is "simulated" or the path
// of a shared library that exports the calls by name through the C interface
// of docs/vendor-libraries.md (a path without a folder is the program
// folder's file). InitLibraries runs at start, before the interface opens: for
// every library the configured interface needs, it puts the simulation or the
// loaded library in place, every call looked up at once. A needed library
// that nobody configured ends the start-up with a message naming its key: the
// program never drives a simulation while the user believes the instrument
// moves. A library the interface does not need is left alone (not loaded).

#include <QString>
#include <QStringList>

// The keys the configured interface needs (a program folder made for an
// interface writes "simulated" for each of them).
QStringList VendorLibrariesNeeded();

// The start-up step: puts in place every library the configured interface
// needs; on a failure a message titled "InitLibraries", ErrorFlag set.
void InitLibraries();

// Every library simulated, on the program's clock service: for tests and
// benchmarks, which open interfaces without the start-up.
void UseSimulatedLibraries();

// A call of a library nobody put in place: a run-time failure of the
// procedure that made it, naming the key of [Libraries] that is missing.
[[noreturn]] void NoLibraryInPlace(const char* key);

// The program's clock service in seconds: the time of the simulated
// libraries inside the program.
double ProgramClockSeconds();
