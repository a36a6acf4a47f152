#pragma once
// The EDAX stage library simulated: X, Y and Z axes in counts that travel at
// their speed (TimeModel), a location record kind 2 moving X and Y and kind 3
// moving Z, axis states that read 1 while an axis moves, a stop that halts
// them where they stand, and a stage definition with a model number. Every
// call is logged and can be scripted (ScriptedLibrary): a result, or the
// record a read gives (queueOut with the call's record type).

#include "interfaces/edax_stage/stgctl_library.h"
#include "interfaces/libraries/scripted_library.h"

class SimulatedStgctl : public StgctlLibrary, public ScriptedLibrary {
  public:
    explicit SimulatedStgctl(TimeModel::Source now);

    int32_t OpenStage() override;
    int32_t GetStgDef(StageDefinition& definition) override;
    int32_t MoveStageLoca(int32_t unit, const StageLocation& location) override;
    int32_t ReadStageLoca(int32_t unit, StageLocation& location) override;
    int32_t ReadStageError(int32_t unit, StageErrorRecord& error) override;
    int32_t StopStage(int32_t unit) override;
    int32_t ResetStage(int32_t unit) override;
    int32_t CloseStage() override;

    // --- for tests ---
    static constexpr double kSpeed = 20000.0;  // counts a second
    static constexpr int32_t kDefaultModel = 9207;
    void setModel(int32_t model) { model_ = model; }
    double axis(int index) const { return time().axisPosition({0, index}); }
    bool isOpen() const { return open_; }

  private:
    int32_t model_ = kDefaultModel;
    bool open_ = false;
};
