/*
 * Turns the [Serial] settings into the line a serial link opens with: the device, speed, parity,
 * data and stop bits, handshaking and the text the drivers log. The first value the line cannot
 * take stops it with a message, leaving the line partly filled.
 */
#include "interfaces/links/serial_settings.h"

#include "config/settings.h"

QString SerialDeviceName(int port, const QString& portName) {
    // A non-blank PortName wins, trimmed; otherwise COM port 3 gives /dev/ttyS2.
    if (!portName.trimmed().isEmpty()) return portName.trimmed();
    return "/dev/ttyS" + QString::number(port - 1);
}

bool SerialLineFromSettings(SerialLineSettings& line, QString& error) {
    const ConfigSettings& s = Settings;
    line.device = SerialDeviceName(s.SerialPort, s.SerialPortName);
    line.baud = s.SerialBaud;

    // Case and spaces are ignored, so " e" is even parity, and the upper-case letter is what
    // settingsText shows.
    const QString parity = s.SerialParity.trimmed().toUpper();
    if (parity == "N")
        line.parity = QSerialPort::NoParity;
    else if (parity == "E")
        line.parity = QSerialPort::EvenParity;
    else if (parity == "O")
        line.parity = QSerialPort::OddParity;
    else if (parity == "M")
        line.parity = QSerialPort::MarkParity;
    else if (parity == "S")
        line.parity = QSerialPort::SpaceParity;
    else {
        error = "Serial Parity " + s.SerialParity + " is not one of E, M, N, O, S";
        return false;
    }

    if (s.SerialDataBits < 5 || s.SerialDataBits > 8) {
        error = "Serial DataBits " + QString::number(s.SerialDataBits) +
                " cannot be used on this system's serial ports (5 to 8)";
        return false;
    }
    line.dataBits = static_cast<QSerialPort::DataBits>(s.SerialDataBits);
    // Any stop-bit value other than 2 gives one stop bit.
    line.stopBits = s.SerialStopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop;

    switch (s.SerialHandShaking) {
        case 0:
            line.flowControl = QSerialPort::NoFlowControl;
            break;
        case 1:
            line.flowControl = QSerialPort::SoftwareControl;
            break;
        // Handshaking 2, 3 and any value besides 0 and 1 select RTS/CTS.
        default:
            line.flowControl = QSerialPort::HardwareControl;
            break;
    }
    // 9600 baud, parity "n", 8 data bits and stop bits 1 give "9600,N,8,1".
    line.settingsText = QString::number(s.SerialBaud) + "," + parity + "," +
                        QString::number(s.SerialDataBits) + "," + QString::number(s.SerialStopBits);
    return true;
}
