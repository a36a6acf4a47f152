// The peak position calibration files (TARNIVEX-K.CAL, -L.CAL, -M.CAL): the
// first byte picks the line family, the rest is the file, loaded into the
// peak offsets as at start.

#include "config/settings.h"
#include "fuzz_support.h"
#include "motion/crystal_calibration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshProgram();
    const FuzzChoice input = FuzzSplitChoice(data, size);
    const int16_t family = static_cast<int16_t>(input.choice % 3);
    Settings.UseMultiplePeakCalibrationOffset = true;
    FuzzWriteFile(Settings.CrystalCalibrationFiles[family],
                  reinterpret_cast<const uint8_t*>(input.rest.constData()),
                  static_cast<size_t>(input.rest.size()));
    InitCoefficients(family);
    FuzzAtMostOneMessage("InitCoefficients");
    return 0;
}
