/*
 * Holds the SX50 conversions: the library's error table, the rounding and scaling of values sent,
 * the command strings for the SEM and WDS channels, and the parsing of a crystal-name reply.
 */
#include "interfaces/sx50/sx50_protocol.h"

#include <cmath>

#include "shell/misc_text.h"
#include "shell/number_format.h"

namespace sx50 {

const LibraryErrorTable& ErrorTable() {
    // Numbers above 0 count as errors; a number not listed is worded as unknown with its number.
    static const LibraryErrorTable table{
        {{0, "No error"},
         {1, "Unable to load/link to low level driver"},
         {2, "Unable to flush interface"},
         {3, "Interface not initialized"},
         {4, "Device driver timeout (CharacterTimeOut)"},
         {5, "Function level time out"},
         {6, "Function returned non-zero status"},
         {7, "Error parsing reply"},
         {8, "Bad reply string"},
         {9, "Constant value was out of range"},
         {10, "Start Abs/Rel called without prior load"},
         {11, "Spectrometer number out of range"},
         {12, "Stage number out of range"},
         {13, "Internal driver error"}},
        [](int32_t number) { return number > 0; },
        [](int32_t number) {
            return "Unknown error number " + NumberText(number) + " returned from SX50_32.DLL";
        }};
    return table;
}

double LoadedTarget(float target) { return RoundHalfUp(target); }

// Example: "Pet220" becomes "PET2"; a name shorter than four characters is upper-cased whole.
QByteArray CrystalCode(const QString& crystal) { return crystal.left(4).toUpper().toLatin1(); }

QString CrystalNameCommand(int spectrometer) {
    return "PRIN 1 XNAM$[" + QString::number(spectrometer) + "]";
}

QString ScanRotationCommand(float degrees) { return "ROTA " + NumberText(degrees); }

QString StageRecoveryCommand() { return QStringLiteral("mov stag"); }

QString MotorRecoveryCommand(int motor) { return "rmov " + QString::number(motor) + " 0"; }

// Example: "  ROTA 5 " becomes "ROTA 5" followed by a carriage return.
QByteArray CommandOutput(const QString& text) { return text.trimmed().toLatin1() + '\r'; }

std::optional<QString> CrystalInPlace(const QString& reply, std::span<const QString> names) {
    // The reply's first and last characters are dropped before trimming, and a reply under two
    // characters gives an empty name. Blank entries are skipped and the last matching crystal
    // wins.
    const QString name = reply.size() >= 2 ? reply.mid(1, reply.size() - 2).trimmed() : QString();
    std::optional<QString> match;
    for (const QString& crystal : names) {
        if (crystal.trimmed().isEmpty()) continue;
        if (MiscTextMatches(crystal.left(4), name)) match = crystal;
    }
    return match;
}

int32_t PHAValue(float value, float factor) {
    // a whole number already: only a value beyond 32 bits fails ("Overflow")
    return RoundToInt32(IntegerPart(static_cast<double>(value) * factor));
}

bool ReadingsAgree(double a, double b) {
    // Both readings are narrowed to float before being compared within 0.000001, so differences
    // lost in narrowing never show.
    return MiscDifferenceIsSmall(static_cast<float>(a), static_cast<float>(b), 0.000001f);
}

}  // namespace sx50
