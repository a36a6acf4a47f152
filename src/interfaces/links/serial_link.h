#pragma once
// The serial line of the serial interfaces (the main window's
// CommSerialPort): opened with the [Serial] settings, byte-exact both ways
// (NUL and bytes above 127 pass unchanged), cleared, closed. Line errors
// become the port's communication events 1001..1010, which go to the main
// window's routine (a warning titled "CommSerialPort", ErrorFlag set). A
// device that goes away (a USB adapter pulled out, the far end of a
// pseudo-terminal closed) is reported once.

#include <QSerialPort>
#include <QTimer>
#include <functional>
#include <optional>

#include "interfaces/links/byte_link.h"
#include "interfaces/links/serial_settings.h"

// The line-error counters of a serial device (as the kernel counts them).
struct SerialLineCounters {
    int breaks = 0;
    int framing = 0;
    int overruns = 0;        // the device's own receive overrun
    int bufferOverruns = 0;  // the driver's receive buffer
    int parity = 0;
};

// The communication events for the counters that went up from `before` to
// `after`, in code order: 1001 break, 1004 framing, 1006 port overrun,
// 1008 receive buffer overflow, 1009 parity.
QList<int> SerialEventsBetween(const SerialLineCounters& before, const SerialLineCounters& after);

// The modem input lines, high = true.
struct SerialModemLines {
    bool clearToSend = true;
    bool dataSetReady = true;
    bool carrierDetect = true;
};

// The events of output that stays unsent while input lines are low, in code
// order: 1002 clear to send, 1003 data set ready, 1007 carrier detect.
QList<int> SerialStallEvents(const SerialModemLines& lines);

class SerialLink : public ByteLink {
    Q_OBJECT

  public:
    // The output buffer of the port; a write that would overfill it is the
    // event 1010 and is not sent.
    static constexpr qint64 OutBufferSize = 2048;

    explicit SerialLink(QObject* parent = nullptr);
    ~SerialLink() override;

    // Opens the device with `line`; false with lastError() when it cannot.
    bool open(const SerialLineSettings& line);
    bool isOpen() const override;
    void close() override;
    int descriptor() const override {
        return port_.isOpen() ? static_cast<int>(port_.handle()) : -1;
    }
    const QString& device() const { return device_; }

    // Where the line-error counters come from; the kernel's by default.
    // Tests give their own to raise line errors on a pseudo-terminal.
    void setCounterSource(std::function<std::optional<SerialLineCounters>()> source);
    // Reads the counters now and raises an event for each that went up.
    void checkLineErrors();

    // Output still unsent this long after it was written is stalled: the
    // modem lines then say why (events 1002, 1003, 1007).
    void setStallTimeout(int milliseconds) { stallTimer_.setInterval(milliseconds); }
    // Where the modem lines come from; the port's by default.
    void setModemLineSource(std::function<std::optional<SerialModemLines>()> source) {
        modemSource_ = std::move(source);
    }
    // Raises the events of a stall when `pendingBytes` are still unsent.
    void checkStalledOutput(qint64 pendingBytes);

  signals:
    // A communication event (1001..1010), after the main window has shown it.
    void commEvent(int code);

  protected:
    bool writeBytes(const QByteArray& bytes) override;
    void discardOutput() override;

  private:
    void readAvailable();
    void onPortError(QSerialPort::SerialPortError error);
    void raise(int code);

    QSerialPort port_;
    QString device_;
    std::function<std::optional<SerialLineCounters>()> counterSource_;
    SerialLineCounters counters_;
    std::function<std::optional<SerialModemLines>()> modemSource_;
    QTimer stallTimer_;
};
