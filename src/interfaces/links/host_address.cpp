/*
 * Reads host text into a host and a port, filling error and returning at the first problem.
 * Brackets, a single colon or neither decide where a port is split off, and that port is checked
 * only when one was split.
 */
#include "interfaces/links/host_address.h"

HostAddress ParseHostAddress(const QString& text, quint16 defaultPort) {
    HostAddress address;
    address.port = defaultPort;
    const QString given = text.trimmed();
    QString host = given;
    QString port;
    // "[::1]:5513" gives host "::1" and port "5513"; text after the ] must begin with a colon.
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        if (close < 0) {
            address.error = "The address " + given + " lacks its closing ]";
            return address;
        }
        const QString after = host.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':'))) {
                address.error = "The address " + given + " cannot be read";
                return address;
            }
            port = after.mid(1);
        }
        host = host.mid(1, close - 1);
    } else if (host.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = host.indexOf(QLatin1Char(':'));
        port = host.mid(colon + 1);
        host = host.left(colon);
    }
    if (host.trimmed().isEmpty()) {
        address.error = "No host address is given";
        return address;
    }
    // A null port means none was split off, so defaultPort stands; "0" or "70000" is refused.
    if (!port.isNull()) {
        bool ok = false;
        const uint value = port.toUInt(&ok);
        if (!ok || value == 0 || value > 65535) {
            address.error = "The port of " + given + " is not a port number (1 to 65535)";
            return address;
        }
        address.port = static_cast<quint16>(value);
    }
    address.host = host;
    return address;
}
