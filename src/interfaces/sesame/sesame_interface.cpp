/*
 * Runs the SESAME automation over one serial port: operations are text commands, and an inquiry is
 * a command followed by one reply line that the routines parse through sesame_protocol. Commands
 * go out through SESAMEStringOutput and replies come back through SESAMEStringInput, each as one
 * bounded LinkExchange, and success is read back from Shell.ErrorFlag rather than returned.
 * SESAMEInitInterface must run first: it opens the counter/timer and the port, saves the
 * automation's AUTOBL setting and prepares the spectrometers; SESAMECloseInterface puts AUTOBL
 * back and closes. Each public routine runs inside RunDriverProcedure under its own name.
 */
#include "interfaces/sesame/sesame_interface.h"

#include <memory>

#include "config/misc_lookup.h"
#include "config/settings.h"
#include "config/tables.h"
#include "interfaces/boards/counter_timer.h"
#include "interfaces/links/link_exchange.h"
#include "interfaces/driver_services.h"
#include "interfaces/links/driver_serial_port.h"
#include "interfaces/sesame/sesame_protocol.h"
#include "realtime/realtime_detector.h"
#include "shell/clock.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "shell/misc_delay.h"
#include "shell/number_format.h"
#include "shell/shell_state.h"

namespace {

// open from SESAMEInitInterface to SESAMECloseInterface
DriverSerialPort Port;

void DebugLine(const QString& text) {
    if (Shell.DebugMode) IOWriteLog(text);
}

// Checks the port without naming a procedure; the close and the beam-off use it.
bool PortUsable() { return Port && Port->isOpen(); }

// What every failure of the line exchange leaves behind: the beam has gone
// off the sample before the message (SESAMEBeamOff, which clears the line);
// a cancelled wait leaves a reply half read, which goes.
void AfterLinkFailure(const LinkExchange& exchange) {
    // Only a cancelled wait clears the line; ErrorFlag is set in every case, and Send and Ask read
    // that flag.
    if (exchange.lastEnd() == ExchangeEnd::Cancelled && Port) Port->clear();
    Shell.ErrorFlag = true;
}

// A failure the driver finds in a reply: the beam off first, then the message.
void Fail(const char* procedure, const QString& text) { ReportInstrumentFailure(procedure, text); }

bool PortOrFail(const char* procedure) { return Port.usable(procedure); }

// Gives the automation `seconds` to take the commands it was sent (no reply
// comes); Cancel ends it. False with ErrorFlag set when it ended early.
bool LetTheAutomationTakeIt(const char* procedure, double seconds) {
    if (!Port.usable(procedure)) return false;
    // The exchange's bound equals the rest, so the whole rest fits within it.
    LinkExchange exchange(*Port.link(), procedure, seconds);
    return exchange.rest(seconds);
}

// One command with no answer; false (ErrorFlag set) when it could not be sent.
bool Send(const QString& command) {
    SESAMEStringOutput(command);
    // The output routine returns nothing, so the result is what ErrorFlag holds afterwards.
    return !Shell.ErrorFlag;
}

// One inquiry and its reply line.
bool Ask(const QString& command, QString& reply) {
    // SESAMEString takes the text to send and gives back the reply in the same string, so the
    // command goes in through reply; mode 1 asks for the reply.
    reply = command;
    SESAMEString(1, reply);
    return !Shell.ErrorFlag;
}

QString Label(int motor) { return Tables.MotorLabels[motor].trimmed(); }

// With 4 tunable spectrometers, motor 5 is a stage motor and StageAxis gives it axis 1; motors 1
// to 4 are spectrometers.
bool IsStageMotor(int motor) { return motor > Settings.NumberOfTunableSpecs; }

int StageAxis(int motor) { return motor - Settings.NumberOfTunableSpecs; }

// The spectrometer of a scaler: the interface has no fixed spectrometers.
int16_t SpectrometerOf(int16_t scaler) {
    // With 2 fixed spectrometers in the settings, scaler 5 is spectrometer 3; with none, scaler
    // and spectrometer are the same number.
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
    // Three outcomes give none: no reply (ErrorFlag already set), a reply that is no status, or an
    // error status. The last two are reported here.
    if (!Ask(command, reply)) return std::nullopt;
    const std::optional<SesameStatus> status = SesameParseStatus(reply);
    if (!status) {
        Fail(procedure, Unexpected(command, reply));
        return std::nullopt;
    }
    if (*status == SesameStatus::Error) {
        // The reply, which carries the error number, is appended to errorText.
        Fail(procedure, errorText + reply);
        return std::nullopt;
    }
    return status;
}

}  // namespace

