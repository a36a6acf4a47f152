/*
 * Keeps one driver table per interface type and picks the table an instrument call goes to.
 * InstallInterfaceDriver checks a table against the operation matrix before storing it.
 * ConfiguredDriver, DriverForMotor and DriverForStage look up the table of Settings.InterfaceType
 * at each call, and send stage work to a separate stage controller's table when the interface has
 * one.
 */
#include "realtime/interface_registry.h"

#include <array>

#include "config/settings.h"
#include "realtime/interface_types.h"
#include "realtime/operation_matrix.h"
#include "shell/failure.h"

namespace {

// A function-local static, built on first use, so installing tables from start-up code in other
// files does not depend on the order of static initialisation.
std::array<InterfaceDriver, NumberOfInterfaceTypes>& DriverTables() {
    static std::array<InterfaceDriver, NumberOfInterfaceTypes> tables;
    return tables;
}

// Every entry is empty: an out-of-range type gets this, so callers always have a table whose
// entries they can test.
const InterfaceDriver kNoDriver;

const InterfaceDriver* StageTableOf(const InterfaceDriver& driver) {
    if (!driver.StageDriver) return nullptr;
    // An empty StagePresent counts as fitted.
    if (driver.StagePresent && !driver.StagePresent()) return nullptr;
    return driver.StageDriver.get();
}

}  // namespace

// The configured driver's quiet beam-off, run by the failure convention
// before a failure of an instrument operation is shown.
void ConfiguredBeamOff() {
    const InterfaceDriver& driver = ConfiguredDriver();
    if (driver.BeamOff) driver.BeamOff();
}

bool InstallInterfaceDriver(int type, InterfaceDriver driver) {
    // Set on every call, even when the type or the table is refused.
    SetBeamOffHook(ConfiguredBeamOff);
    if (type < 0 || type >= NumberOfInterfaceTypes) return false;
    const QStringList lacking = OperationsTheTypeLacks(type, driver);
    if (!lacking.isEmpty()) {
        ReportFailure("InstallInterfaceDriver",
                      "The driver of interface type " + QString::number(type) + " (" +
                          InterfaceTypeLabel(type) + ") fills " + lacking.join(", ") +
                          ", which that interface type has no driver call for. The driver "
                          "was not installed.");
        return false;
    }
    DriverTables()[type] = std::move(driver);
    return true;
}

void ResetInterfaceDrivers() {
    for (InterfaceDriver& table : DriverTables()) table = InterfaceDriver{};
}

const InterfaceDriver& InterfaceDriverOf(int type) {
    if (type < 0 || type >= NumberOfInterfaceTypes) return kNoDriver;
    return DriverTables()[type];
}

const InterfaceDriver& ConfiguredDriver() { return InterfaceDriverOf(Settings.InterfaceType); }

const InterfaceDriver* DriverForMotor(int16_t motor) {
    const InterfaceDriver& driver = ConfiguredDriver();
    // Motors up to NumberOfTunableSpecs stay with the interface: with 4 tunable spectrometers,
    // motor 5 goes to the stage controller, or to no table when the controller is not fitted.
    if (!driver.StageDriver || motor <= Settings.NumberOfTunableSpecs) return &driver;
    return StageTableOf(driver);
}

const InterfaceDriver* DriverForStage() {
    const InterfaceDriver& driver = ConfiguredDriver();
    if (!driver.StageDriver) return &driver;
    return StageTableOf(driver);
}

const InterfaceDriver* SeparateStageDriver() { return StageTableOf(ConfiguredDriver()); }

bool CountsOnSimulatedCounter() {
    // Both must hold; in the type table only type 1 carries the flag.
    return InterfaceTypeInfoOf(Settings.InterfaceType).countsOnSimulatedCounterWithoutBoard &&
           Settings.CounterTimerType != 0;
}

