#include "interfaces/sesame/sesame_interface.h"

#include <memory>

#include "config/settings.h"
#include "config/tables.h"
#include "interfaces/boards/counter_timer.h"
#include "interfaces/links/link_exchange.h"
#include "interfaces/links/serial_link.h"
#include "interfaces/sesame/sesame_protocol.h"
#include "realtime/realtime_detector.h"
#include "shell/clock.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "shell/misc_delay.h"
#include "shell/misc_lookup.h"
#include "shell/number_format.h"
#include "shell/shell_state.h"

namespace {

// open from SESAMEInitInterface to SESAMECloseInterface
std::unique_ptr<SerialLink> Port;

void DebugLine(const QString& text) {
    if (Shell.DebugMode) IOWriteLog(text);
}

bool PortUsable() { return Port && Port->isOpen(); }

// The beam off the sample after a failure, without a reply to wait for and
// without a message of its own: the failure's message is the one shown.
void InsertFaradayCupQuietly() {
    if (!PortUsable()) return;
    const QString command = SesameFaradayCommand(1);
    DebugLine("SESAME string output: " + command);
    Port->write(SesameCommandBytes(command));
}

// What every failure of the line exchange does after its message: the line
// cleared, the beam off the sample. The clearing comes first: it discards
// unsent output, the Faraday command with it. The message has set ErrorFlag.
void AfterLinkFailure() {
    if (Port) Port->clear();
    InsertFaradayCupQuietly();
    Shell.ErrorFlag = true;
}

// A failure the driver finds in a reply: the beam off first, then the message.
void Fail(const char* procedure, const QString& text) {
    InsertFaradayCupQuietly();
    ReportFailure(procedure, text);
}

// False after a message when there is no line to talk on. A line that went
// away (the device unplugged, the controller's end closed) has shown that
// once; the calls after it fail quietly, so the timers that keep asking give
// no message a tick.
bool PortOrFail(const char* procedure) {
    if (Port && Port->lost() && Port->failureShown()) {
        Shell.ErrorFlag = true;
        return false;
    }
    if (Port) return true;
    ReportFailure(procedure, "CommSerialPort is not open");
    return false;
}

// One command with no answer; false (ErrorFlag set) when it could not be sent.
bool Send(const QString& command) {
    SESAMEStringOutput(command);
    return !Shell.ErrorFlag;
}

// One inquiry and its reply line.
bool Ask(const QString& command, QString& reply) {
    reply = command;
    SESAMEString(1, reply);
    return !Shell.ErrorFlag;
}

QString Label(int motor) { return Tables.MotorLabels[motor].trimmed(); }

bool IsStageMotor(int motor) { return motor > Settings.NumberOfTunableSpecs; }

int StageAxis(int motor) { return motor - Settings.NumberOfTunableSpecs; }

// The spectrometer of a scaler: the interface has no fixed spectrometers.
int16_t SpectrometerOf(int16_t scaler) {
    return static_cast<int16_t>(scaler - Settings.NumberOfFixedSpecs);
}

QString Unexpected(const QString& command, const QString& reply) {
    return "Unexpected SESAME reply to " + command + ": " + reply;
}

// Asks "STATUS channel": the status, or none after a message (`errorText`
// followed by the reply for an error number).
std::optional<SesameStatus> AskStatus(const char* procedure, int channel,
                                      const QString& errorText) {
    const QString command = SesameStatusCommand(channel);
    QString reply;
    if (!Ask(command, reply)) return std::nullopt;
    const std::optional<SesameStatus> status = SesameParseStatus(reply);
    if (!status) {
        Fail(procedure, Unexpected(command, reply));
        return std::nullopt;
    }
    if (*status == SesameStatus::Error) {
        Fail(procedure, errorText + reply);
        return std::nullopt;
    }
    return status;
}

}  // namespace

SerialLink* SESAMEPort() { return Port.get(); }

// --- the line exchange ---

void SESAMEStringOutput(const QString& text) {
    RunProcedure("SESAMEStringOutput", [&] {
        if (!PortOrFail("SESAMEStringOutput")) return;
        DebugLine("SESAME string output: " + text);
        LinkExchange exchange(*Port, "SESAMEStringOutput", SesameReplySeconds);
        if (!exchange.send(SesameCommandBytes(text))) AfterLinkFailure();
    });
}

QString SESAMEStringInput() {
    return RunProcedure("SESAMEStringInput", [&]() -> QString {
        if (!PortOrFail("SESAMEStringInput")) return {};
        LinkExchange exchange(*Port, "SESAMEStringInput", SesameReplySeconds);
        QByteArray taken;
        const ReplyEnd end = ReplyEnd::Predicate(SesameReplyLength, "a SESAME reply line");
        if (!exchange.read(end, taken)) {
            AfterLinkFailure();
            return {};
        }
        const SesameReplyLine line = SesameReadReplyLine(taken);
        switch (line.check) {
            case SesameLineCheck::TooLong:
                ReportFailure("SESAMEStringInput", "Input string is too long");
                AfterLinkFailure();
                return {};
            case SesameLineCheck::Empty:
                ReportFailure("SESAMEStringInput", "Input string is zero length");
                AfterLinkFailure();
                return {};
            case SesameLineCheck::Ok:
                break;
        }
        DebugLine("SESAME string input: " + line.text);
        return line.text;
    });
}