SerialLink* SESAMEPort() { return Port.link(); }

// --- the line exchange ---

void SESAMEStringOutput(const QString& text) {
    RunDriverProcedure("SESAMEStringOutput", [&] {
        if (!PortOrFail("SESAMEStringOutput")) return;
        DebugLine("SESAME string output: " + text);
        LinkExchange exchange(*Port.link(), "SESAMEStringOutput", SesameReplySeconds);
        // A send that fails goes to AfterLinkFailure, which sets ErrorFlag.
        if (!exchange.send(SesameCommandBytes(text))) AfterLinkFailure(exchange);
    });
}

QString SESAMEStringInput() {
    return RunDriverProcedure("SESAMEStringInput", [&]() -> QString {
        if (!PortOrFail("SESAMEStringInput")) return {};
        LinkExchange exchange(*Port.link(), "SESAMEStringInput", SesameReplySeconds);
        QByteArray taken;
        // The read ends when SesameReplyLength finds a whole line in what has come.
        const ReplyEnd end = ReplyEnd::Predicate(SesameReplyLength, "a SESAME reply line");
        if (!exchange.read(end, taken)) {
            AfterLinkFailure(exchange);
            return {};
        }
        // The line is checked before use: too long and empty are failures with their own message
        // and give an empty string.
        const SesameReplyLine line = SesameReadReplyLine(taken);
        switch (line.check) {
            case SesameLineCheck::TooLong:
                // the rest of the line may still be on its way: it is no reply
                Port->setReplyMayBeLate(true);
                Fail("SESAMEStringInput", "Input string is too long");
                return {};
            case SesameLineCheck::Empty:
                Fail("SESAMEStringInput", "Input string is zero length");
                return {};
            case SesameLineCheck::Ok:
                break;
        }
        DebugLine("SESAME string input: " + line.text);
        return line.text;
    });
}

void SESAMEString(int16_t mode, QString& text) {
    RunDriverProcedure("SESAMEString", [&] {
        if (!PortOrFail("SESAMEString")) return;
        SESAMEStringOutput(text);
        // No reply is read after a failed send, nor for any mode but 1.
        if (Shell.ErrorFlag || mode != 1) return;
        text = SESAMEStringInput();
    });
}

void SESAMEStringClear() {
    RunDriverProcedure("SESAMEStringClear", [] {
        // Nothing happens when the port was never opened.
        if (Port) Port->clear();
    });
}

// --- open and close ---

