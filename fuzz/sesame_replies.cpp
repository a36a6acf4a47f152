// What the SESAME automation sends: the reply lines cut from whatever came
// over the serial line, and every reading of a line (status, counting time,
// counts, positions, crystal). Each reader checks what it promises, so a
// broken promise stops the run.

#include <cmath>
#include <cstdlib>

#include "fuzz_support.h"
#include "interfaces/sesame/sesame_protocol.h"

namespace {

void ReadLine(const QString& text) {
    Require(text.size() <= SesameMaxReplyLength + 1);
    if (const auto status = SesameParseStatus(text)) {
        (void)*status;
    }
    for (const auto& number :
         {SesameParseCountTime(text), SesameParseCounts(text),
          SesameParseSpectrometerPosition(text), SesameParseStagePosition(text)})
        if (number) Require(std::isfinite(*number));
    Require(SesameCrystalName(text).size() <= 6);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshProgram();
    QByteArray rest(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // reply after reply, as the driver takes them from the line's buffer
    while (!rest.isEmpty()) {
        const qsizetype n = SesameReplyLength(rest);
        if (n < 0) {
            Require(rest.size() <= SesameMaxReplyLength && !rest.contains('\r'));
            break;
        }
        Require(n >= 1 && n <= SesameMaxReplyLength + 1 && n <= rest.size());
        const SesameReplyLine line = SesameReadReplyLine(rest.left(n));
        switch (line.check) {
            case SesameLineCheck::Ok:
                Require(!line.text.isEmpty() && !line.text.contains('\r') &&
                        !line.text.contains('\n'));
                break;
            case SesameLineCheck::Empty:
                Require(line.text.isEmpty());
                break;
            case SesameLineCheck::TooLong:
                Require(n == SesameMaxReplyLength + 1);
                break;
        }
        ReadLine(line.text);
        rest.remove(0, n);
    }
    return 0;
}
