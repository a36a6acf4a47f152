#pragma once
// What every harness shares: a private copy of the demo program folder with
// its configuration and reference tables loaded once, the dialogs service in
// scripted mode (messages are recorded, never shown), and the way back to that
// loaded state before each input, so that one input never changes the next.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Loads the demo program folder on first use (the harness stops when the demo
// folder does not load) and puts the program state back as it was loaded:
// settings, tables, shell flags, log, instrument state and the dialogs record.
void FuzzFreshProgram();
// (set VELLOGRAPH_FUZZ_SHOW to print the messages each input brought)

// What every reader promises for a damaged file: one operation ends in at most
// one message. Checks the messages shown since the last check (or since
// FuzzFreshProgram) and stops the run naming `operation` when there are more:
// a crash the fuzzer reports, a failed corpus replay in the test suite.
void FuzzAtMostOneMessage(const char* operation);

// The program folder of the harness (ends with "/").
const QString& FuzzProgramFolder();

// Writes the input as the file `path`, replacing it.
void FuzzWriteFile(const QString& path, const uint8_t* data, size_t size);

// The input split in two: the first byte chooses (0..255), the rest is the file.
struct FuzzChoice {
    uint8_t choice = 0;
    QByteArray rest;
};
FuzzChoice FuzzSplitChoice(const uint8_t* data, size_t size);

// A promise of the reader under test that must hold for every input: a broken
// one stops the run (a crash the fuzzer reports, a failed corpus replay).
inline void Require(bool promise) {
    if (!promise) std::abort();
}
