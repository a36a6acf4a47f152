#pragma once
// The serial port a serial driver owns while its interface is open (the
// main window's CommSerialPort), owned the same way by every such driver:
//  - opened with the [Serial] settings, a failure reported titled with the
//    driver's opening procedure;
//  - closed at the interface's close, but never freed while an exchange on
//    it waits (ByteLink::Dispose);
//  - quiet after loss: a port that went away has said so once (the link's
//    message); a call after that, or after the interface closed under a
//    waiting operation, fails without a message of its own. Only a port that
//    was never opened says "CommSerialPort is not open".

#include <QString>
#include <functional>
#include <memory>

#include "interfaces/links/serial_link.h"

class DriverSerialPort {
  public:
    DriverSerialPort() = default;
    ~DriverSerialPort() { close(); }
    DriverSerialPort(const DriverSerialPort&) = delete;
    DriverSerialPort& operator=(const DriverSerialPort&) = delete;

    // Opens the configured port. `beforeOpen` writes the driver's own log
    // lines once the settings are known. False after a warning titled
    // `procedure` (ErrorFlag set) when the settings or the device refuse.
    bool open(const QString& procedure,
              const std::function<void(const SerialLineSettings&)>& beforeOpen = nullptr);
    // Closes the port; the link lives on until no exchange waits on it.
    void close();

    // The link while the interface is open, else null.
    SerialLink* link() const { return link_.get(); }
    SerialLink* operator->() const { return link_.get(); }
    explicit operator bool() const { return link_ != nullptr; }

    // True when the port can carry a message now. Otherwise ErrorFlag is
    // set, and "CommSerialPort is not open" is shown (titled `procedure`)
    // only when the port was never opened; a lost or closed one is quiet.
    bool usable(const QString& procedure);
    // The port went away while the interface was open.
    bool lost() const { return lost_ || (link_ && link_->lost()); }

  private:
    std::unique_ptr<SerialLink> link_;
    bool everOpened_ = false;
    bool lost_ = false;
};
