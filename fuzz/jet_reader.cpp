// A database file from the sibling program's Windows machines: a genuine Jet
// (.MDB) file read through libmdb, or a file of any other kind that only
// looks like one. The first byte picks the reader: 0 every table straight
// from memory, 1 the setup list of the sample editor (the "File" record's
// type and version, then table "SamSetup"), 2 the one-time conversion of a
// Jet POSITION.MDB and then the position window's preparation of the file.
// Every input ends in data or in a message, never in a crash.

#include <QFile>

#include "config/settings.h"
#include "fuzz_support.h"
#include "positions/jet_convert.h"
#include "positions/jet_reader.h"
#include "positions/position_data.h"
#include "positions/position_schema.h"
#include "shell/shell_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshProgram();
    // a damaged page that keeps libmdb busy is given up after 2 s, past the
    // second an input may take: such a file is a finding, not a quiet refusal
    JetReadTimeLimit = 2.0;
    const FuzzChoice input = FuzzSplitChoice(data, size);
    const auto* bytes = reinterpret_cast<const uint8_t*>(input.rest.constData());
    const auto length = static_cast<size_t>(input.rest.size());
    switch (input.choice % 3) {
        case 0:
            try {
                (void)JetReadBuffer(bytes, length);
            } catch (const JetReadError&) {
            }
            break;
        case 1: {
            const QString path = FuzzProgramFolder() + "SETUP.MDB";
            FuzzWriteFile(path, bytes, length);
            (void)PositionReadSetupNumbers(path);
            FuzzAtMostOneMessage("PositionReadSetupNumbers");
            QFile::remove(path);
            break;
        }
        default: {
            const QString path = FuzzProgramFolder() + "POSITION.MDB";
            FuzzWriteFile(path, bytes, length);
            Settings.PositionDatabaseFile = path;
            JetConvertPositionFile(path);
            FuzzAtMostOneMessage("JetConvertPositionFile");
            Shell.ErrorFlag = false;
            PositionUpdateMDBFile();
            FuzzAtMostOneMessage("PositionUpdateMDBFile");
            Shell.ErrorFlag = false;
            (void)PositionReadSetupNumbers(path);
            FuzzAtMostOneMessage("PositionReadSetupNumbers");
            QFile::remove(path);
            QFile::remove(JetConversionScratchName(path));
            QFile::remove(FuzzProgramFolder() + "POSITION-jet-original.MDB");
            break;
        }
    }
    return 0;
}
