/*
 * Bounds and runs the instrument layer's waits for motors. MotorWaitSeconds turns a motor's travel
 * range and speed from the motor tables into a time limit. WaitForMotors takes the largest limit
 * of its group and polls the motors still moving through `status`; on a timeout it names them with
 * MotorsText and MotorTimeoutText.
 */
#include "realtime/instrument_wait.h"

#include <algorithm>
#include <cmath>

#include "realtime/dispatch.h"
#include "realtime/realtime_motion.h"
#include "shell/bounded_wait.h"
#include "shell/failure.h"

using namespace realtime;

double MotorWaitSeconds(int16_t motor) {
    // Example: limits 0 and 100, 400 steps per unit and a speed of 1000 steps/s give 40000 steps
    // and 40 s, raised to kDefaultInstrumentWaitSeconds if that is larger. An unknown motor, a
    // speed of zero or below, or an infinite quotient leave travel at 0 and so take that floor.
    double travel = 0.0;
    if (motor >= 1 && motor <= MaxMotors) {
        const double steps =
            std::fabs(double(Tables.MotorHighLimits[motor]) - Tables.MotorLowLimits[motor]) *
            Tables.MotorStepsPerUnit[motor];
        const double speed = Tables.DcxMotionParameters6[motor];
        if (speed > 0.0 && std::isfinite(steps / speed)) travel = steps / speed;
    }
    return std::max(kDefaultInstrumentWaitSeconds, travel);
}

QString MotorName(int16_t motor) {
    const QString label =
        motor >= 1 && motor <= MaxMotors ? Tables.MotorLabels[motor].trimmed() : QString();
    return "motor " + QString::number(motor) + (label.isEmpty() ? QString() : " (" + label + ")");
}

QString MotorsText(const std::vector<int16_t>& motors) {
    QStringList names;
    for (int16_t motor : motors) names << MotorName(motor);
    return names.join(QStringLiteral(", "));
}

QString MotorTimeoutText(const QString& what, double limitSeconds) {
    // The bound is rounded up, so 40.2 s shows as 41.
    return "Timeout waiting for " + what + " (after " + QString::number(std::ceil(limitSeconds)) +
           " seconds)";
}

void WaitForMotors(const std::vector<int16_t>& motors, double pollSeconds,
                   const std::function<void(int16_t motor, bool& done)>& status) {
    double limit = 0.0;
    for (int16_t motor : motors) limit = std::max(limit, MotorWaitSeconds(motor));
    // Motors drop out of `waiting` once they report done, so they are not asked again, and the
    // timeout names only the ones still moving.
    std::vector<int16_t> waiting = motors;
    const WaitEnd end = WaitBounded(
        [&] {
            std::vector<int16_t> still;
            for (int16_t motor : waiting) {
                bool done = false;
                status(motor, done);
                if (Shell.ErrorFlag) return false;
                if (!done) still.push_back(motor);
            }
            waiting = std::move(still);
            return waiting.empty();
        },
        limit, pollSeconds);
    if (end == WaitEnd::Done) return;
    if (end != WaitEnd::TimedOut) {
        Shell.ErrorFlag = true;
        return;
    }
    // Stops the motors and takes the beam off the sample before the failure is raised.
    RealTimeStopAllMotors();
    RealTimeFaraday(1);
    throw RuntimeFailure(MotorTimeoutText(MotorsText(waiting), limit));
}
