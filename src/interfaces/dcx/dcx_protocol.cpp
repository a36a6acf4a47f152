/*
 * Pure rules for the DCX controllers: which board and module a motor is, rounding units to steps,
 * one-way rotation distances, splitting the version word, the MCAPI error table, the
 * following-error test and the digital-line layouts. Each result depends only on its arguments, so
 * callers can work out line numbers and step counts before any library call. Most line choices
 * hinge on one test: DcxPCI100 gets one layout and every other controller type gets the second.
 */
#include "interfaces/dcx/dcx_protocol.h"

#include <cmath>

#include "shell/number_format.h"

// Motors below 1 or above 16 have no axis. For example, motor 11 is above 8, so it is board 1,
// module 11 - 8 = 3.
std::optional<DcxAxis> DcxAxisOfMotor(int motor) {
    if (motor < 1 || motor > 2 * DcxModulesPerBoard) return std::nullopt;
    if (motor <= DcxModulesPerBoard) return DcxAxis{0, static_cast<int16_t>(motor)};
    return DcxAxis{1, static_cast<int16_t>(motor - DcxModulesPerBoard)};
}

double DcxSteps(double units, double stepsPerUnit) {
    return IntegerPart(units * stepsPerUnit + 0.5);
}

// The bound is inclusive and sign-blind: with a deadband of 3, a move of -3 steps is made and one
// of 2.9 is not. A deadband of 0 lets every move through, including a move of zero.
bool DcxMoveIsMade(double steps, int deadbandSteps) { return std::fabs(steps) >= deadbandSteps; }

// Turns a signed index distance into one that always turns the same way, going the long way round
// when needed. With 12 indexes and type 0, a distance of -3 becomes 12 - 3 = 9; with type 1, a
// distance of 3 becomes -(12 - 3) = -9. Any type other than 1 takes the forward branch.
double DcxRotationDistance(double distance, int indexes, int directionType) {
    if (directionType == 1) return distance <= 0 ? distance : -(indexes - std::fabs(distance));
    return distance >= 0 ? distance : indexes - std::fabs(distance);
}

// Bytes are taken after an unsigned shift and masked, so a negative value does not smear its sign
// into the upper bytes. For example, 0x01020103 has bytes 3, 1, 2, 1, giving library 3.1 and
// driver 2.1.
DcxVersions DcxVersionsOf(int32_t value) {
    const auto byte = [value](int n) { return (static_cast<uint32_t>(value) >> (8 * n)) & 0xFF; };
    const auto version = [](uint32_t major, uint32_t minor) {
        return (QString::number(major) + '.' + QString::number(minor)).toFloat();
    };
    return {version(byte(0), byte(1)), version(byte(2), byte(3))};
}

// The table is initialised once, on the first call, and every later call gets the same object. The
// first lambda decides which numbers count as errors; the second gives text for numbers missing
// from the list, so 9 yields the unknown-error text with number=9.
const LibraryErrorTable& DcxErrorTable() {
    static const LibraryErrorTable table{
        {{1, "No controller assigned for this ID"},
         {2, "Driver out of handles"},
         {3, "Cannot open - exclusive"},
         {4, "Controller already open in different mode"},
         {5, "Controller doesn't support this mode"},
         {6, "Couldn't initialize the device driver"},
         {7, "Controller hardware not present"},
         {8, "Memory allocation error"},
         {12, "Function is obsolete"},
         {13, "Invalid controller handle"},
         {14, "Invalid window handle"},
         {15, "Axis number out of range"},
         {17, "Cannot select ALL AXES for function"},
         {18, "Parameter was out of range"},
         {19, "Constant value inappropriate"},
         {20, "Unexpected or unknown reply"},
         {21, "Controller failed to reply"},
         {22, "Reply size incorrect"},
         {23, "Wrong axis for reply"},
         {24, "Reply is for different command"},
         {25, "Controller failed to respond"},
         {26, "Block mode error"},
         {27, "Communications port error"}},
        [](int32_t number) { return number != 0 && number != 11 && number != 16; },
        [](int32_t number) {
            return "Unknown MCAPI error (number=" + NumberText(int(number)) + ")";
        }};
    return table;
}

// Both the lag and the allowance are rounded half to even before the strict comparison. With an
// allowance of 10, a lag of 5.4 rounds to 5 and does not trip, while 5.6 rounds to 6 and does. A
// lag of 5.5 also rounds to 6 and trips, but 4.5 rounds to 4.
bool DcxFollowingErrorTripped(double optimalSteps, double actualSteps, double allowance) {
    const double lag = std::fabs(RoundHalfToEven(optimalSteps - actualSteps));
    return lag > RoundHalfToEven(allowance) / 2.0;
}

// On a PCI-100 the Faraday line is 9 whether or not a cup is present; other boards use 3 with a
// cup and 1 without.
int16_t DcxFaradayLine(int16_t controllerType, bool faradayCupPresent) {
    if (controllerType == DcxPCI100) return 9;
    return faradayCupPresent ? 3 : 1;
}

int16_t DcxStandbyLine(int16_t controllerType) { return controllerType == DcxPCI100 ? 9 : 2; }

// A PCI-100 reads spectrometer s's flip input at line s and other boards at s + 4. DcxFlipBusyLine
// ignores the type and always uses s + 4, so on a PCI-100 the two lines differ.
int16_t DcxFlipInProgressLine(int16_t controllerType, int spectrometer) {
    return static_cast<int16_t>(controllerType == DcxPCI100 ? spectrometer : spectrometer + 4);
}

int16_t DcxFlipBusyLine(int16_t, int spectrometer) {
    return static_cast<int16_t>(spectrometer + 4);
}

QList<int16_t> DcxCloseOutputs(int16_t controllerType) {
    if (controllerType == DcxPCI100) return {8, 9};
    return {1, 2, 3};
}

QList<DcxLineSetup> DcxDigitalSetup(int16_t controllerType) {
    QList<DcxLineSetup> lines;
    const auto range = [&lines](int first, int last, int16_t mode, bool off) {
        for (int line = first; line <= last; ++line)
            lines.append({static_cast<int16_t>(line), mode, off, 0});
    };
    if (controllerType == DcxPCI100) {
        range(1, 6, 8, false);
        range(9, 11, 8, true);
        range(12, 16, 4, true);
    } else {
        range(1, 3, 10, true);
        range(4, 10, 9, false);
        lines.append({DcxStrobeLine, 8, true, 2});
        range(12, 16, 6, true);
    }
    return lines;
}

// Codes run consecutively with four crystals per spectrometer: spectrometer 1, crystal 1 is 0, and
// spectrometer 2, crystal 3 is 8 + 3 - 5 = 6.
int DcxCrystalCode(int spectrometer, int crystal) { return 4 * spectrometer + crystal - 5; }

QList<std::pair<int16_t, bool>> DcxCodeLines(int code) {
    QList<std::pair<int16_t, bool>> lines;
    for (int bit = 0; bit < 5; ++bit)
        lines.append({static_cast<int16_t>(DcxFirstCodeLine + bit), ((code >> bit) & 1) != 0});
    return lines;
}
