#pragma once
// What the SX50 interface computes without the library: the error texts of
// its last-error numbers, the rounding of a move's target, the names the
// library gives crystals, the command texts of the two channels, the crystal
// in place read from a reply, the PHA values, and the rule that settles a
// reading the library gave twice differently (a third opinion, then a
// fourth reading). Pure functions, tested with tables.

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "interfaces/libraries/library_errors.h"

namespace sx50 {

// The text table of the library's error numbers; above 0 is an error, a
// number it does not list is "Unknown error number  N returned from
// SX50_32.DLL".
const LibraryErrorTable& ErrorTable();

// A move's target as loaded: the nearest whole number, a half upward.
double LoadedTarget(float target);

// The library's name of a crystal: the first four characters, upper case.
QByteArray CrystalCode(const QString& crystal);

// The commands.
QString CrystalNameCommand(int spectrometer);  // "PRIN 1 XNAM$[2]"
QString ScanRotationCommand(float degrees);    // "ROTA  12.5"
QString StageRecoveryCommand();                // "mov stag"
QString MotorRecoveryCommand(int motor);       // "rmov 3 0"
// A command as it goes out: trimmed, a carriage return added.
QByteArray CommandOutput(const QString& text);

// The crystal in place from the reply to CrystalNameCommand: the reply
// without its first and last characters, trimmed, compared (case and blanks
// aside) with the first four characters of each of the spectrometer's
// crystal names; the last match. Nothing when none matches (a blank name
// matches nothing).
std::optional<QString> CrystalInPlace(const QString& reply, std::span<const QString> names);

// A PHA value as the library takes it: floor(value × factor).
int32_t PHAValue(float value, float factor);

// Two readings agree when they differ by a relative amount below 0.000001
// (on their 32-bit values).
bool ReadingsAgree(double a, double b);

// A reading given twice: the second opinion settles it, as read by `read`
// (nothing when a read failed). When the two differ, `note` hears them and
// a third reading decides for the one it agrees with; when all three differ
// `note` hears the three and a fourth reading is the result.
template <class T>
std::optional<T> SettleReading(T first, const std::function<std::optional<T>()>& read,
                               const std::function<void(const QList<T>&)>& note) {
    const std::optional<T> second = read();
    if (!second) return std::nullopt;
    if (ReadingsAgree(first, *second)) return first;
    note({first, *second});
    const std::optional<T> third = read();
    if (!third) return std::nullopt;
    if (ReadingsAgree(first, *third)) return first;
    if (ReadingsAgree(*second, *third)) return second;
    note({first, *second, *third});
    return read();
}

}  // namespace sx50