void SESAMEInitInterface() {
    RunDriverProcedure("SESAMEInitInterface", [] {
        InterfaceOpening opening;
        // The counter/timer opens before the port. opening.succeeded() is reached only when every
        // step below worked; each return before it leaves the opening without it.
        if (!opening.openCounterTimer()) return;

        IOWriteLog("Initializing Serial Port");
        if (!Port.open("SESAMEInitInterface")) return;
        // a reply is a bare line: one that comes after its wait ended must
        // not answer the next inquiry
        Port->setRepliesCarryNoIdentity(true);

        IOWriteLog("Initializing SESAME ROM Interface");
        if (!Send("")) return;
        QString reply;
        if (!Ask("INQ AUTOBL", reply)) return;
        // Only the first character of the reply is kept, for SESAMECloseInterface to send back;
        // AUTOBL N then holds for the session.
        SESAME.SavedAutoBaseline = reply.left(1);
        if (!Send("AUTOBL N")) return;

        IOWriteLog("Initializing SESAME Spectrometer Idle Currents");
        for (int16_t s = 1; s <= Settings.NumberOfTunableSpecs; ++s) {
            // Each spectrometer is selected before its SPIDLE command; the first failing send ends
            // the opening.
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
        opening.succeeded();
    });
}

void SESAMECloseInterface() {
    RunDriverProcedure("SESAMECloseInterface", [] {
        CloseInterfaceCounterTimer();
        IOWriteLog("Closing SESAME interface");
        // AUTOBL is restored only when a value was saved, which an opening does once INQ AUTOBL
        // has answered.
        if (PortUsable() && !SESAME.SavedAutoBaseline.isEmpty()) {
            // the automation takes the last command before the line goes
            if (Send("AUTOBL " + SESAME.SavedAutoBaseline))
                LetTheAutomationTakeIt("SESAMECloseInterface", Settings.RealTimeInterval);
        }
        // The flag is cleared so a failed restore does not outlast the close, and the port closes
        // in every case.
        Shell.ErrorFlag = false;
        Port.close();
    });
}

// --- operations ---

void SESAMEFaraday(int16_t mode) {
    RunDriverProcedure("SESAMEFaraday", [&] { Send(SesameFaradayCommand(mode)); });
}

void SESAMEStartCounts(int16_t scaler, float& countTime, int32_t, int16_t, const SampleSetup&) {
    RunDriverProcedure("SESAMEStartCounts", [&] {
        const int16_t s = SpectrometerOf(scaler);
        // The start is sent only after the count time went out; countTime itself is only read
        // here.
        if (!Send(SesameCountTimeCommand(s, countTime))) return;
        Send(SesameCountStartCommand(Label(s)));
    });
}

bool SESAMEGetCounts(int16_t scaler, float& counts, float& countTime, int16_t) {
    return RunDriverProcedure("SESAMEGetCounts", [&]() -> bool {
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
        // Time and counts are stored only when both replies parsed. True only for a Done status,
        // so a count still running stores its values and gives false.
        countTime = *time;
        counts = *got;
        return *status == SesameStatus::Done;
    });
}

void SESAMEStopAllCounters() {
    RunDriverProcedure("SESAMEStopAllCounters", [] {
        if (!Send(SesameStopAllCommand)) return;
        // The same stop command serves counters and motors; the 0.2 s rest lets the automation
        // take it before the next command.
        LetTheAutomationTakeIt("SESAMEStopAllCounters", 0.2);
    });
}

void SESAMEStopAllMotors() {
    RunDriverProcedure("SESAMEStopAllMotors", [] {
        if (!Send(SesameStopAllCommand)) return;
        LetTheAutomationTakeIt("SESAMEStopAllMotors", 0.2);
    });
}

void SESAMEMoveMotor(int16_t motor, float position) {
    RunDriverProcedure("SESAMEMoveMotor", [&] {
        Send(IsStageMotor(motor) ? SesameStageMoveCommand(Label(motor), position)
                                 : SesameSpectrometerMoveCommand(Label(motor), position));
    });
}

bool SESAMEGetMotorStatus(int16_t motor) {
    return RunDriverProcedure("SESAMEGetMotorStatus", [&]() -> bool {
        // A stage motor is asked on its axis's status channel; a spectrometer motor uses its own
        // number as the channel.
        const int channel =
            IsStageMotor(motor) ? SesameStageStatusChannel(StageAxis(motor)) : motor;
        const std::optional<SesameStatus> status = AskStatus(
            "SESAMEGetMotorStatus", channel, "Motor status error, SESAME error number = ");
        return status && *status == SesameStatus::Done;
    });
}

float SESAMEGetMotorPosition(int16_t motor) {
    return RunDriverProcedure("SESAMEGetMotorPosition", [&]() -> float {
        const bool stage = IsStageMotor(motor);
        const QString command = stage ? SesameStagePositionInquiry(Label(motor))
                                      : SesameSpectrometerPositionInquiry(Label(motor));
        QString reply;
        // 0 is returned on any failure, which by then has been reported or flagged.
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
    RunDriverProcedure("SESAMEChangeCrystal", [&] {
        if (!Send(SesameSelectSpectrometerCommand(spectrometer))) return;
        Send(SesameCrystalCommand(crystal));
    });
}

bool SESAMEGetCrystalStatus(int16_t spectrometer) {
    return RunDriverProcedure("SESAMEGetCrystalStatus", [&]() -> bool {
        // The delay is looked up by scaler, with fixed spectrometers first. -1 asks the automation
        // for the status, 0 waits 2 s, and any other value waits that many seconds.
        const float delay = Tables.CrystalFlipDelays[Settings.NumberOfFixedSpecs + spectrometer];
        if (delay != -1.0f) {
            // the flip takes a known time: wait it out (Cancel ends it)
            return LetTheAutomationTakeIt("SESAMEGetCrystalStatus", delay == 0.0f ? 2.0 : delay);
        }
        const std::optional<SesameStatus> status = AskStatus(
            "SESAMEGetCrystalStatus", spectrometer, "Crystal status error, SESAME error number = ");
        return status && *status == SesameStatus::Done;
    });
}

void SESAMEGetCrystalPosition(int16_t spectrometer, QString& crystal) {
    RunDriverProcedure("SESAMEGetCrystalPosition", [&] {
        QString reply;
        if (!Ask(SesameCrystalInquiry(spectrometer), reply)) return;
        const QString name = SesameCrystalName(reply);
        const int16_t scaler = static_cast<int16_t>(Settings.NumberOfFixedSpecs + spectrometer);
        // An index below 1 means the name is not among this scaler's crystals. A failure inside
        // the lookup sets ErrorFlag and ends here with no second message.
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
    RunDriverProcedure("SESAMESetPHAParameters", [&] {
        // The gain is checked before anything is sent, so a bad gain changes nothing.
        if (!SesameGainIsValid(gain))
            return Fail("SESAMESetPHAParameters",
                        NumberText(gain) + " is not a valid value for the gain parameter");
        SesamePhaRequest request;
        request.spectrometer = SpectrometerOf(scaler);
        request.label = Label(request.spectrometer);
        // Each value is scaled by its scaler's factor: a baseline of 1.5 with factor 2 goes into
        // the request as 3.
        request.baseline = baseline * Tables.BaselineFactors[scaler];
        request.window = window * Tables.WindowFactors[scaler];
        request.gain = gain * Tables.GainFactors[scaler];
        request.bias = bias * Tables.BiasFactors[scaler];
        request.mode = mode;
        request.maxVoltage = MaxPHAVoltage();
        request.hardwarePresent = Settings.PHAHardwarePresent;
        request.gainBiasPresent = Settings.PHAGainBiasPresent;
        request.integralDifferentialPresent = Settings.PHAInteDiffPresent;
        // The commands go in order, and the first failed send stops the rest.
        for (const QString& command : SesamePhaCommands(request))
            if (!Send(command)) return;
    });
}

void SESAMEBeamOff() {
    // Unlike the other routines, it runs outside RunDriverProcedure and LinkExchange and writes
    // straight to the port; it does nothing when the port is not open.
    if (!PortUsable()) return;
    // the line cleared first: that discards unsent output, and what confused
    // the last read
    Port->clear();
    // This is the same command SESAMEFaraday(1) sends.
    const QString command = SesameFaradayCommand(1);
    DebugLine("SESAME string output: " + command);
    Port->write(SesameCommandBytes(command));
}

void SESAMEFilamentStandby(int16_t) {
    // the automation has no filament standby: nothing to send
    RunDriverProcedure("SESAMEFilamentStandby", [] {});
}
