#include "interfaces/links/serial_link.h"

#include <linux/serial.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include "interfaces/links/link_trace.h"
#include "shell/comm_events.h"
#include "shell/shell_state.h"

namespace {

std::optional<SerialLineCounters> KernelCounters(const QSerialPort& port) {
    if (!port.isOpen()) return std::nullopt;
    serial_icounter_struct icount{};
    if (ioctl(static_cast<int>(port.handle()), TIOCGICOUNT, &icount) != 0)
        return std::nullopt;  // a pseudo-terminal counts nothing
    return SerialLineCounters{icount.brk, icount.frame, icount.overrun, icount.buf_overrun,
                              icount.parity};
}

std::optional<SerialModemLines> KernelModemLines(const QSerialPort& port) {
    if (!port.isOpen()) return std::nullopt;
    int bits = 0;
    if (ioctl(static_cast<int>(port.handle()), TIOCMGET, &bits) != 0)
        return std::nullopt;  // a pseudo-terminal has no modem lines
    return SerialModemLines{(bits & TIOCM_CTS) != 0, (bits & TIOCM_DSR) != 0,
                            (bits & TIOCM_CAR) != 0};
}

// A device that has gone (a USB adapter pulled out, the far end of a
// pseudo-terminal closed) hangs the line up; its first sign may be a failed
// read rather than the port's resource error.
bool DeviceGone(const QSerialPort& port, const QString& device) {
    if (!QFileInfo::exists(device)) return true;
    if (!port.isOpen()) return false;
    pollfd p{static_cast<int>(port.handle()), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

constexpr int kDefaultStallMilliseconds = 2000;

}  // namespace

QList<int> SerialEventsBetween(const SerialLineCounters& before, const SerialLineCounters& after) {
    QList<int> codes;
    if (after.breaks > before.breaks) codes << 1001;
    if (after.framing > before.framing) codes << 1004;
    if (after.overruns > before.overruns) codes << 1006;
    if (after.bufferOverruns > before.bufferOverruns) codes << 1008;
    if (after.parity > before.parity) codes << 1009;
    return codes;
}

QList<int> SerialStallEvents(const SerialModemLines& lines) {
    QList<int> codes;
    if (!lines.clearToSend) codes << 1002;
    if (!lines.dataSetReady) codes << 1003;
    if (!lines.carrierDetect) codes << 1007;
    return codes;
}

SerialLink::SerialLink(QObject* parent) : ByteLink("CommSerialPort", parent) {
    counterSource_ = [this] { return KernelCounters(port_); };
    modemSource_ = [this] { return KernelModemLines(port_); };
    stallTimer_.setSingleShot(true);
    stallTimer_.setInterval(kDefaultStallMilliseconds);
    connect(&stallTimer_, &QTimer::timeout, this,
            [this] { checkStalledOutput(port_.isOpen() ? port_.bytesToWrite() : 0); });
    connect(&port_, &QSerialPort::readyRead, this, &SerialLink::readAvailable);
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialLink::onPortError);
}

SerialLink::~SerialLink() {
    disconnect(&port_, nullptr, this, nullptr);
    port_.close();
}

bool SerialLink::open(const SerialLineSettings& line) {
    close();
    resetState();
    device_ = line.device;
    // a serial port is a character device; a folder or a plain file named
    // instead would fail with no reason ("No error") or an odd one
    struct stat status {};
    if (::stat(QFile::encodeName(line.device).constData(), &status) == 0 &&
        !S_ISCHR(status.st_mode)) {
        setLastError("Cannot open serial port " + line.device + ": " +
                     (S_ISDIR(status.st_mode) ? "it is a folder, not a serial device"
                                              : "it is a file, not a serial device"));
        return false;
    }
    port_.setPortName(line.device);
    port_.setReadBufferSize(0);
    // The device's lock file may outlive the device for a moment: a
    // pseudo-terminal's number is handed on as soon as its last user closes
    // it, before that user has taken its lock away. Such a lock clears within
    // milliseconds (longer on a loaded machine), so a refusal while the
    // device itself is open to us is tried again for up to two seconds, with
    // the event loop running between the tries (the window stays alive,
    // Cancel ends it). A refusal of the device itself (its permissions) ends
    // at once.
    if (!port_.open(QIODevice::ReadWrite) && port_.error() == QSerialPort::PermissionError &&
        ::access(QFile::encodeName(line.device).constData(), R_OK | W_OK) == 0) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 2000 && !Shell.CancelRequested) {
            QEventLoop pause;
            QTimer::singleShot(20, &pause, &QEventLoop::quit);
            pause.exec();
            if (port_.open(QIODevice::ReadWrite) || port_.error() != QSerialPort::PermissionError)
                break;
        }
    }
    if (!port_.isOpen()) {
        setLastError("Cannot open serial port " + line.device + ": " + port_.errorString());
        return false;
    }
    // the settings go on after opening: that is when the device takes them
    const bool set = port_.setBaudRate(line.baud) && port_.setParity(line.parity) &&
                     port_.setDataBits(line.dataBits) && port_.setStopBits(line.stopBits) &&
                     port_.setFlowControl(line.flowControl);
    if (!set) {
        setLastError("Cannot set " + line.settingsText + " on serial port " + line.device + ": " +
                     port_.errorString());
        port_.close();
        return false;
    }
    counters_ = counterSource_().value_or(SerialLineCounters{});
    LinkTraceEvent(name(), "opened " + line.device + " " + line.settingsText);
    return true;
}

