// PROCESS.DAT, the flags shared with the sibling program: read, then one flag
// set (the file is read, changed and replaced) and read again.

#include "realtime/process_flags.h"

#include <QFile>

#include "config/settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshProgram();
    FuzzWriteFile(Settings.ProcessFlagsFile, data, size);
    (void)RealtimeProcessFlagsGet(1, 1);
    FuzzAtMostOneMessage("RealtimeProcessFlagsGet");
    FuzzWriteFile(Settings.ProcessFlagsFile, data, size);
    RealtimeProcessFlagsSet(2, 1);
    FuzzAtMostOneMessage("RealtimeProcessFlagsSet");
    (void)RealtimeProcessFlagsGet(2, 1);
    FuzzAtMostOneMessage("RealtimeProcessFlagsGet");
    QFile::remove(Settings.ProcessFlagsFile);
    return 0;
}
