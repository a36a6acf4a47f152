// The simulated Elionix spectrometer library as a shared library with the C
// interface (eliwds_c_api.h): what a lab can name as Elionix in [Libraries]
// to try the path of a vendor library, and what the tests load with dlopen.
// Time is the system's steady clock; one spectrometer per process.

#include "interfaces/elionix/eliwds_c_api.h"
#include "interfaces/elionix/simulated_eliwds.h"

namespace {

SimulatedEliwds& Spectrometer() {
    static SimulatedEliwds spectrometer(SteadyClockSeconds);
    return spectrometer;
}

// An output the caller did not give is written to a place of our own.
int32_t& Out(int32_t* value) {
    static int32_t ignored;
    return value ? *value : ignored;
}

}  // namespace

int32_t Winip() { return Spectrometer().Winip(); }
int32_t Winix() { return Spectrometer().Winix(); }
int32_t Winic() { return Spectrometer().Winic(); }
int32_t Wislit() { return Spectrometer().Wislit(); }
int32_t Wvacuum() { return Spectrometer().Wvacuum(); }
int32_t Wssp(int32_t position) { return Spectrometer().Wssp(position); }
int32_t Wccr(int32_t slot) { return Spectrometer().Wccr(slot); }
int32_t Wccrs(int32_t* slot, int32_t* complete) {
    return Spectrometer().Wccrs(Out(slot), Out(complete));
}
int32_t Wrowl(int32_t rowland) { return Spectrometer().Wrowl(rowland); }
int32_t Wslit(int32_t size) { return Spectrometer().Wslit(size); }
int32_t Whvof(int32_t mode) { return Spectrometer().Whvof(mode); }
int32_t Wsph(int32_t baseline, int32_t window) { return Spectrometer().Wsph(baseline, window); }
int32_t Wshv(int32_t bias) { return Spectrometer().Wshv(bias); }
int32_t Wsag(int32_t gain) { return Spectrometer().Wsag(gain); }
int32_t Wmsr_Start(float seconds) { return Spectrometer().Wmsr_Start(seconds); }
int32_t Wmsr_Read(int32_t* counts) { return Spectrometer().Wmsr_Read(Out(counts)); }