void SESAMEString(int16_t mode, QString& text) {
    RunProcedure("SESAMEString", [&] {
        if (!PortOrFail("SESAMEString")) return;
        // a reply that came after its wait ended (Cancel, a time-out) must not
        // pass for the answer to this inquiry
        if (mode == 1 && Port->bytesAvailable() > 0) Port->takeAll();
        SESAMEStringOutput(text);
        if (Shell.ErrorFlag || mode != 1) return;
        text = SESAMEStringInput();
    });
}

void SESAMEStringClear() {
    RunProcedure("SESAMEStringClear", [] {
        if (Port) Port->clear();
    });
}

// --- open and close ---

void SESAMEInitInterface() {
    RunProcedure("SESAMEInitInterface", [] {
        if (Settings.NumberOfFixedSpecs > 0)
            return ReportFailure("SESAMEInitInterface",
                                 "The SESAME interface does not support FIXED spectrometers");
        if (Settings.NumberOfStageMotors == 4)
            return ReportFailure("SESAMEInitInterface",
                                 "The SESAME interface does not support a W (rotation) motor");
        OpenInterfaceCounterTimer();
        if (Shell.ErrorFlag) return;

        IOWriteLog("Initializing Serial Port");
        SerialLineSettings line;
        QString error;
        if (!SerialLineFromSettings(line, error))
            return ReportFailure("SESAMEInitInterface", error);
        Port = std::make_unique<SerialLink>();
        if (!Port->open(line)) {
            const QString text = Port->lastError();
            Port.reset();
            return ReportFailure("SESAMEInitInterface", text);
        }

        IOWriteLog("Initializing SESAME ROM Interface");
        if (!Send("")) return;
        QString reply;
        if (!Ask("INQ AUTOBL", reply)) return;
        SESAME.SavedAutoBaseline = reply.left(1);
        if (!Send("AUTOBL N")) return;

        IOWriteLog("Initializing SESAME Spectrometer Idle Currents");
        for (int16_t s = 1; s <= Settings.NumberOfTunableSpecs; ++s) {
            if (!Send(SesameSelectSpectrometerCommand(s)) || !Send("SPIDLE 1")) return;
        }

        IOWriteLog("Setting SESAME Screen Blanking Timeout");
        if (!Send("BLANK 30")) return;
        IOWriteLog("SESAME ROM Interface Initialized");

        IOWriteLog("Setting PHA Deadtimes to Zero...");
        for (int16_t s = 1; s <= Settings.NumberOfTunableSpecs; ++s) {
            if (!Send(SesameSelectSpectrometerCommand(s)) || !Send("DEDTIM 0")) return;
        }
        IOWriteLog("PHA Deadtimes Set to Zero");
    });
}

void SESAMECloseInterface() {
    RunProcedure("SESAMECloseInterface", [] {
        CloseInterfaceCounterTimer();
        IOWriteLog("Closing SESAME interface");
        if (PortUsable() && !SESAME.SavedAutoBaseline.isEmpty()) {
            Send("AUTOBL " + SESAME.SavedAutoBaseline);
            // the automation takes the last command before the line goes
            MiscDelay(Settings.RealTimeInterval, Clock::now());
        }
        Shell.ErrorFlag = false;
        if (Port) Port->close();
        Port.reset();
    });
}

// --- operations ---

void SESAMEFaraday(int16_t mode) {
    RunProcedure("SESAMEFaraday", [&] { Send(SesameFaradayCommand(mode)); });
}

void SESAMEStartCounts(int16_t scaler, float& countTime, int32_t, int16_t, const SampleSetup&) {
    RunProcedure("SESAMEStartCounts", [&] {
        const int16_t s = SpectrometerOf(scaler);
        if (!Send(SesameCountTimeCommand(s, countTime))) return;
        Send(SesameCountStartCommand(Label(s)));
    });
}

bool SESAMEGetCounts(int16_t scaler, float& counts, float& countTime, int16_t) {
    return RunProcedure("SESAMEGetCounts", [&]() -> bool {
        const int16_t s = SpectrometerOf(scaler);
        const std::optional<SesameStatus> status =
            AskStatus("SESAMEGetCounts", s, "Error reading x-ray counts, SESAME error number = ");
        if (!status) return false;
        // the time and the counts so far are read also while it still counts
        QString command = SesameCountTimeInquiry(Label(s));
        QString reply;
        if (!Ask(command, reply)) return false;
        const std::optional<float> time = SesameParseCountTime(reply);
        if (!time) {
            Fail("SESAMEGetCounts", Unexpected(command, reply));
            return false;
        }
        command = SesameCountsInquiry(Label(s));
        if (!Ask(command, reply)) return false;
        const std::optional<float> got = SesameParseCounts(reply);
        if (!got) {
            Fail("SESAMEGetCounts", Unexpected(command, reply));
            return false;
        }
        countTime = *time;
        counts = *got;
        return *status == SesameStatus::Done;
    });
}

