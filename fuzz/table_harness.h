#pragma once
// A reference table read the way the start-up reads it: the reader wrapped in
// its own procedure, so a damaged file ends in one message. The first byte
// switches debug mode (every row echoed to the log) on or off.

#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "shell/failure.h"
#include "shell/free_format_reader.h"
#include "shell/log.h"
#include "shell/shell_state.h"

inline void FuzzReadTable(const char* procedure, void (*reader)(FreeFormatReader&),
                          const char* file, const uint8_t* data, size_t size) {
    const FuzzChoice input = FuzzSplitChoice(data, size);
    Shell.DebugMode = input.choice & 1;
    RunProcedure(procedure, [&] {
        FreeFormatReader rows(input.rest, FuzzProgramFolder() + file);
        reader(rows);
    });
    FuzzAtMostOneMessage(procedure);
    Log.PendingLogText.clear();
}
