#pragma once
// A host with an optional port, as a configuration file gives it:
// "probe-host", "127.0.0.1:5513", "[::1]:5513"; a bare IPv6 address
// ("fe80::1") takes no port. A pure function, for every TCP driver.

#include <QString>

struct HostAddress {
    QString host;
    quint16 port = 0;
    QString error;  // empty when the text is usable; host is then not empty
};

// Reads `text` (surrounding blanks ignored); `defaultPort` when it names none.
HostAddress ParseHostAddress(const QString& text, quint16 defaultPort);
