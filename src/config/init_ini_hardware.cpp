// [Hardware]: the instrument interface, the spectrometers and stage motors,
// the optional column, detector and stage hardware and the interface's
// network and device names.

#include "config/init_ini.h"
#include "config/init_ini_rows.h"
#include "config/settings.h"
#include "config/tables.h"
#include "shell/log.h"
#include "shell/shell_state.h"

using namespace ini;

namespace {

// These predicates read settings stored earlier in the same reading. Each row they gate must
// therefore come after the key it tests. InterfaceType is the first row, and each Present flag
// precedes the type rows that depend on it.
bool IsSX50() { return Settings.InterfaceType == 6; }
// The socket interface gates the WDS address and port rows, which must then be non-blank.
bool IsJeolSocket() { return Settings.InterfaceType == 2; }
// The Rlogin interface gates the address, login and password rows. It also selects the Jeol pre-
// and post-acquire defaults below.
bool IsJeolRlogin() { return Settings.InterfaceType == 7; }
// EDSInterfaceType is read before the EDS address and port rows that this gates, and those rows
// must then be non-blank.
bool HasEdsSocket() { return Settings.EDSInterfaceType == 2; }
// Each Has predicate tests a Present flag read earlier in this section. It is given to readWhen on
// the rows that follow that flag.
bool HasColumnCondition() { return Settings.ColumnConditionPresent; }
bool HasDetectorSlitSize() { return Settings.DetectorSlitSizePresent; }
bool HasDetectorSlitPosition() { return Settings.DetectorSlitPositionPresent; }
bool HasDetectorMode() { return Settings.DetectorModePresent; }
bool HasEdaxStage() { return Settings.EdaxStagePresent; }
bool HasTiltRotation() { return Settings.TiltRotationPresent; }

// Only the SX50 interface gets a column condition default, "hv15". Any other interface gets an
// empty string.
QString ColumnConditionDefault() { return IsSX50() ? QStringLiteral("hv15") : QString(); }
// With the Rlogin interface, the defaults are "eos_cmd pb off" before acquisition and "eos_cmd pb
// on" after it. With any other interface, both default to empty.
QString JeolPreAcquireDefault() {
    return IsJeolRlogin() ? QStringLiteral("eos_cmd pb off") : QString();
}
QString JeolPostAcquireDefault() {
    return IsJeolRlogin() ? QStringLiteral("eos_cmd pb on") : QString();
}

// The stage axes follow the spectrometer motors; then the motor counts are checked.
void SetStageMotorsAndCheckCounts(Reading& reading) {
    // Runs after the four count rows, so it uses the counts just read. The stage axes are numbered
    // right after the tunable spectrometers: with 2 tunable spectrometers, X, Y, Z and W become
    // motors 3, 4, 5 and 6.
    ConfigSettings& s = Settings;
    s.XMotor = s.NumberOfTunableSpecs + 1;
    s.YMotor = s.NumberOfTunableSpecs + 2;
    s.ZMotor = s.NumberOfTunableSpecs + 3;
    s.WMotor = s.NumberOfTunableSpecs + 4;
    const int spectrometers = s.NumberOfFixedSpecs + s.NumberOfTunableSpecs;
    // Having no spectrometers or no stage motors only writes a log line, and the checks go on.
    if (spectrometers < 1) IOWriteLog("Warning- No spectrometers defined in " + reading.path());
    if (s.NumberOfStageMotors < 1)
        IOWriteLog("Warning- No stage motors defined in " + reading.path());
    // The motor numbers are set before this check, so they stay assigned even when the total is
    // rejected. For example, 9 fixed plus 6 tunable is 15, which ends the reading if MaxScalers is
    // smaller.
    if (spectrometers > MaxScalers)
        reading.end("Too many total spectrometers defined in " + reading.path());
}

// Only a positive number of index positions is kept.
void ReadRotationMotorIndexNumber(Reading& reading) {
    // Read without a range row so the sign can be handled here. A configured -3 or 0 both store 0,
    // 6 stays 6, and 4 is the default passed to readInt.
    const int16_t positions = reading.readInt("RotationMotorIndexNumber", 4);
    Settings.RotationMotorIndexNumber = positions > 0 ? positions : 0;
}

// Runs right after the StageBacklashFlag row, so the single configured flag is copied to each of
// the X, Y and Z axis flags. There is no separate key per axis.
void CopyStageBacklashToAxes(Reading&) {
    Settings.StageBacklashFlagX = Settings.StageBacklashFlag;
    Settings.StageBacklashFlagY = Settings.StageBacklashFlag;
    Settings.StageBacklashFlagZ = Settings.StageBacklashFlag;
}

// PeakCenterMethod comes from [General], which is read earlier, and method 2 needs ROM peaking.
// When ROMPeakingPresent is false, a warning is shown and method 1 is stored instead. So 2 becomes
// 1, while 0 and 1 pass unchanged.
void CheckROMPeaking(Reading& reading) {
    if (Settings.PeakCenterMethod >= 2 && !Settings.ROMPeakingPresent) {
        reading.warn(
            "ROM Peaking was specified as the default peak center method, however ROM Peaking is "
            "not available in " +
            reading.path());
        // Only the setting in memory changes, and the value written in the file is left as it is.
        Settings.PeakCenterMethod = 1;
    }
}

// The parser leaves untouched any element its text does not reach, so every name is cleared first;
// otherwise earlier values would survive. Runs right after the CounterTimerDeviceName row has been
// length-checked. "IOMapper0,IOMapper1" then fills elements 1 and 2 and leaves element 0 and the
// rest empty.
void SplitCounterTimerDeviceNames(Reading&) {
    for (QString& name : Settings.CounterTimerDeviceNames) name.clear();
    // At most MaxCounterTimerDevices pieces are kept. Pieces are not trimmed, so a space after a
    // comma stays in the name.
    InitParseStringToString(Settings.CounterTimerDeviceName, ConfigSettings::MaxCounterTimerDevices,
                            Settings.CounterTimerDeviceNames);
}

// The row order carries the dependencies. The interface and the counts come first, and the helper
// steps sit right after the keys they use. The network rows follow EDSInterfaceType and
// InterfaceType. The column condition rows follow ColumnConditionPresent, and the detector, Edax
// and tilt type rows follow their Present flags.
Section MakeHardwareSection() {
    ConfigSettings& s = Settings;
    // NumberOfStageMotors takes only 0, 2, 3 or 4, so 1 is out of range. The detector, Edax and
    // tilt types take only 0, and CounterTimerType runs from -1 to 1. SX50InterfaceBoardType and
    // SX50nPacing use testWhen with IsSX50, not readWhen. The two Jeol strings are read for every
    // interface, with their defaults coming from the Rlogin-dependent functions. Rlogin_Password
    // has no check, so any text is kept.
    return {
        "Hardware",
        {
            Int("InterfaceType", &s.InterfaceType, 0, Range(0, 8),
                "Interface Type out of range in ")
                .ends(),
            Int("NumberOfFixedSpecs", &s.NumberOfFixedSpecs, 0, Range(0, 9),
                "Number Of Fixed Spectrometers out of range in ")
                .ends(),
            Int("NumberOfTunableSpecs", &s.NumberOfTunableSpecs, 0, Range(0, 6),
                "Number Of Tunable Spectrometers out of range in ")
                .ends(),
            Int("NumberOfStageMotors", &s.NumberOfStageMotors, 0, OneOf({0, 2, 3, 4}),
                "Number Of Stage Motors out of range in ")
                .ends(),
            SetStageMotorsAndCheckCounts,
            Bool("JoyStickPresent", &s.JoyStickPresent, false),
            Int("JoyStickType", &s.JoyStickType, 0, Range(0, 1), "Joystick Type out of range in "),
            Int("JoyStickXDeadBand", &s.JoyStickXDeadBand, 2000, Range(1, 32000),
                "Joystick X Axis Dead Band out of range in "),
            Int("JoyStickYDeadBand", &s.JoyStickYDeadBand, 2000, Range(1, 32000),
                "Joystick Y Axis Dead Band out of range in "),
            Int("JoyStickZDeadBand", &s.JoyStickZDeadBand, 2000, Range(1, 32000),
                "Joystick Z Axis Dead Band out of range in "),
            Bool("JoyStickXPolarity", &s.JoyStickXPolarity, false),
            Bool("JoyStickYPolarity", &s.JoyStickYPolarity, false),
            Bool("JoyStickZPolarity", &s.JoyStickZPolarity, false),
            Int("JoyStickXBufferSize", &s.JoyStickXBufferSize, 1000, Range(1, 32000),
                "Joystick X Axis Buffer Size out of range in "),
            Int("JoyStickYBufferSize", &s.JoyStickYBufferSize, 1000, Range(1, 32000),
                "Joystick Y Axis Buffer Size out of range in "),
            Int("JoyStickZBufferSize", &s.JoyStickZBufferSize, 100, Range(1, 32000),
                "Joystick Z Axis Buffer Size out of range in "),
            ReadRotationMotorIndexNumber,
            Int("RotationMotorDirectionType", &s.RotationMotorDirectionType, 0, Range(0, 1),
                "Rotation Motor Direction Type out of range in "),
            Bool("SpecBacklashFlag", &s.SpecBacklashFlag, false),
            Bool("StageBacklashFlag", &s.StageBacklashFlag, false),
            CopyStageBacklashToAxes,
            Int("SpecBacklashType", &s.SpecBacklashType, 1, Range(1, 2),
                "Spectrometer Backlash Type out of range in "),
            Int("StageBacklashType", &s.StageBacklashType, 1, Range(1, 2),
                "Stage Backlash Type out of range in "),
            Bool("FilamentStandbyPresent", &s.FilamentStandbyPresent, false),
            Int("FilamentStandbyType", &s.FilamentStandbyType, 0, Range(0, 1),
                "Filament Standby Type is out of range in "),
            Bool("EDSInterfacePresent", &s.EDSInterfacePresent, false),
            Int("EDSInterfaceType", &s.EDSInterfaceType, 0, Range(0, 4),
                "EDS Interface Type is out of range in "),
            Bool("EDSThinWindowPresent", &s.EDSThinWindowPresent, false),
            Text("EDS_IPAddress", &s.EDS_IPAddress, "", NotBlank(),
                 "EDS IP address (TCP/IP interface) is blank in ")
                .ends()
                .readWhen(HasEdsSocket),
            Text("EDS_ServicePort", &s.EDS_ServicePort, "", NotBlank(),
                 "EDS IP service port (TCP/IP interface) is blank in ")
                .ends()
                .readWhen(HasEdsSocket),
            Text("WDS_IPAddress", &s.WDS_IPAddress, "", NotBlank(),
                 "WDS IP address (TCP/IP interface) is blank in ")
                .ends()
                .readWhen(IsJeolSocket),
            Text("WDS_ServicePort", &s.WDS_ServicePort, "", NotBlank(),
                 "WDS IP service port (TCP/IP interface) is blank in ")
                .ends()
                .readWhen(IsJeolSocket),
            Text("Rlogin_IPAddress", &s.Rlogin_IPAddress, "", NotBlank(),
                 "Rlogin IP address (Rlogin interface) is blank in ")
                .ends()
                .readWhen(IsJeolRlogin),
            Text("Rlogin_Login", &s.Rlogin_Login, "", NotBlank(),
                 "Rlogin IP Login (Rlogin interface) is blank in ")
                .ends()
                .readWhen(IsJeolRlogin),
            Text("Rlogin_Password", &s.Rlogin_Password, "").readWhen(IsJeolRlogin),
            Bool("OperatingVoltagePresent", &s.OperatingVoltagePresent, false),
            Bool("BeamCurrentPresent", &s.BeamCurrentPresent, false),
            Bool("BeamSizePresent", &s.BeamSizePresent, false),
            Int("OperatingVoltageType", &s.OperatingVoltageType, 0, Range(0, 2),
                "Operating Voltage Type is out of range in "),
            Int("BeamCurrentType", &s.BeamCurrentType, 0, Range(0, 2),
                "Beam Current Type is out of range in "),
            Int("BeamSizeType", &s.BeamSizeType, 0, Range(0, 2),
                "Beam Size Type is out of range in "),
            Real("OperatingVoltageTolerance", &s.OperatingVoltageTolerance, 0.002,
                 Range(0.0001, 0.1), "Operating Voltage Tolerance out of range in "),
            Real("BeamCurrentTolerance", &s.BeamCurrentTolerance, 0.02, Range(0.0001, 0.1),
                 "Beam Current Tolerance out of range in "),
            Bool("MagnificationPresent", &s.MagnificationPresent, false),
            Int("MagnificationType", &s.MagnificationType, 0, Range(0, 1),
                "Magnification Type is out of range in "),
            Bool("AutoFocusPresent", &s.AutoFocusPresent, false),
            Int("AutoFocusType", &s.AutoFocusType, 0, Range(0, 1),
                "AutoFocus Type is out of range in "),
            Bool("ROMPeakingPresent", &s.ROMPeakingPresent, false),
            CheckROMPeaking,
            Int("ROMPeakingType", &s.ROMPeakingType, 0, Range(0, 1),
                "ROM Peaking Type is out of range in "),
            Int("CounterTimerType", &s.CounterTimerType, 0, Range(-1, 1),
                "Counter-Timer Type is out of range in ")
                .ends(),
            Text("CounterTimerDeviceName", &s.CounterTimerDeviceName, "IOMapper0",
                 LengthBetween(1, 128), "Counter-Timer device name is empty or too long in ")
                .ends(),
            SplitCounterTimerDeviceNames,
            Int("CounterTimerbeamChannel", &s.CounterTimerbeamChannel, 1, Range(0, 1),
                "Counter-Timer Beam Channel is out of range in ")
                .ends(),
            Bool("ReadOnlySpecPositions", &s.ReadOnlySpecPositions, false),
            Bool("ReadOnlyStagePositions", &s.ReadOnlyStagePositions, false),
            Bool("WriteOnlyPHAHardware", &s.WriteOnlyPHAHardware, true),
            Bool("StageMotorsAlwaysOn", &s.StageMotorsAlwaysOn, false),
            Int("SX50InterfaceBoardType", &s.SX50InterfaceBoardType, 1, Range(0, 2),
                "SX50 Interface Board Type is out of range in ")
                .ends()
                .testWhen(IsSX50),
            Text("SX50SEMDeviceName", &s.SX50SEMDeviceName, "IOMapper5", AtMost(128),
                 "SX50 SEM device name is too long in ")
                .ends(),
            Text("SX50WDSDeviceName", &s.SX50WDSDeviceName, "IOMapper6", AtMost(128),
                 "SX50 WDS device name is too long in ")
                .ends(),
            Text("SX50PreAcquireString", &s.SX50PreAcquireString, ""),
            Text("SX50PostAcquireString", &s.SX50PostAcquireString, ""),
            Int("SX50nPacing", &s.SX50nPacing, 2, Range(1, 50), "SX50 nPacing is out of range in ")
                .ends()
                .testWhen(IsSX50),
            Bool("SX50UseTripleRedundancyMotor", &s.SX50UseTripleRedundancyMotor, false),
            Bool("SX50UseTripleRedundancyCounter", &s.SX50UseTripleRedundancyCounter, false),
            Bool("SX50UseDriverLocking", &s.SX50UseDriverLocking, false),
            Bool("ColumnConditionPresent", &s.ColumnConditionPresent, false),
            Int("ColumnConditionType", &s.ColumnConditionType, 0, Range(0, 1),
                "Column Condition Type out of range in ")
                .ends()
                .readWhen(HasColumnCondition),
            Int("ColumnConditionMethod", &s.ColumnConditionMethod, 0, Range(0, 1),
                "Column Condition Method out of range in ")
                .ends()
                .readWhen(HasColumnCondition),
            Text("ColumnConditionString", &s.ColumnConditionString, "", AtMost(64),
                 "Column Condition String is too long in ")
                .defaultFrom(ColumnConditionDefault)
                .ends()
                .readWhen(HasColumnCondition),
            Bool("ScanRotationPresent", &s.ScanRotationPresent, false),
            Real("ScanRotation", &s.ScanRotation, 0.0, Range(0, 360),
                 "Scan Rotation out of range in "),
            Bool("DetectorSlitSizePresent", &s.DetectorSlitSizePresent, false),
            Bool("DetectorSlitPositionPresent", &s.DetectorSlitPositionPresent, false),
            Bool("DetectorModePresent", &s.DetectorModePresent, false),
            Int("DetectorSlitSizeType", &s.DetectorSlitSizeType, 0, OneOf({0}),
                "Detector Slit Size Type out of range in ")
                .ends()
                .readWhen(HasDetectorSlitSize),
            Int("DetectorSlitPositionType", &s.DetectorSlitPositionType, 0, OneOf({0}),
                "Detector Slit Position Type out of range in ")
                .ends()
                .readWhen(HasDetectorSlitPosition),
            Int("DetectorModeType", &s.DetectorModeType, 0, OneOf({0}),
                "Detector Mode Type out of range in ")
                .ends()
                .readWhen(HasDetectorMode),
            Bool("EdaxStagePresent", &s.EdaxStagePresent, false),
            Int("EdaxStageType", &s.EdaxStageType, 0, OneOf({0}),
                "Edax Stage Type out of range in ")
                .ends()
                .readWhen(HasEdaxStage),
            Bool("TiltRotationPresent", &s.TiltRotationPresent, false),
            Int("TiltRotationType", &s.TiltRotationType, 0, OneOf({0}),
                "Tilt Rotation Type out of range in ")
                .ends()
                .readWhen(HasTiltRotation),
            Bool("MoveAllStageMotorsHardwarePresent", &s.MoveAllStageMotorsHardwarePresent, false),
            Text("Jeol8900PreAcquireString", &s.Jeol8900PreAcquireString, "", AtMost(64),
                 "Jeol 8900 Pre Acquire String is too long in ")
                .defaultFrom(JeolPreAcquireDefault)
                .ends(),
            Text("Jeol8900PostAcquireString", &s.Jeol8900PostAcquireString, "", AtMost(64),
                 "Jeol 8900 Post Acquire String is too long in ")
                .defaultFrom(JeolPostAcquireDefault)
                .ends(),
        }};
}

}  // namespace

// Built once on the first call. The predicates and helper steps it holds are evaluated against
// whatever settings are stored when the section is read.
const Section& HardwareSection() {
    static const Section section = MakeHardwareSection();
    return section;
}
