// A host with an optional port as the configuration file may give it: the
// whole input is the text. The reader promises a host exactly when it has
// no error, a port from 1 up when it read one, and the default otherwise.

#include <cstdlib>

#include "fuzz_support.h"
#include "interfaces/links/host_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const HostAddress address = ParseHostAddress(text, 513);
    Require(address.error.isEmpty() == !address.host.isEmpty());
    if (address.error.isEmpty()) {
        Require(address.port >= 1);
        Require(text.contains(QString::number(address.port)) || address.port == 513);
    }
    return 0;
}
