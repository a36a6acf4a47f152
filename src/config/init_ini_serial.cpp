// [Serial]: the serial line of the serial interfaces.

#include "config/init_ini_rows.h"
#include "config/settings.h"

using namespace ini;

namespace {

constexpr int TracorInterface = 4;

// The TRACOR electronics answer only on a line without handshaking.
void CheckTracorHandshaking(Reading& reading) {
    if (Settings.InterfaceType == TracorInterface && Settings.SerialHandShaking != 0)
        reading.end("TRACOR interface requires no serial port handshaking in " + reading.path());
}

Section MakeSerialSection() {
    ConfigSettings& s = Settings;
    return {
        "Serial",
        {
            Int("Port", &s.SerialPort, 1, Range(1, 4), "Serial Port is out of range in "),
            Int("HandShaking", &s.SerialHandShaking, 1, Range(0, 3),
                "Serial HandShaking is out of range in "),
            CheckTracorHandshaking,
            // a speed above 32767 does not fit the setting and stops the reading
            Int("Baud", &s.SerialBaud, 9600, Range(110, 19200), "Serial Baud is out of range in "),
            Text("Parity", &s.SerialParity, "N", OneOfTexts({"E", "M", "N", "O", "S"}),
                 "Serial Parity out of range in "),
            Int("DataBits", &s.SerialDataBits, 8, Range(4, 8),
                "Serial DataBits is out of range in "),
            Int("StopBits", &s.SerialStopBits, 1, Range(1, 2),
                "Serial StopBits is out of range in "),
            // a device path (/dev/ttyUSB0) that replaces Port, for USB serial adapters
            Text("PortName", &s.SerialPortName, ""),
        }};
}

}  // namespace

const Section& SerialSection() {
    static const Section section = MakeSerialSection();
    return section;
}
