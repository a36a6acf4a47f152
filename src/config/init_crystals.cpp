// The crystal library (CRYSTALS.DAT). The row of a crystal is its crystal
// index everywhere else, and x-ray positions are scaled by the 2d of the third
// row, so the order of the rows matters.

#include "config/reference_tables.h"
#include "config/tables.h"
#include "shell/failure.h"
#include "shell/misc_text.h"
#include "shell/number_format.h"

void InitCrystals(FreeFormatReader& input) {
    RunProcedure("InitCrystals", [&] {
        ReferenceTables& t = Tables;
        for (int row = 1; row <= MaxLibraryCrystals; ++row) {
            t.CrystalNames[row].clear();
            t.Crystal2d[row] = t.CrystalK[row] = 0.0f;
            t.CrystalDescriptions[row].clear();
            t.CrystalLineSymbols[row].clear();
        }

        // rows beyond the fortieth are not read
        for (int row = 1; row <= MaxLibraryCrystals && !input.atEnd(); ++row) {
            const QString name = input.readText();
            const float twoD = input.readFloat();
            const float k = input.readFloat();
            const QString description = input.readText();
            const QString lineSymbol = input.readText();
            if (name.trimmed().isEmpty()) continue;  // an unused row still counts

            const bool valid = twoD > 1.0f && twoD <= 300.0f && k >= 0.0f &&
                               IPOS1(3, lineSymbol, t.XraySymbols) != 0;
            if (!valid) {
                ReportFailure("InitCrystals", "Invalid crystal data in " + Settings.CrystalsFile +
                                                  " on line " + NumberText(row));
                return;
            }
            t.CrystalNames[row] = name;
            t.Crystal2d[row] = twoD;
            t.CrystalK[row] = k;
            t.CrystalDescriptions[row] = description;
            t.CrystalLineSymbols[row] = lineSymbol;
        }
    });
}
