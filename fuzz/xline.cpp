// XLINE.DAT records: the first byte picks the element (1..94) and its line,
// the rest is the file; the energy and wavelength are looked up through it.

#include <QFile>

#include "config/settings.h"
#include "config/tables.h"
#include "fuzz_support.h"
#include "motion/xray_lines.h"
#include "shell/failure.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshProgram();
    const FuzzChoice input = FuzzSplitChoice(data, size);
    FuzzWriteFile(Settings.XLineFile, reinterpret_cast<const uint8_t*>(input.rest.constData()),
                  static_cast<size_t>(input.rest.size()));
    const int z = 1 + input.choice % 94;
    // element 26 with every line, then the chosen element's default line
    const char* const lines[] = {"ka", "kb", "la", "lb", "ma", "mb", ""};
    for (const char* symbol : lines) {
        QString line = symbol;
        float keV = 0, lambda = 0;
        XrayGetKevLambda("Fe", line, keV, lambda);
        FuzzAtMostOneMessage("XrayGetKevLambda");
    }
    QString line;
    float keV = 0, lambda = 0;
    XrayGetKevLambda(Tables.ElementSymbols[z], line, keV, lambda);
    FuzzAtMostOneMessage("XrayGetKevLambda");
    try {
        (void)XrayReadLineEnergies(Settings.XLineFile, z);
    } catch (const RuntimeFailure&) {
        // a short or unreadable file ends in its failure text
    }
    return 0;
}
