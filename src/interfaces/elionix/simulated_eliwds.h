#pragma once
// The Elionix spectrometer library simulated: one spectrometer that travels
// at its speed (positions in thousandths), a crystal changer that takes a
// second, the Rowland circle, slit, detector mode and PHA kept as set, and a
// counter that counts at its rate until its time is up. Every call is
// logged and can be scripted to answer with another status (ScriptedLibrary).

#include "interfaces/elionix/eliwds_library.h"
#include "interfaces/libraries/scripted_library.h"

class SimulatedEliwds : public EliwdsLibrary, public ScriptedLibrary {
  public:
    explicit SimulatedEliwds(TimeModel::Source now);

    int32_t Winip() override;
    int32_t Winix() override;
    int32_t Winic() override;
    int32_t Wislit() override;
    int32_t Wvacuum() override;
    int32_t Wssp(int32_t position) override;
    int32_t Wccr(int32_t slot) override;
    int32_t Wccrs(int32_t& slot, int32_t& complete) override;
    int32_t Wrowl(int32_t rowland) override;
    int32_t Wslit(int32_t size) override;
    int32_t Whvof(int32_t mode) override;
    int32_t Wsph(int32_t baseline, int32_t window) override;
    int32_t Wshv(int32_t bias) override;
    int32_t Wsag(int32_t gain) override;
    int32_t Wmsr_Start(float seconds) override;
    int32_t Wmsr_Read(int32_t& counts) override;

    // Wccrs's two outputs; a test queues one with queueOut("Wccrs", ...), and
    // the counts of Wmsr_Read as an int32_t with queueOut("Wmsr_Read", ...).
    struct CrystalStatus {
        int32_t slot, complete;
    };

    // --- for tests and the program's own use ---
    static constexpr int32_t kTravel = 500000;     // thousandths: 0 .. 500 position units
    static constexpr double kSpeed = 40000.0;      // thousandths a second
    static constexpr double kCrystalSeconds = 1.0;  // a crystal change
    double position() const;                        // in thousandths
    int32_t crystal() const { return slot_; }
    int32_t rowland() const { return rowland_; }

  private:
    static constexpr TimeModel::Key kSpectrometer{0, 0};
    static constexpr TimeModel::Key kCounter{0, 0};
    int32_t slot_ = 1;
    double changeEnds_ = 0;
    int32_t rowland_ = 0;
    int32_t slit_ = 0;
    int32_t mode_ = 0;
    bool counting_ = false;
};
