#pragma once
// The start-up step that prepares the run-time state in one pass: the log's
// start-up state, the x-ray symbols, the check of the shared installation's
// files, every reference table in its fixed order (creating CHARGES.DAT and
// DETECTORS.DAT when they are missing), the crystal calibration offsets and
// the check of the Faraday cup's stage position. Any failure leaves ErrorFlag
// set, and the start-up then ends the program; nothing runs with partly
// loaded tables.

#include <cstdint>
#include <functional>

// The steps of InitData that belong to subsystems built on the configuration
// (they depend on it, so it reaches them through these links, which the
// program fills in at start). A link left empty does nothing.
struct InitDataLinks {
    // the peak offsets of one line family (0 K, 1 L, 2 M) from its calibration file
    std::function<void(int16_t family)> InitCoefficients;
    // the stage map shows its first picture (run only when there are pictures)
    std::function<void()> SelectFirstStageMap;
    // the current slit size, slit position and detector mode of every scaler become 1
    std::function<void()> ResetCurrentDetectorSettings;
};

void InitData(const InitDataLinks& links);

// The Faraday cup's stage position (X, Y, Z, W) must lie within the travel
// limits of the stage motors; a position outside them is reported titled
// "InitData" and sets ErrorFlag.
void InitDataCheckFaradayStagePosition();
