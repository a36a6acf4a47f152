#include "interfaces/driver_services.h"

#include <cmath>

#include "config/tables.h"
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
