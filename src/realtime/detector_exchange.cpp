#include "realtime/detector_exchange.h"

#include "realtime/dispatch.h"
#include "realtime/realtime_beam.h"
#include "realtime/realtime_motion.h"
#include "shell/clock.h"

using namespace realtime;

namespace {

// The pause between two polls: a timer interval on a real instrument; the
// simulated one advances a step per poll, so a burst of yields is enough.
void PauseBetweenPolls() {
    if (Settings.InterfaceType == 0)
        MiscDelay2(2000);
    else
        MiscDelay(Settings.RealTimeInterval, Clock::now());
}

template <class Poll>
void PollUntilDone(Poll&& poll) {
    for (;;) {
        bool done = false;
        poll(done);
        if (Shell.ErrorFlag || done) return;
        PauseBetweenPolls();
        if (Shell.ErrorFlag) return;
    }
}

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
        PollUntilDone([&](bool& done) { RealTimeGetMotorStatus(spectrometer, done); });
        if (Shell.ErrorFlag) return;
        PollUntilDone([&](bool& done) { RealTimeGetRowlandStatus(spectrometer, done); });
    });
}
