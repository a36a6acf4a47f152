// The element table (ELEMENTS.DAT) and the element charges (CHARGES.DAT),
// whose default file follows from the oxide formulas of the element table.

#include "config/reference_tables.h"
#include "config/tables.h"
#include "shell/failure.h"
#include "shell/misc_text.h"
#include "shell/number_format.h"

namespace {

constexpr float kMinAtomicWeight = 1.0f;
constexpr float kMaxAtomicWeight = 245.0f;
// Charges must lie between -10 and 10 inclusive.
constexpr float kMaxCharge = 10.0f;

bool ElementRowIsValid(int16_t atomicNumber, const QString& symbol, const QString& secondSymbol,
                       const QString& xrayLine, const QString& crystal, float atomicWeight,
                       int16_t cations, int16_t oxygens) {
    const ReferenceTables& t = Tables;
    // The symbol must match the second symbol, the x-ray line must be one of the x-ray symbols,
    // and the crystal must be named in the crystal library, so crystals load first. The weight
    // must be 1 to 245, with 1 to 9 cations and 0 to 9 oxygens.
    return atomicNumber > 0 && atomicNumber < MaxElements + 1 &&
           MiscTextMatches(secondSymbol, symbol) &&
           IPOS1(MaxXraySymbols, xrayLine, t.XraySymbols) != 0 &&
           IPOS1(MaxLibraryCrystals, crystal, t.CrystalNames) != 0 &&
           atomicWeight >= kMinAtomicWeight && atomicWeight <= kMaxAtomicWeight && cations > 0 &&
           cations < 10 && oxygens >= 0 && oxygens < 10;
}

// The charge of the element's cation in its oxide; noble gases and oxygen by rule.
int DefaultCharge(int atomicNumber) {
    // Atomic numbers 2, 10, 18, 36, 54 and 86 are the noble gases, charge 0; 8 is oxygen, charge
    // -2.
    switch (atomicNumber) {
        case 2:
        case 10:
        case 18:
        case 36:
        case 54:
        case 86:
            return 0;
        case 8:
            return -2;
        default:
            break;
    }
    const int cations = Tables.OxideCations[atomicNumber];
    const int oxygens = Tables.OxideOxygens[atomicNumber];
    // An element with no oxygens or no cations in its formula gets -1.
    if (oxygens == 0 || cations <= 0) return -1;
    // Twice the oxygens over the cations, rounded half to even: 2 cations with 3 oxygens give 3, 3
    // with 4 give 2.67, rounded to 3, and 4 with 1 give 0.5, rounded to 0.
    return static_cast<int>(RoundHalfToEven(2.0 * oxygens / cations));
}

}  // namespace

void InitElements(FreeFormatReader& input) {
    RunProcedure("InitElements", [&] {
        ReferenceTables& t = Tables;
        // Every one of the MaxElements rows is required; the first invalid row stops the load with
        // the rows before it already stored.
        for (int row = 1; row <= MaxElements; ++row) {
            const int16_t atomicNumber = input.readInt16();
            const QString symbol = input.readText();
            const QString secondSymbol = input.readText();
            const QString xrayLine = input.readText();
            const QString crystal = input.readText();
            const float atomicWeight = input.readFloat();
            const int16_t cations = input.readInt16();
            const int16_t oxygens = input.readInt16();
            if (!ElementRowIsValid(atomicNumber, symbol, secondSymbol, xrayLine, crystal,
                                   atomicWeight, cations, oxygens)) {
                ReportFailure("InitElements", "Invalid element data in " + Settings.ElementsFile +
                                                  " on line " + NumberText(row));
                return;
            }
            t.AtomicNumbers[row] = atomicNumber;
            t.ElementSymbols[row] = symbol;
            t.ElementSecondSymbols[row] = secondSymbol;
            t.DefaultXrayLines[row] = xrayLine;
            t.DefaultCrystals[row] = crystal;
            t.AtomicWeights[row] = atomicWeight;
            t.OxideCations[row] = cations;
            t.OxideOxygens[row] = oxygens;
        }
    });
}

// Reads MaxElements rows of number, symbol and charge, keeping only the charge, by row position.
void InitCharges(FreeFormatReader& input) {
    RunProcedure("InitCharges", [&] {
        for (int row = 1; row <= MaxElements; ++row) {
            input.readInt16();  // the atomic number and the symbol are for the reader's eye
            input.readText();
            const float charge = input.readFloat();
            // The first charge outside the range stops the load and names its row.
            if (charge < -kMaxCharge || charge > kMaxCharge) {
                ReportFailure("InitCharges", "Invalid charge data in " + Settings.ChargesFile +
                                                 " on line " + NumberText(row));
                return;
            }
            Tables.ElementCharges[row] = charge;
        }
    });
}

// Depends on InitElements having run, because the numbers, symbols and default charges come from
// the element table.
void InitChargesCreate(QIODevice& output) {
    RunProcedure("InitChargesCreate", [&] {
        QByteArray text;
        for (int z = 1; z <= MaxElements; ++z) {
            // For example, oxygen gives "   8", then two spaces and "O" in quotes, then "    -2",
            // then CR LF.
            const QString line = RightAligned(QString::number(Tables.AtomicNumbers[z]), 4) +
                                 "  \"" + Tables.ElementSecondSymbols[z] + "\"" +
                                 RightAligned(QString::number(DefaultCharge(z)), 6) + "\r\n";
            text += line.toLatin1();
        }
        if (output.write(text) != text.size())
            throw RuntimeFailure("Unable to write " + Settings.ChargesFile + ": " +
                                 output.errorString());
    });
}
