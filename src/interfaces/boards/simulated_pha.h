#pragma once
// The PHA boards simulated: each open gives a handle and every output is
// kept, so that tests read back what was set; any call can be scripted to
// answer with another result.

#include <QHash>
#include <QStringList>

#include "interfaces/boards/pha_library.h"

class SimulatedPha : public PhaLibrary {
  public:
    int32_t PHA_Open(const QString& deviceName, int16_t boards, int16_t channels) override;
    int32_t PHA_Output(int32_t handle, int16_t scaler, float factor1, float value1, float factor2,
                       float value2) override;
    int32_t PHA_Close(int32_t handle) override;

    // --- for tests ---
    void scriptResult(const QString& call, int32_t result, int times = 1);
    const QStringList& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    int openHandles() const { return static_cast<int>(open_.size()); }

  private:
    struct Script {
        int32_t result;
        int times;
    };
    bool scripted(const QString& call, int32_t& result);

    QHash<int32_t, QString> open_;
    int32_t nextHandle_ = 1;
    QHash<QString, Script> scripts_;
    QStringList calls_;
};
