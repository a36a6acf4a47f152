#pragma once
// The PHA boards simulated: each open gives a handle and every output is
// logged, so that tests read back what was set; any call can be scripted to
// answer with another result (ScriptedLibrary). The same simulation serves in
// the program and as a shared library (simulated_pha_exports.cpp).

#include <QHash>

#include "interfaces/boards/pha_library.h"
#include "interfaces/libraries/scripted_library.h"

class SimulatedPha : public PhaLibrary, public ScriptedLibrary {
  public:
    explicit SimulatedPha(TimeModel::Source now) : ScriptedLibrary(now) {}

    int32_t PHA_Open(const QString& deviceName, int16_t boards, int16_t channels) override;
    int32_t PHA_Output(int32_t handle, int16_t scaler, float factor1, float value1, float factor2,
                       float value2) override;
    int32_t PHA_Close(int32_t handle) override;

    // --- for tests ---
    int openHandles() const { return static_cast<int>(open_.size()); }

  private:
    QHash<int32_t, QString> open_;
    int32_t nextHandle_ = 1;
};
