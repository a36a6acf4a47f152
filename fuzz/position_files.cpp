// TARNIVEX.COR (current positions) and TARNIVEX.ELM (element setup): the
// first byte picks the file, the rest is its contents. Each is read as at
// start and then written back, as the program does after a change.

#include "realtime/current_positions_file.h"
#include "realtime/element_setup_file.h"

#include <QFile>

#include "fuzz_support.h"
#include "shell/shell_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshProgram();
    const FuzzChoice input = FuzzSplitChoice(data, size);
    const bool elementSetup = input.choice & 1;
    const QString path = elementSetup ? ElementSetupFilePath() : CurrentPositionsFilePath();
    FuzzWriteFile(path, reinterpret_cast<const uint8_t*>(input.rest.constData()),
                  static_cast<size_t>(input.rest.size()));
    if (elementSetup) {
        RecalbGetDataFromFile();
        FuzzAtMostOneMessage("RecalbGetDataFromFile");
        Shell.ErrorFlag = false;
        RecalbUpdateCrystalPositionsOnly();
        FuzzAtMostOneMessage("RecalbUpdateCrystalPositionsOnly");
    } else {
        RecalbLoadCrystalMotorPositions();
        FuzzAtMostOneMessage("RecalbLoadCrystalMotorPositions");
        Shell.ErrorFlag = false;
        RecalbGetSetCrystalMotorPositions(1);
        FuzzAtMostOneMessage("RecalbGetSetCrystalMotorPositions");
    }
    QFile::remove(path);
    QFile::remove(path + ".unreadable");
    return 0;
}
