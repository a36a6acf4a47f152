// The motor table (MOTORS.DAT): one column per motor, the spectrometers first,
// then the stage axes X, Y, Z, W.

#include <cmath>

#include "config/reference_tables.h"
#include "config/table_rows.h"
#include "config/tables.h"
#include "shell/failure.h"

namespace {

// A backlash value must be at least this size for any axis except the rotation axis, compared on
// its absolute value: -10 passes, 5 does not.
constexpr float kMinBacklashDivisor = 10.0f;
constexpr float kDefaultTolerance = 0.002f;
constexpr float kMinTolerance = 0.00001f;
constexpr float kMaxTolerance = 0.1f;

// The rotation axis is the motor numbered WMotor. Its backlash, tolerance and park position are
// exempt from the range checks below.
bool IsRotationAxis(int motor) { return motor == Settings.WMotor; }
// Motor numbers up to NumberOfTunableSpecs count as spectrometers, which changes the default park
// position.
bool IsSpectrometer(int motor) { return motor <= Settings.NumberOfTunableSpecs; }

// Rows are read in file order, and the first failing row stops the table. Later checks rely on
// rows already stored, as the high limits are compared with the low limits.
void ReadMotorRows(TableRows& rows) {
    ReferenceTables& t = Tables;
    const auto invalid = [&] { return rows.message("Invalid motor data in "); };
    const auto invalidDcx = [&] { return rows.message("Invalid DCX motion data in "); };
    const auto positive = [&](const auto& value, auto failure) {
        return value > 0 ? QString() : failure();
    };
    const auto positiveDcx = [&](int, double value) { return positive(value, invalidDcx); };

    if (!rows.read(t.MotorLabels, NoTest)) return;
    if (!rows.read(t.MotorLowLimits, NoTest)) return;
    // A high limit equal to its low limit also fails; for example, low 10 and high 10.
    if (!rows.read(t.MotorHighLimits, [&](int m, float high) {
            return t.MotorLowLimits[m] < high
                       ? QString()
                       : rows.message("Low is greater than or equal to high in ");
        }))
        return;
    const auto notZero = [&](int, float value) { return value != 0.0f ? QString() : invalid(); };
    if (!rows.read(t.MotorStepsPerUnit, notZero)) return;
    if (!rows.read(t.MotorUnitFactors, notZero)) return;
    if (!rows.read(t.MotorDeadbandSteps,
                   [&](int, int16_t steps) { return steps >= 1 ? QString() : invalid(); }))
        return;
    if (!rows.read(t.MotorBacklashes, [&](int m, float divisor) {
            return IsRotationAxis(m) || std::fabs(divisor) >= kMinBacklashDivisor ? QString()
                                                                                  : invalid();
        }))
        return;
    for (auto* parameters :
         {&t.DcxMotionParameters1, &t.DcxMotionParameters2, &t.DcxMotionParameters3,
          &t.DcxMotionParameters4, &t.DcxMotionParameters5, &t.DcxMotionParameters6,
          &t.DcxMotionParameters7}) {
        if (!rows.read(*parameters, positiveDcx)) return;
    }
    if (!rows.read(t.DcxModuleTypes, [&](int, int16_t type) {
            return type == 7 || type == 11 ? QString() : invalidDcx();
        }))
        return;
    // The two joystick rows are checked but not stored. They must still be consumed so that the
    // tolerance and park rows that follow line up.
    for (int joystickRow = 0; joystickRow < 2; ++joystickRow) {
        if (!rows.skip<float>([&](int, float value) {
                return positive(value, [&] { return rows.message("Invalid joystick data in "); });
            }))
            return;
    }
    if (!rows.read(t.MotorTolerances, [&](int m, float& tolerance) {
            // A zero tolerance becomes 0.002 before the check. That lies within 0.00001 to 0.1, so
            // a zero always passes.
            if (tolerance == 0.0f) tolerance = kDefaultTolerance;
            if (IsRotationAxis(m)) return QString();
            const float size = std::fabs(tolerance);
            return size <= kMaxTolerance && size >= kMinTolerance ? QString() : invalid();
        }))
        return;
    rows.read(t.MotorParkPositions, [&](int m, float& park) {
        const float low = t.MotorLowLimits[m];
        const float high = t.MotorHighLimits[m];
        // A zero park position defaults to the high limit for a spectrometer and to the midpoint
        // otherwise. For example, low -20 and high 30 give 5.
        if (park == 0.0f) park = IsSpectrometer(m) ? high : low + (high - low) / 2.0f;
        if (IsRotationAxis(m)) return QString();
        return park >= low && park <= high ? QString() : invalid();
    });
}

}  // namespace

// Every failure message names this procedure and the motors file, and NumberOfMotors() sets how
// many columns each row holds.
void InitMotors(FreeFormatReader& input) {
    RunProcedure("InitMotors", [&] {
        TableRows rows(input, "InitMotors", Settings.MotorsFile, NumberOfMotors(),
                       "Motors Configuration Information:");
        ReadMotorRows(rows);
    });
}
