// A host with an optional port, as the configuration file gives it.

#include <gtest/gtest.h>

#include "interfaces/links/host_address.h"

// The second argument, 513, is the port used when the text gives none. Text is trimmed, and
// brackets set off an IPv6 host.
TEST(HostAddress, AHostMayCarryAPort) {
    struct Case {
        QString text, host;
        quint16 port;
        QString error;
    };
    const Case cases[] = {
        {"probe-host", "probe-host", 513, ""},
        {" 127.0.0.1:5513 ", "127.0.0.1", 5513, ""},
        {"[::1]:5513", "::1", 5513, ""},
        {"[::1]", "::1", 513, ""},
        {"fe80::1", "fe80::1", 513, ""},
        {"host:65535", "host", 65535, ""},
        {"127.0.0.1:0", "", 513, "The port of 127.0.0.1:0 is not a port number (1 to 65535)"},
        {"127.0.0.1:99999", "", 513,
         "The port of 127.0.0.1:99999 is not a port number (1 to 65535)"},
        {"127.0.0.1:abc", "", 513, "The port of 127.0.0.1:abc is not a port number (1 to 65535)"},
        {"127.0.0.1:", "", 513, "The port of 127.0.0.1: is not a port number (1 to 65535)"},
        {":5513", "", 513, "No host address is given"},
        {"", "", 513, "No host address is given"},
        {"[]:5513", "", 513, "No host address is given"},
        {"[::1", "", 513, "The address [::1 lacks its closing ]"},
        {"[::1]5513", "", 513, "The address [::1]5513 cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const HostAddress a = ParseHostAddress(c.text, 513);
        EXPECT_EQ(a.error, c.error);
        EXPECT_EQ(a.host, c.host);
        // The port is checked only on success, because an error leaves the host empty and the port
        // is not compared.
        if (c.error.isEmpty()) {
            EXPECT_EQ(a.port, c.port);
        }
    }
}
