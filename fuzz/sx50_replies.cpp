// What the SX50's WDS channel answers to "PRIN 1 XNAM$[s]": the crystal in
// place read from any reply line, against the crystal names of a
// spectrometer. The first byte chooses the names, the rest is the reply. A
// match is always one of the names given, and one whose first four
// characters are the reply's.

#include <QStringList>

#include "fuzz_support.h"
#include "interfaces/sx50/sx50_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshProgram();
    static const QList<QStringList> kNames = {
        {"TAP", "LDE1", "", "", "", ""},
        {"LIF", "LIFH", "PET", "PETH", "", ""},
        {"", "", "", "", "", ""},
        {"LDE1A", "LDE1B", "lde1", " TAP ", "PC0", "PC1"},
    };
    const QStringList& names = kNames[size > 0 ? data[0] % kNames.size() : 0];
    const QString reply = QString::fromLatin1(
        reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0),
        static_cast<qsizetype>(size > 0 ? size - 1 : 0));
    const std::optional<QString> match = sx50::CrystalInPlace(reply, names);
    if (match) {
        Require(names.contains(*match));
        Require(!match->trimmed().isEmpty());
        Require(reply.size() >= 2);
        Require(match->left(4).trimmed().compare(reply.mid(1, reply.size() - 2).trimmed(),
                                                 Qt::CaseInsensitive) == 0);
    }
    return 0;
}