void SESAMEStopAllCounters() {
    RunProcedure("SESAMEStopAllCounters", [] {
        if (!Send(SesameStopAllCommand)) return;
        MiscDelay(0.2, Clock::now());
    });
}

void SESAMEStopAllMotors() {
    RunProcedure("SESAMEStopAllMotors", [] {
        if (!Send(SesameStopAllCommand)) return;
        MiscDelay(0.2, Clock::now());
    });
}

void SESAMEMoveMotor(int16_t motor, float position) {
    RunProcedure("SESAMEMoveMotor", [&] {
        Send(IsStageMotor(motor) ? SesameStageMoveCommand(Label(motor), position)
                                 : SesameSpectrometerMoveCommand(Label(motor), position));
    });
}

bool SESAMEGetMotorStatus(int16_t motor) {
    return RunProcedure("SESAMEGetMotorStatus", [&]() -> bool {
        const int channel =
            IsStageMotor(motor) ? SesameStageStatusChannel(StageAxis(motor)) : motor;
        const std::optional<SesameStatus> status = AskStatus(
            "SESAMEGetMotorStatus", channel, "Motor status error, SESAME error number = ");
        return status && *status == SesameStatus::Done;
    });
}

float SESAMEGetMotorPosition(int16_t motor) {
    return RunProcedure("SESAMEGetMotorPosition", [&]() -> float {
        const bool stage = IsStageMotor(motor);
        const QString command = stage ? SesameStagePositionInquiry(Label(motor))
                                      : SesameSpectrometerPositionInquiry(Label(motor));
        QString reply;
        if (!Ask(command, reply)) return 0.0f;
        const std::optional<float> position =
            stage ? SesameParseStagePosition(reply) : SesameParseSpectrometerPosition(reply);
        if (!position) {
            Fail("SESAMEGetMotorPosition", Unexpected(command, reply));
            return 0.0f;
        }
        return *position;
    });
}

void SESAMEChangeCrystal(int16_t spectrometer, const QString& crystal) {
    RunProcedure("SESAMEChangeCrystal", [&] {
        if (!Send(SesameSelectSpectrometerCommand(spectrometer))) return;
        Send(SesameCrystalCommand(crystal));
    });
}

bool SESAMEGetCrystalStatus(int16_t spectrometer) {
    return RunProcedure("SESAMEGetCrystalStatus", [&]() -> bool {
        const float delay = Tables.CrystalFlipDelays[Settings.NumberOfFixedSpecs + spectrometer];
        if (delay != -1.0f) {
            // the flip takes a known time: wait it out (Cancel ends it)
            MiscDelay(delay == 0.0f ? 2.0 : delay, Clock::now());
            return !Shell.ErrorFlag;
        }
        const std::optional<SesameStatus> status = AskStatus(
            "SESAMEGetCrystalStatus", spectrometer, "Crystal status error, SESAME error number = ");
        return status && *status == SesameStatus::Done;
    });
}

void SESAMEGetCrystalPosition(int16_t spectrometer, QString& crystal) {
    RunProcedure("SESAMEGetCrystalPosition", [&] {
        QString reply;
        if (!Ask(SesameCrystalInquiry(spectrometer), reply)) return;
        const QString name = SesameCrystalName(reply);
        const int16_t scaler = static_cast<int16_t>(Settings.NumberOfFixedSpecs + spectrometer);
        const int16_t index = MiscGetCrystalIndex(scaler, name);
        if (Shell.ErrorFlag) return;
        if (index < 1)
            return Fail(
                "SESAMEGetCrystalPosition",
                name + " is not a valid crystal on spectrometer " + NumberText(spectrometer));
        crystal = Tables.ScalerCrystalNames[scaler][index];
    });
}

void SESAMESetPHAParameters(int16_t scaler, float baseline, float window, float gain, float bias,
                            int16_t mode, float) {
    RunProcedure("SESAMESetPHAParameters", [&] {
        if (!SesameGainIsValid(gain))
            return Fail("SESAMESetPHAParameters",
                        NumberText(gain) + " is not a valid value for the gain parameter");
        SesamePhaRequest request;
        request.spectrometer = SpectrometerOf(scaler);
        request.label = Label(request.spectrometer);
        request.baseline = baseline * Tables.BaselineFactors[scaler];
        request.window = window * Tables.WindowFactors[scaler];
        request.gain = gain * Tables.GainFactors[scaler];
        request.bias = bias * Tables.BiasFactors[scaler];
        request.mode = mode;
        request.maxVoltage = MaxPHAVoltage();
        request.hardwarePresent = Settings.PHAHardwarePresent;
        request.gainBiasPresent = Settings.PHAGainBiasPresent;
        request.integralDifferentialPresent = Settings.PHAInteDiffPresent;
        for (const QString& command : SesamePhaCommands(request))
            if (!Send(command)) return;
    });
}

void SESAMEFilamentStandby(int16_t) {
    // the automation has no filament standby: nothing to send
    RunProcedure("SESAMEFilamentStandby", [] {});
}
