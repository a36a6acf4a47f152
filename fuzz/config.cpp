// TARNIVEX.INI: the private-profile reader, then the whole configuration read
// through it into the settings, every section and key with its checks.

#include <QByteArray>

#include "config/init_ini.h"
#include "config/profile_reader.h"
#include "config/settings.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshProgram();
    const ProfileFile profile = ProfileFile::parse(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    (void)profile.readInt("Hardware", "NumberOfTunableSpecs", 0);
    (void)profile.readString("General", "RealTimeInterval", "");
    FuzzWriteFile(Settings.IniFileName, data, size);
    InitINI();
    FuzzAtMostOneMessage("InitINI");
    return 0;
}
