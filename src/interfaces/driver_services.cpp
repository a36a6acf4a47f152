#include "interfaces/driver_services.h"

#include <cmath>

#include "config/tables.h"
#include "interfaces/boards/counter_timer.h"
#include "motion/position_files.h"
#include "realtime/realtime_state.h"
#include "shell/failure.h"
#include "shell/number_format.h"
#include "shell/shell_state.h"

void DriverSaveCurrentPositions() {
    Shell.ErrorFlag = false;
    RecalbSaveCrystalMotorPositions();
}

void DriverSetMotorUnitFactor(const QString& procedure, int16_t motor, float factor) {
    Shell.ErrorFlag = false;
    if (motor < 1 || motor > MotorsInUse())
        return ReportFailure(procedure, "Invalid motor number, " + NumberText(int(motor)));
    if (factor == 0.0f || !std::isfinite(factor))
        return ReportFailure(procedure, "Invalid position units factor " + NumberText(factor) +
                                            " for motor " + NumberText(int(motor)));
    Tables.MotorUnitFactors[motor] = factor;
}

InterfaceOpening::~InterfaceOpening() {
    if (succeeded_ || !boardOpened_) return;
    const bool failed = Shell.ErrorFlag;
    const QString text = Shell.MessageText;
    CloseInterfaceCounterTimer();
    Shell.ErrorFlag = failed;
    Shell.MessageText = text;
}

bool InterfaceOpening::openCounterTimer() {
    OpenInterfaceCounterTimer();
    // a board that failed half-way open is closed again as well
    boardOpened_ = true;
    return !Shell.ErrorFlag;
}