bool SerialLink::isOpen() const { return port_.isOpen() && !lost(); }

void SerialLink::close() {
    stallTimer_.stop();
    if (!port_.isOpen()) return;
    port_.close();
    LinkTraceEvent(name(), "closed");
}

void SerialLink::setCounterSource(std::function<std::optional<SerialLineCounters>()> source) {
    counterSource_ = std::move(source);
    counters_ = counterSource_().value_or(SerialLineCounters{});
}

void SerialLink::checkLineErrors() {
    const std::optional<SerialLineCounters> now = counterSource_();
    if (!now) return;
    const QList<int> codes = SerialEventsBetween(counters_, *now);
    counters_ = *now;
    for (int code : codes) raise(code);
}

bool SerialLink::writeBytes(const QByteArray& bytes) {
    if (port_.bytesToWrite() + bytes.size() > OutBufferSize) {
        raise(1010);
        setLastError(CommSerialPortEventText(1010));
        return false;
    }
    if (port_.write(bytes) != bytes.size()) {
        setLastError("Cannot write to serial port " + device_ + ": " + port_.errorString());
        return false;
    }
    // out now, not on the next turn of the event loop: the reply can only
    // come once the request has left
    port_.flush();
    if (port_.bytesToWrite() > 0) stallTimer_.start();
    return true;
}

void SerialLink::checkStalledOutput(qint64 pendingBytes) {
    if (pendingBytes <= 0) return;
    const std::optional<SerialModemLines> lines = modemSource_();
    if (!lines) return;
    for (int code : SerialStallEvents(*lines)) raise(code);
}

void SerialLink::discardOutput() {
    if (port_.isOpen()) port_.clear(QSerialPort::AllDirections);
}

void SerialLink::readAvailable() {
    checkLineErrors();
    appendReceived(port_.readAll());
}

void SerialLink::onPortError(QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::NoError:
            return;
        case QSerialPort::ResourceError:
            // the device went away: the port is useless from here on
            port_.clearError();
            port_.close();
            reportLost("Serial port " + device_ + " is no longer available");
            return;
        case QSerialPort::ReadError:
        case QSerialPort::WriteError:
        case QSerialPort::TimeoutError:
        case QSerialPort::UnknownError:
            if (DeviceGone(port_, device_)) {
                port_.clearError();
                port_.close();
                reportLost("Serial port " + device_ + " is no longer available");
                return;
            }
            checkLineErrors();
            reportError(port_.errorString());
            port_.clearError();
            return;
        default:
            return;
    }
}

void SerialLink::raise(int code) {
    CommSerialPortOnComm(code);
    noteShownFailure(CommSerialPortEventText(code));
    emit commEvent(code);
}
