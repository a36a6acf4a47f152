#pragma once
// The calls the program makes to the Elionix spectrometer library (eliwds):
// spectrometer, amplifier, crystal changer, slit, vacuum, Rowland circle,
// detector mode, PHA and counting. Every call returns a status, negative
// when it failed. Positions and Rowland values go as thousandths, PHA
// baseline and window as hundredths of a volt times 1.023 (× 102.3).
// The simulation (simulated_eliwds.h) or a vendor's shared library
// (eliwds_c_api.h) stands behind it, chosen by Elionix in [Libraries].

#include <QStringList>
#include <cstdint>
#include <memory>

class EliwdsLibrary {
  public:
    virtual ~EliwdsLibrary() = default;

    // open: spectrometer (-1 gate valve, -2 limit, -3 user stop), amplifier,
    // crystal changer, slit (as the spectrometer), vacuum check
    virtual int32_t Winip() = 0;
    virtual int32_t Winix() = 0;
    virtual int32_t Winic() = 0;
    virtual int32_t Wislit() = 0;
    virtual int32_t Wvacuum() = 0;
    // spectrometer position × 1000; -4 out of range
    virtual int32_t Wssp(int32_t position) = 0;
    // crystal slot 1..
    virtual int32_t Wccr(int32_t slot) = 0;
    // crystal status: `complete` is 1 once the change is over; `slot` is the
    // crystal in place
    virtual int32_t Wccrs(int32_t& slot, int32_t& complete) = 0;
    // Rowland circle × 1000
    virtual int32_t Wrowl(int32_t rowland) = 0;
    // slit size index
    virtual int32_t Wslit(int32_t size) = 0;
    // detector mode index - 1
    virtual int32_t Whvof(int32_t mode) = 0;
    // PHA baseline and window, each × 102.3
    virtual int32_t Wsph(int32_t baseline, int32_t window) = 0;
    virtual int32_t Wshv(int32_t bias) = 0;
    virtual int32_t Wsag(int32_t gain) = 0;
    // starts a count of `seconds`
    virtual int32_t Wmsr_Start(float seconds) = 0;
    // the counts so far; not negative once the count has finished
    virtual int32_t Wmsr_Read(int32_t& counts) = 0;
};

EliwdsLibrary& Eliwds();
// Puts `library` in place of the current one (null: none).
void UseEliwdsLibrary(std::unique_ptr<EliwdsLibrary> library);

class SharedLibrary;

// The calls of a loaded shared library (null with `missing` naming the calls
// it lacks).
std::unique_ptr<EliwdsLibrary> SharedEliwdsLibrary(std::shared_ptr<SharedLibrary> library,
                                                   QStringList& missing);
