#pragma once
// The SX50/SX51 driver library simulated: the interface board's handle rule
// (the Null board gives handle 0, the others a handle above 0), spectrometers
// and stage axes that travel to their loaded targets over time, counters that
// count to their preset time, crystal changes that take a few seconds, the
// SEM and WDS command channels with their reply lines (the crystal in place
// answers "PRIN 1 XNAM$[s]"), and the library's last error number. Every call
// is logged and can be scripted (ScriptedLibrary); readings a test queues
// with queueOut make the library disagree with itself, and holdStatus makes a
// status stick. The same simulation serves in the program ("simulated" in
// [Libraries]) and as a shared library with the C interface
// (simulated_sx50_exports.cpp).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>
#include <optional>

#include "interfaces/libraries/scripted_library.h"
#include "interfaces/sx50/sx50_library.h"

struct SimulatedSX50Setup {
    int spectrometers = 5;
    int stageAxes = 3;
    // where each starts (index 0 unused); missing ones start at 0
    QList<double> spectrometerPositions{0, 160, 160, 160, 160, 160};
    QList<double> stagePositions{0, 50, 50, 5};
    // the crystal in place on each spectrometer, four characters (index 0 unused)
    QList<QByteArray> crystals{"", "TAP", "LIF", "PET", "LDE2", "LIFH"};
    double spectrometerSpeed = 50.0;  // position units a second
    double stageSpeed = 10.0;
    double crystalSeconds = 2.0;
    double countRate = 1000.0;  // counts a second
};

class SimulatedSX50 : public SX50Library, public ScriptedLibrary {
  public:
    SimulatedSX50(TimeModel::Source now, SimulatedSX50Setup setup = {});

    int32_t SX_Initialize(const SX50ConfigurationRecord& record, const QByteArray& semDevice,
                          const QByteArray& wdsDevice) override;
    int32_t SX_Close(int32_t handle) override;
    int32_t SX_GetError() override;
    int32_t SX_WriteSEM(int32_t handle, int32_t flags, const QByteArray& text) override;
    int32_t SX_WriteWDS(int32_t handle, int32_t flags, const QByteArray& text) override;
    int32_t SX_ReadSEM(int32_t handle, int32_t size, char* buffer) override;
    int32_t SX_ReadWDS(int32_t handle, int32_t size, char* buffer) override;
    int32_t SX_Lock(int32_t milliseconds) override;
    int32_t SX_Unlock() override;
    int32_t SX_SetFaraday(int32_t handle, int32_t mode) override;
    int32_t SX_LoadCounter(int32_t handle, int32_t spectrometer, float countTime,
                           int32_t maxCounts) override;
    int32_t SX_StartTimer(int32_t handle, int32_t spectrometer) override;
    int32_t SX_StopTimer(int32_t handle, int32_t spectrometer) override;
    int32_t SX_ReadTimer(int32_t handle, int32_t spectrometer, float& elapsed) override;
    int32_t SX_ReadCounter(int32_t handle, int32_t spectrometer, int32_t& counts) override;
    int32_t SX_ReadSpectroStatus(int32_t handle, int32_t spectrometer, int32_t selector,
                                 int32_t& status) override;
    int32_t SX_ReadStageStatus(int32_t handle, int32_t axis, int32_t selector,
                               int32_t& status) override;
    int32_t SX_ReadSpectroPos(int32_t handle, int32_t spectrometer, double& position) override;
    int32_t SX_ReadStagePos(int32_t handle, int32_t axis, double& position) override;
    int32_t SX_LoadSpectroAbs(int32_t spectrometer, double position) override;
    int32_t SX_LoadStageAbs(int32_t axis, double position) override;
    int32_t SX_StartSpectro(int32_t handle, int32_t spectrometer) override;
    int32_t SX_StartStage(int32_t handle, int32_t axis) override;
    int32_t SX_StopSpectro(int32_t handle, int32_t spectrometer) override;
    int32_t SX_StopStage(int32_t handle, int32_t axis) override;
    int32_t SX_SetXtal(int32_t handle, int32_t spectrometer, const QByteArray& crystal) override;
    int32_t SX_SetPHA(int32_t handle, int32_t spectrometer, const QByteArray& crystal, int32_t code,
                      int32_t value) override;

    // --- for tests ---
    // Every status read of `selector` on spectrometer `s` (or, with
    // `stage`, of stage axis `s`) answers `status` until released (nullopt).
    void holdStatus(bool stage, int32_t s, int32_t selector, std::optional<int32_t> status);
    // The texts written to each channel, without their carriage return.
    const QStringList& semCommands() const { return semCommands_; }
    const QStringList& wdsCommands() const { return wdsCommands_; }
    bool faradayInserted() const { return faraday_; }
    bool isOpen() const { return open_; }
    int32_t handle() const { return handle_; }
    QByteArray crystalOf(int32_t spectrometer);
    const SX50ConfigurationRecord& lastRecord() const { return record_; }
    // Where an axis stands now (stage: axis 1..3).
    double positionOf(bool stage, int32_t s) const;

  private:
    // enter() for every call but SX_GetError: the call's own error, if any,
    // replaces the last one
    template <class... Args>
    bool call(const char* name, double& result, const Args&... args) {
        setError(0);
        return enter(name, result, args...);
    }
    static constexpr int32_t kSpectrometers = 1;  // the time model's group of each kind
    static constexpr int32_t kStage = 2;
    bool handleOk(int32_t handle);
    bool spectrometerOk(int32_t s);
    bool axisOk(int32_t a);
    int32_t write(QList<QByteArray>& replies, QStringList& log, int32_t handle,
                  const QByteArray& text);
    int32_t read(QList<QByteArray>& replies, int32_t handle, int32_t size, char* buffer);
    std::optional<int32_t> held(bool stage, int32_t s, int32_t selector) const;

    SimulatedSX50Setup setup_;
    bool open_ = false;
    int32_t handle_ = 0;
    int32_t nextHandle_ = 1;
    SX50ConfigurationRecord record_;
    bool faraday_ = true;
    QList<QByteArray> semReplies_, wdsReplies_;
    QStringList semCommands_, wdsCommands_;
    QHash<int32_t, double> loadedSpectro_, loadedStage_;
    QHash<int32_t, double> presets_;  // the count time loaded per spectrometer
    QHash<int32_t, QByteArray> crystals_, pendingCrystals_;
    QHash<int32_t, double> crystalDoneAt_;
    QHash<QString, int32_t> held_;
};
