/*
 * Owns the driver's serial link. open replaces any existing link with one built from the settings
 * and reports failures under the caller's procedure. close hands the link to ByteLink::Dispose,
 * keeping whether it had been lost.
 */
#include "interfaces/links/driver_serial_port.h"

#include "shell/failure.h"
#include "shell/shell_state.h"

bool DriverSerialPort::open(const QString& procedure,
                            const std::function<void(const SerialLineSettings&)>& beforeOpen) {
    // Closes any earlier link first, so a failed open leaves no link in place.
    close();
    lost_ = false;
    SerialLineSettings line;
    QString error;
    if (!SerialLineFromSettings(line, error)) {
        ReportFailure(procedure, error);
        return false;
    }
    if (beforeOpen) beforeOpen(line);
    auto link = std::make_unique<SerialLink>();
    if (!link->open(line)) {
        ReportFailure(procedure, link->lastError());
        return false;
    }
    link_ = std::move(link);
    everOpened_ = true;
    return true;
}

void DriverSerialPort::close() {
    if (!link_) return;
    lost_ = link_->lost();
    ByteLink::Dispose(std::move(link_));
}

bool DriverSerialPort::usable(const QString& procedure) {
    if (link_ && link_->isOpen()) return true;
    Shell.ErrorFlag = true;
    // After one successful open, a closed port fails quietly with ErrorFlag set; only a port never
    // opened reports a message.
    if (everOpened_) return false;
    ReportFailure(procedure, "CommSerialPort is not open");
    return false;
}
