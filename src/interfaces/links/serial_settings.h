#pragma once
// The serial line as the [Serial] settings describe it: the device (COM port
// n is /dev/ttyS(n-1), or PortName names any device such as /dev/ttyUSB0),
// the speed, parity, data and stop bits and the handshaking.

#include <QSerialPort>
#include <QString>

struct SerialLineSettings {
    QString device;
    qint32 baud = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;
    // the settings text the drivers log ("9600,N,8,1")
    QString settingsText;
};

// The line of the [Serial] settings. Handshaking 0 is none, 1 XON/XOFF,
// 2 RTS/CTS, 3 RTS/CTS with XON/XOFF (a port does one: the hardware lines).
// False with `error` set for a value the line cannot take.
bool SerialLineFromSettings(SerialLineSettings& line, QString& error);

// The device of COM port `port` (1 → /dev/ttyS0), or `portName` when given.
QString SerialDeviceName(int port, const QString& portName);
