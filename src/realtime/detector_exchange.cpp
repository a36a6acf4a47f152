#include "realtime/detector_exchange.h"

#include "realtime/dispatch.h"
#include "realtime/instrument_wait.h"
#include "realtime/realtime_beam.h"
#include "realtime/realtime_motion.h"
#include "shell/clock.h"

using namespace realtime;

namespace {

// The pause between two polls: a timer interval on a real instrument; the
// simulated one advances a step per poll, so polling at every yield is enough.
double PollSeconds() { return Settings.InterfaceType == 0 ? 0.0 : Settings.RealTimeInterval; }

}  // namespace

void DetectorExchangeSaveCurrent(int16_t spectrometer, float& position, float& rowland) {
    RunOperation("DetectorExchangeSaveCurrent", OnFailure::BeamOff, [&] {
        RealTimeGetMotorPosition(spectrometer);
        if (Shell.ErrorFlag) return;
        position = RealTime.MotorPositions[spectrometer];
        rowland = RealTimeGetRowlandPosition(spectrometer);
    });
}

void DetectorExchangeMove(int16_t spectrometer, float position, float rowland) {
    RunOperation("DetectorExchangeMove", OnFailure::BeamOff, [&] {
        RealTimeMoveMotor(spectrometer, position);
        if (Shell.ErrorFlag) return;
        RealTimeMoveRowland(spectrometer, rowland);
        if (Shell.ErrorFlag) return;
        WaitForMotors({spectrometer}, PollSeconds(), [](int16_t motor, bool& done) {
            RealTimeGetMotorStatus(motor, done);
        });
        if (Shell.ErrorFlag) return;
        // the Rowland circle travels with its spectrometer's bound
        WaitForMotors({spectrometer}, PollSeconds(), [](int16_t motor, bool& done) {
            RealTimeGetRowlandStatus(motor, done);
        });
    });
}
