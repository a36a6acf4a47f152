/*
 * Simulates the Elionix spectrometer library on a shared TimeModel clock. The spectrometer axis
 * and the counter advance with model time, and the crystal changer finishes at a stored instant.
 * Each call first asks ScriptedLibrary's enter whether a test scripted its status. If one was
 * scripted, that status is returned and nothing is simulated; otherwise the arguments are checked
 * and the state is changed. Wccrs and Wmsr_Read then let takeOut swap in outputs a test queued.
 */
#include "interfaces/elionix/simulated_eliwds.h"

namespace {
constexpr int32_t kOutOfRange = -4;
constexpr int32_t kBadValue = -5;
constexpr int32_t kNotFinished = -1;
constexpr int32_t kMaxPhaSteps = 2047;
}  // namespace

SimulatedEliwds::SimulatedEliwds(TimeModel::Source now) : ScriptedLibrary(now) {
    // Starts in the middle of the 0..kTravel range, at 250000 thousandths, and moves at kSpeed.
    time().placeAxis(kSpectrometer, 250000.0, kSpeed);
}

double SimulatedEliwds::position() const { return time().axisPosition(kSpectrometer); }

int32_t SimulatedEliwds::Winip() {
    double result;
    if (enter("Winip", result)) return static_cast<int32_t>(result);
    return 0;
}

int32_t SimulatedEliwds::Winix() {
    double result;
    if (enter("Winix", result)) return static_cast<int32_t>(result);
    return 0;
}

int32_t SimulatedEliwds::Winic() {
    double result;
    if (enter("Winic", result)) return static_cast<int32_t>(result);
    // Opening the changer puts crystal 1 in place with the change already over, so Wccrs reports
    // complete at once.
    slot_ = 1;
    changeEnds_ = time().now();
    return 0;
}

int32_t SimulatedEliwds::Wislit() {
    double result;
    if (enter("Wislit", result)) return static_cast<int32_t>(result);
    return 0;
}

int32_t SimulatedEliwds::Wvacuum() {
    double result;
    if (enter("Wvacuum", result)) return static_cast<int32_t>(result);
    return 0;
}

int32_t SimulatedEliwds::Wssp(int32_t position) {
    double result;
    if (enter("Wssp", result, position)) return static_cast<int32_t>(result);
    // Both ends of the travel are accepted: 0 and 500000 pass, 500001 gives -4 and the axis stays
    // where it is.
    if (position < 0 || position > kTravel) return kOutOfRange;
    // Returns at once while the axis travels at kSpeed, so going from 250000 to 330000 takes two
    // seconds of model time.
    time().moveAxis(kSpectrometer, position);
    return 0;
}

int32_t SimulatedEliwds::Wccr(int32_t slot) {
    double result;
    if (enter("Wccr", result, slot)) return static_cast<int32_t>(result);
    if (slot < 1) return kBadValue;
    slot_ = slot;
    // Wccrs reports complete 0 until one second has passed on the model clock.
    changeEnds_ = time().now() + kCrystalSeconds;
    return 0;
}

int32_t SimulatedEliwds::Wccrs(int32_t& slot, int32_t& complete) {
    double result;
    if (enter("Wccrs", result)) return static_cast<int32_t>(result);
    // complete becomes 1 from the instant changeEnds_ is reached; after Winic, that instant is the
    // opening itself.
    CrystalStatus status{slot_, time().now() >= changeEnds_ ? 1 : 0};
    takeOut("Wccrs", status);  // a status a test queued, else the changer's
    slot = status.slot;
    complete = status.complete;
    return 0;
}

int32_t SimulatedEliwds::Wrowl(int32_t rowland) {
    double result;
    if (enter("Wrowl", result, rowland)) return static_cast<int32_t>(result);
    if (rowland <= 0) return kBadValue;
    rowland_ = rowland;
    return 0;
}

int32_t SimulatedEliwds::Wslit(int32_t size) {
    double result;
    if (enter("Wslit", result, size)) return static_cast<int32_t>(result);
    if (size < 1) return kBadValue;
    slit_ = size;
    return 0;
}

int32_t SimulatedEliwds::Whvof(int32_t mode) {
    double result;
    if (enter("Whvof", result, mode)) return static_cast<int32_t>(result);
    if (mode < 0) return kBadValue;
    mode_ = mode;
    return 0;
}

int32_t SimulatedEliwds::Wsph(int32_t baseline, int32_t window) {
    double result;
    if (enter("Wsph", result, baseline, window)) return static_cast<int32_t>(result);
    // Baseline and window must each lie within 0..2047; a value outside that range in either one
    // gives -5.
    if (baseline < 0 || window < 0 || baseline > kMaxPhaSteps || window > kMaxPhaSteps)
        return kBadValue;
    return 0;
}

int32_t SimulatedEliwds::Wshv(int32_t bias) {
    double result;
    if (enter("Wshv", result, bias)) return static_cast<int32_t>(result);
    return bias < 0 ? kBadValue : 0;
}

int32_t SimulatedEliwds::Wsag(int32_t gain) {
    double result;
    if (enter("Wsag", result, gain)) return static_cast<int32_t>(result);
    return gain < 0 ? kBadValue : 0;
}

int32_t SimulatedEliwds::Wmsr_Start(float seconds) {
    double result;
    if (enter("Wmsr_Start", result, seconds)) return static_cast<int32_t>(result);
    // The test is written negated so that NaN is rejected along with zero and negative times.
    if (!(seconds > 0)) return kBadValue;
    time().startCounter(kCounter, seconds);
    counting_ = true;
    return 0;
}

int32_t SimulatedEliwds::Wmsr_Read(int32_t& counts) {
    double result;
    if (enter("Wmsr_Read", result)) return static_cast<int32_t>(result);
    // Before any count has started, the counts read as 0 and the call returns 0.
    counts = counting_ ? static_cast<int32_t>(time().counts(kCounter)) : 0;
    takeOut("Wmsr_Read", counts);
    // Queued counts replace only the value; the status still follows the model counter and stays
    // -1 until its time is up.
    if (counting_ && !time().counterDone(kCounter)) return kNotFinished;
    return 0;
}
