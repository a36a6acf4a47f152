#pragma once
// What a driver may change beyond its own link and the values it hands back
// through the operations. The reference tables and the shared files belong
// to other parts of the program; these are the only doors a driver has to
// them, so that a driver never writes a table or a shared file by hand.
//
//  - DriverSaveCurrentPositions: the current-positions file (TARNIVEX.COR),
//    written by the position-file code exactly as after a move (motors beyond
//    their limits are asked about first). An interface that moves a
//    spectrometer to a known position while it opens, or that must leave the
//    file true when it closes, calls it then.
//  - DriverSetMotorUnitFactor: the position units of a spectrometer
//    (MotorUnitFactors, MOTORS.DAT), for an interface whose units follow the
//    crystal in place. Every position computed afterwards uses the new factor.
//  - DriverNote...: what an interface finds or sets while it opens or closes
//    (the crystal the changer starts with, the Rowland circle, the detector
//    settings, the position a spectrometer was driven to), for an interface
//    that cannot read them back through the operations.

#include <QString>
#include <cstdint>

// Opening an interface, the same way for every driver: the counter-timer
// board is opened by the rule of the interface types (Part of the boards:
// OpenInterfaceCounterTimer), and when the opening fails after it (a port
// that refuses, a controller that does not answer) the board is closed
// again; the opening's failure and its one message stand.
class InterfaceOpening {
  public:
    InterfaceOpening() = default;
    ~InterfaceOpening();
    InterfaceOpening(const InterfaceOpening&) = delete;
    InterfaceOpening& operator=(const InterfaceOpening&) = delete;

    // Opens the board where the configuration has one; false after its message.
    bool openCounterTimer();
    // The interface is open: the board stays open until the interface closes.
    void succeeded() { succeeded_ = true; }

  private:
    bool boardOpened_ = false;
    bool succeeded_ = false;
};

// A rest of `seconds` for a driver with no link to wait on (a library
// driver letting a holder or a device settle): the program's events are
// delivered meanwhile and Cancel ends it. False, ErrorFlag set and no
// message, when Cancel ended it.
bool DriverRest(double seconds);

// Writes the current-positions file; ErrorFlag set (after its message) when
// it could not.
void DriverSaveCurrentPositions();

// Sets MotorUnitFactors[motor]. A motor outside the configured motors or a
// factor that is zero or not a number is refused with a warning titled
// `procedure`, ErrorFlag set, and the table is left as it was.
void DriverSetMotorUnitFactor(const QString& procedure, int16_t motor, float factor);

// The crystal in place (and the one aimed at) on tunable spectrometer
// `spectrometer`.
void DriverNoteCrystalInPlace(int16_t spectrometer, const QString& crystal);
// The Rowland circle of `spectrometer` stands at `position`.
void DriverNoteRowlandPosition(int16_t spectrometer, float position);
// The slit size, slit position and detector mode indexes of `scaler`.
void DriverNoteDetectorSettings(int16_t scaler, int16_t slitSize, int16_t slitPosition,
                                int16_t detectorMode);
// Motor `motor` stands at `position` (what the current-positions file will say).
void DriverNoteMotorPosition(int16_t motor, float position);
