/*
 * Drives the TRACOR controller over one serial port held in a file-level object. Operations build
 * payloads with the protocol helpers, Send frames and writes them, and replies arrive later keyed
 * by command number: FileWaitingReply reads one waiting message and files it in Tracor.PACReplies,
 * where AwaitReply waits for it with a deadline and TRACORCheckPACResponse polls for it without
 * waiting. Failures are passed on through Shell.ErrorFlag, which callers test after each step, and
 * protocol failures put the beam off through FailWithBeamOff. TRACORInitInterface runs first: it
 * resets the state, opens the port, switches to remote and reads the crystals.
 */
#include "interfaces/tracor/tracor_interface.h"

#include <cmath>

#include "config/misc_lookup.h"
#include "config/settings.h"
#include "interfaces/boards/counter_timer.h"
#include "interfaces/links/link_exchange.h"
#include "interfaces/driver_services.h"
#include "interfaces/links/driver_serial_port.h"
#include "realtime/realtime_detector.h"
#include "realtime/realtime_state.h"
#include "shell/clock.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "shell/number_format.h"
#include "shell/shell_state.h"

using namespace tracor;

namespace {

// open from TRACORInitInterface to TRACORCloseInterface
DriverSerialPort Port;

constexpr const char* kCrLf = "\r\n";

int Spectrometers() { return SpectrometersInUse(); }
int StageAxes() { return StageMotorsInUse(); }

bool PortUsable(const char* procedure) { return Port.usable(procedure); }

// While the beam is put off after a failure, a reply may take only the time
// of one message.
double WaitSeconds() { return BeamOffRunning() ? Tracor.MessageSeconds : Tracor.ReplySeconds; }

// A failure of the link or of the controller: the beam off the sample (the
// driver's BeamOff, which also clears the link) before the message.
void FailWithBeamOff(const char* procedure, const QString& text) {
    // The report comes first; only while a beam-off is running are the link and the mailbox
    // cleared here as well.
    ReportInstrumentFailure(procedure, text);
    if (BeamOffRunning()) TRACORStringClear();
}

// What a failed bounded read leaves behind: a time-out or a reply run past
// its limit has put the beam off and cleared the link before its message;
// Cancel clears a message half read; a lost link has nothing left to clear.
void AfterFailedExchange(const LinkExchange& exchange) {
    // Only a cancelled wait clears here; ErrorFlag is set in every case, so the caller's next
    // check stops its sequence.
    if (exchange.lastEnd() == ExchangeEnd::Cancelled) TRACORStringClear();
    Shell.ErrorFlag = true;
}

// Mailbox keys are command numbers as decimal text: command 24 is filed and taken as "24".
QString Key(int command) { return QString::number(command); }

// Reads the message waiting on the link, if any, and files it by its
// command number (one message a call; none while a read is under way).
void FileWaitingReply() {
    // Returns without reading when there is no port, nothing waiting, or a read already under way,
    // so it never starts a second read inside another.
    if (!Port || Port->bytesAvailable() == 0 || Tracor.TRACORReadInProgress) return;
    Tracor.TRACORReadInProgress = true;
    const QByteArray payload = TRACORStringInput();
    Tracor.TRACORReadInProgress = false;
    if (Shell.ErrorFlag) return;
    // The first payload byte is the command number the message answers; one outside
    // kFirstCommand..kLastCommand is a protocol failure.
    const int k = static_cast<uint8_t>(payload.at(0));
    if (k < kFirstCommand || k > kLastCommand) {
        FailWithBeamOff("TRACORCheckPACResponse",
                        "Returned PAC command number " + NumberText(k) +
                            " is not a valid PAC command number" + kCrLf + "TRACOR String: " +
                            PrintableBytes(Frame(payload)));
        return;
    }
    // The command byte is stripped; a message of the number alone is filed as one byte of value 1,
    // because callers take an empty reply to mean none has come.
    Tracor.PACReplies.file(Key(k), payload.size() > 1 ? payload.mid(1) : QByteArray(1, '\x01'));
}

// Waits, bounded, until the reply to `command` is in the mailbox.
bool AwaitReply(int command, const char* procedure, QByteArray& reply, double seconds,
                const QString& timeoutText = {}) {
    if (!PortUsable(procedure)) return false;
    // The wait is bounded by `seconds`; awaitReply keeps calling FileWaitingReply to move waiting
    // messages into the mailbox until one is filed under the command's key.
    LinkExchange exchange(*Port.link(), procedure, seconds);
    if (!timeoutText.isEmpty()) exchange.timeoutText(timeoutText);
    if (exchange.awaitReply(Tracor.PACReplies, Key(command), FileWaitingReply, reply,
                            "the PAC's reply to command " + Key(command)))
        return true;
    AfterFailedExchange(exchange);
    return false;
}

bool Send(const QByteArray& payload) {
    TRACORStringOutput(Frame(payload));
    return !Shell.ErrorFlag;
}

// The spectrometer of a scaler; the interface has tunable spectrometers only.
bool ValidSpectrometer(int spectrometer) {
    // Also capped at 8, so the command number 23 + s used for a spectrometer stays within 24..31.
    return spectrometer >= 1 && spectrometer <= Spectrometers() && spectrometer <= 8;
}

QString SpectrometerText(int s) { return NumberText(s); }

}  // namespace

SerialLink* TracorPort() { return Port.link(); }

// --- the link procedures ---

QString TRACORConvertASCII(const QByteArray& text) { return PrintableBytes(text); }

bool TRACORStringCheck(Direction direction, const QByteArray& message) {
    // The message is checked against Tracor.PACCommandSubcodes; a returned text is a failure,
    // reported with the beam put off.
    return RunDriverProcedure("TRACORStringCheck", [&] {
        const std::optional<QString> failure =
            CheckMessage(direction, message, Tracor.PACCommandSubcodes);
        if (!failure) return true;
        FailWithBeamOff("TRACORStringCheck", *failure);
        return false;
    });
}

void TRACORStringOutput(const QByteArray& message) {
    RunDriverProcedure("TRACORStringOutput", [&] {
        if (Shell.DebugMode) IOWriteLog("TRACOR output string: " + PrintableBytes(message));
        if (!TRACORStringCheck(Direction::Sent, message)) return;
        if (!PortUsable("TRACORStringOutput")) return;
        // The send waits at most WaitSeconds(): 60 s by default, 5 s while a beam-off is running.
        LinkExchange exchange(*Port.link(), "TRACORStringOutput", WaitSeconds());
        // every command is answered by a message of its number; what waits
        // on the link is filed first, so a late answer to an earlier one of
        // the same number is dropped, not read as this one's
        const int command = static_cast<uint8_t>(message.at(2));
        if (!exchange.send(message, Tracor.PACReplies, Key(command), FileWaitingReply)) {
            TRACORStringClear();
            Shell.ErrorFlag = true;
        }
    });
}

QByteArray TRACORStringInput() {
    return RunDriverProcedure("TRACORStringInput", [&]() -> QByteArray {
        if (!PortUsable("TRACORStringInput")) return {};
        // the controller sends a message whole: once it has begun, the rest
        // comes within the time of one message
        LinkExchange exchange(*Port.link(), "TRACORStringInput", Tracor.MessageSeconds);
        QByteArray head;
        exchange.timeoutText("Input string is incomplete: no byte count within " +
                             QString::number(Tracor.MessageSeconds) + " seconds");
        // The two head bytes are a leading byte and the count of bytes still to come;
        // CheckReceivedHeader vets both before the body is read.
        if (!exchange.read(ReplyEnd::Bytes(2), head)) {
            AfterFailedExchange(exchange);
            return {};
        }
        const auto first = static_cast<uint8_t>(head.at(0));
        const auto count = static_cast<uint8_t>(head.at(1));
        if (const std::optional<QString> failure = CheckReceivedHeader(first, count)) {
            FailWithBeamOff("TRACORStringInput", *failure);
            return {};
        }
        QByteArray payload;
        exchange.timeoutText("Input string is incomplete: " + NumberText(int(count)) +
                             " bytes announced, fewer came within " +
                             QString::number(Tracor.MessageSeconds) + " seconds" + kCrLf +
                             "TRACOR Input String: " + PrintableBytes(head));
        // Exactly `count` more bytes are read; e.g. a count of 5 returns a five-byte payload whose
        // first byte is the command number.
        if (!exchange.read(ReplyEnd::Bytes(count), payload)) {
            AfterFailedExchange(exchange);
            return {};
        }
        if (!TRACORStringCheck(Direction::Received, head + payload)) return {};
        if (Shell.DebugMode) {
            IOWriteLog("TRACOR input string: " + PrintableBytes(head + payload));
            Shell.ErrorFlag = false;
        }
        return payload;
    });
}

QByteArray TRACORCheckPACResponse(int command) {
    return RunDriverProcedure("TRACORCheckPACResponse", [&]() -> QByteArray {
        // Events are processed before polling so Cancel is seen between polls; a cancel sets
        // ErrorFlag without touching the link.
        YieldToEventLoop();
        if (Shell.CancelRequested) {
            Shell.ErrorFlag = true;
            return {};
        }
        if (!PortUsable("TRACORCheckPACResponse")) return {};
        // At most one waiting message is filed per call, so a reply behind another message needs a
        // later poll.
        FileWaitingReply();
        if (Shell.ErrorFlag) return {};
        if (command < kFirstCommand || command > kLastCommand) return {};
        return Tracor.PACReplies.take(Key(command)).value_or(QByteArray());
    });
}

void TRACORStringClear() {
    // clearing is also what a failure does last: it keeps the caller's ErrorFlag
    const bool failed = Shell.ErrorFlag;
    // The mailbox is emptied with the port, so a reply from before the clear cannot answer a later
    // command of the same number.
    if (Port) Port->clear();
    Tracor.PACReplies.clear();
    Shell.ErrorFlag = failed;
}

bool TRACORConvertInteger(int mode, int32_t& value, QByteArray& text) {
    return RunDriverProcedure("TRACORConvertInteger", [&] {
        // Modes 1 and 4 use one byte, 2 and 5 two, any other four; every mode outside 1..3
        // decodes, so mode 0 reads a four-byte text.
        const int bytes = (mode == 1 || mode == 4) ? 1 : (mode == 2 || mode == 5) ? 2 : 4;
        if (mode >= 1 && mode <= 3) {
            // Two-byte encoding narrows to int16_t first, so e.g. 70000 goes out as 4464.
            text = bytes == 1 ? EncodeByte(value)
                   : bytes == 2 ? EncodeInt16(static_cast<int16_t>(value))
                                : EncodeInt32(value);
            return true;
        }
        // A text of the wrong length decodes to nothing, and `value` is left as it was.
        const std::optional<int32_t> decoded = DecodeInteger(text, bytes);
        if (!decoded) {
            FailWithBeamOff("TRACORConvertInteger", QStringLiteral("String is not the correct length") +
                                                        kCrLf + "TRACOR Integer String: " +
                                                        PrintableBytes(text));
            return false;
        }
        value = *decoded;
        return true;
    });
}

bool TRACORConvertReal(int mode, float& value, QByteArray& text) {
    return RunDriverProcedure("TRACORConvertReal", [&] {
        if (mode == 1) {
            text = EncodeReal(value);
            return true;
        }
        const std::optional<float> decoded = DecodeReal(text);
        if (!decoded) {
            FailWithBeamOff("TRACORConvertReal", QStringLiteral("String is not the correct length") +
                                                     kCrLf + "TRACOR Integer String: " +
                                                     PrintableBytes(text));
            return false;
        }
        value = *decoded;
        return true;
    });
}

int TRACORConvertMotorToCommand(int16_t motor) {
    return RunDriverProcedure("TRACORConvertMotorToCommand", [&] {
        // MotorCommand gives 0 for a motor with no command; that 0 is still returned, so callers
        // must check ErrorFlag rather than the number.
        const int command = MotorCommand(motor, Spectrometers(), StageAxes());
        if (command == 0)
            FailWithBeamOff("TRACORConvertMotorToCommand",
                            "Motor number " + NumberText(int(motor)) + " is not valid");
        return command;
    });
}

float TRACORVariableRead(int variable, int type) {
    return RunDriverProcedure("TRACORVariableRead", [&]() -> float {
        // Each failed step returns 0.0; the callers here test Shell.ErrorFlag afterwards rather
        // than the value.
        if (!Send(ReadVariablePayload(variable, type))) return 0.0f;
        QByteArray reply;
        if (!AwaitReply(kReadVariableCommand, "TRACORVariableRead", reply, WaitSeconds()))
            return 0.0f;
        // The reply is a status byte followed by the real value; it has at least one byte, since
        // FileWaitingReply never files an empty reply.
        const int status = static_cast<uint8_t>(reply.at(0));
        if (status != kStatusSuccess) {
            FailWithBeamOff("TRACORVariableRead",
                            "Bad read status returned from PAC " + StatusText(status));
            return 0.0f;
        }
        float value = 0.0f;
        QByteArray real = reply.mid(1);
        if (!TRACORConvertReal(2, value, real)) return 0.0f;
        return value;
    });
}

void TRACORVariableWrite(int variable, int type, float value) {
    RunDriverProcedure("TRACORVariableWrite", [&] {
        if (!Send(WriteVariablePayload(variable, type, value))) return;
        QByteArray reply;
        if (!AwaitReply(kWriteVariableCommand, "TRACORVariableWrite", reply, WaitSeconds())) return;
        const int status = static_cast<uint8_t>(reply.at(0));
        if (status != kStatusSuccess)
            FailWithBeamOff("TRACORVariableWrite",
                            "Bad write status returned from PAC " + StatusText(status));
    });
}

void TRACORSetRemote(bool on) {
    RunDriverProcedure("TRACORSetRemote", [&] {
        // The remote flag is read as the controller variable of kDeadtimeType; its whole part 1
        // means remote, so 1.7 counts as remote and 0.9, NaN or infinity as local.
        const float flag = TRACORVariableRead(kControllerVariable, kDeadtimeType);
        if (Shell.ErrorFlag) return;
        const bool remote = std::isfinite(flag) && std::floor(flag) == 1.0f;
        if (on == remote) return;
        if (!Send(RemotePayload(on))) return;
        QByteArray reply;
        // The change is confirmed by the reply to kRemoteCommand within RemoteSeconds; a time-out
        // reports the mode-specific text.
        AwaitReply(kRemoteCommand, "TRACORSetRemote", reply, Tracor.RemoteSeconds,
                   on ? QStringLiteral("Change to remote mode did not succeed")
                      : QStringLiteral("Change to local mode did not succeed"));
    });
}

void TRACORStopAll() {
    RunDriverProcedure("TRACORStopAll", [&] {
        if (!Send(StopAllPayload())) return;
        QByteArray reply;
        AwaitReply(kStopAllCommand, "TRACORStopAll", reply, WaitSeconds());
    });
}

// --- the instrument operations ---

void TRACORInitInterface() {
    RunDriverProcedure("TRACORInitInterface", [&] {
        InterfaceOpening opening;
        if (!opening.openCounterTimer()) return;

        IOWriteLog("Opening Serial Port...");
        // a fresh mailbox; the waiting times stay as they were set
        const TracorState previous = Tracor;
        Tracor = TracorState{};
        Tracor.ReplySeconds = previous.ReplySeconds;
        Tracor.MessageSeconds = previous.MessageSeconds;
        Tracor.RemoteSeconds = previous.RemoteSeconds;
        const bool opened = Port.open("TRACORInitInterface", [](const SerialLineSettings& line) {
            IOWriteLog(Settings.SerialPortName.trimmed().isEmpty()
                           ? "Setting Port COM" + QString::number(Settings.SerialPort)
                           : "Setting Port " + line.device);
            IOWriteLog("Comm Port Settings: " + line.settingsText);
        });
        if (!opened) return;

        IOWriteLog("Clearing Serial Port...");
        TRACORStringClear();
        IOWriteLog("Enabling TRACOR ROM Remote Control Interface...");
        TRACORSetRemote(true);
        if (Shell.ErrorFlag) return;

        IOWriteLog("Setting PHA Deadtimes to Zero...");
        for (int s = 1; s <= Spectrometers(); ++s) {
            // Spectrometer s is controller variable 15 + s: with two spectrometers, variables 16
            // and 17 get deadtime 0.
            TRACORVariableWrite(15 + s, kDeadtimeType, 0.0f);
            if (Shell.ErrorFlag) return;
        }

        IOWriteLog("Getting Current Crystals From TRACOR");
        for (int s = 1; s <= Spectrometers(); ++s) {
            const float value = TRACORVariableRead(15 + s, kCrystalType);
            if (Shell.ErrorFlag) return;
            // The code is floored only when finite and below 1e6 in size, so the int conversion
            // stays in range; anything else becomes 0.
            const int code = std::isfinite(value) && std::fabs(value) < 1e6f
                                 ? static_cast<int>(std::floor(value))
                                 : 0;
            const QString name = CrystalOfCode(code);
            // Tunable spectrometers follow the fixed ones in the scaler tables: with 3 fixed,
            // spectrometer 1 is scaler 4.
            const int16_t scaler = static_cast<int16_t>(Settings.NumberOfFixedSpecs + s);
            // An unknown code gives an empty name and index 0 without a lookup; index 0 ends the
            // opening with a failure that does not put the beam off.
            const int16_t index = name.isEmpty() ? 0 : MiscGetCrystalIndex(scaler, name);
            if (Shell.ErrorFlag) return;
            if (index == 0)
                return ReportFailure("TRACORInitInterface",
                                     name + " is not a valid crystal on spectrometer " +
                                         SpectrometerText(s));
            Tracor.Crystals[s] = Tables.ScalerCrystalNames[scaler][index];
        }
        // Reached only when every step has passed; each earlier return leaves the opening unmarked
        // as succeeded.
        opening.succeeded();
    });
}

void TRACORCloseInterface() {
    RunDriverProcedure("TRACORCloseInterface", [&] {
        CloseInterfaceCounterTimer();
        IOWriteLog("Clearing Serial Port...");
        TRACORStringClear();
        Port.close();
    });
}

void TRACORFaraday(int16_t mode) {
    RunDriverProcedure("TRACORFaraday", [&] {
        // Mode 1 writes 0 to the beam variable and any other mode writes 1; TRACORBeamOff passes 1
        // to put the cup in.
        TRACORVariableWrite(kBeamVariable, kFaradayType, mode == 1 ? 0.0f : 1.0f);
    });
}

void TRACORStartCounts(int16_t scaler, float& countTime, int32_t, int16_t, const SampleSetup&) {
    RunDriverProcedure("TRACORStartCounts", [&] {
        if (!ValidSpectrometer(scaler))
            return FailWithBeamOff("TRACORStartCounts",
                                   "Motor number " + NumberText(int(scaler)) + " is not valid");
        // The count goes out as command 23 + scaler (scaler 1 is command 24) and is not waited
        // for; TRACORGetCounts polls for its reply.
        if (!Send(CountPayload(23 + scaler, countTime))) return;
        Tracor.TRACORCountTimes[scaler] = countTime;
    });
}

bool TRACORGetCounts(int16_t scaler, float& counts, float& countTime, int16_t) {
    return RunDriverProcedure("TRACORGetCounts", [&] {
        if (!ValidSpectrometer(scaler)) {
            FailWithBeamOff("TRACORGetCounts",
                            "Motor number " + NumberText(int(scaler)) + " is not valid");
            return false;
        }
        // the time of the count under way, finished or not
        countTime = Tracor.TRACORCountTimes[scaler];
        // Polls without waiting; a reply under 23 + scaler is taken as the finished count.
        const QByteArray reply = TRACORCheckPACResponse(23 + scaler);
        if (Shell.ErrorFlag) return false;
        // no reply yet: still counting (the instrument layer bounds the count)
        if (reply.isEmpty()) return false;
        const int status = static_cast<uint8_t>(reply.at(0));
        if (status != kStatusSuccess) {
            FailWithBeamOff("TRACORGetCounts", "Bad status returned for scaler " +
                                                   NumberText(int(scaler)) + StatusText(status));
            return false;
        }
        float value = 0.0f;
        QByteArray real = reply.mid(1);
        if (!TRACORConvertReal(2, value, real)) return false;
        counts = value;
        countTime = Tracor.TRACORCountTimes[scaler];
        return true;
    });
}

void TRACORStopAllCounters() {
    RunDriverProcedure("TRACORStopAllCounters", [&] {
        for (int s = 1; s <= Spectrometers(); ++s) {
            // Each spectrometer is stopped by writing its variable number 15 + s, as a value, to
            // the controller variable with kStopType.
            TRACORVariableWrite(kControllerVariable, kStopType, float(15 + s));
            if (Shell.ErrorFlag) return;
        }
    });
}

void TRACORMoveMotor(int16_t motor, float target) {
    RunDriverProcedure("TRACORMoveMotor", [&] {
        const int command = TRACORConvertMotorToCommand(motor);
        if (Shell.ErrorFlag) return;
        // Spectrometer commands start at 24 (23 + spectrometer), so lower numbers are stage axes;
        // this chooses both the backlash setting and the move subcode.
        const bool spectrometer = command >= 24;
        const int direction =
            MoveDirection(spectrometer ? Settings.SpecBacklashType : Settings.StageBacklashType,
                          Tracor.LastMoveDirection);
        Tracor.LastMoveDirection = direction;
        // The move is not awaited and the send's result is left in Shell.ErrorFlag;
        // TRACORGetMotorStatus polls for the reply under the same command number.
        Send(MovePayload(command, spectrometer ? kSpectrometerMoveSubcode : kStageMoveSubcode,
                         direction, target));
    });
}

bool TRACORGetMotorStatus(int16_t motor) {
    return RunDriverProcedure("TRACORGetMotorStatus", [&] {
        const int command = TRACORConvertMotorToCommand(motor);
        if (Shell.ErrorFlag) return false;
        // An empty reply means still moving and returns false without an error; a success status
        // means the move is done.
        const QByteArray reply = TRACORCheckPACResponse(command);
        if (Shell.ErrorFlag || reply.isEmpty()) return false;
        const int status = static_cast<uint8_t>(reply.at(0));
        if (status == kStatusSuccess) return true;
        FailWithBeamOff("TRACORGetMotorStatus", "Bad status returned for motor " +
                                                    NumberText(int(motor)) + StatusText(status));
        return false;
    });
}

float TRACORGetMotorPosition(int16_t motor) {
    return RunDriverProcedure("TRACORGetMotorPosition", [&] {
        // The conversion is called only to validate the motor and report a bad one; its command
        // number is not used.
        TRACORConvertMotorToCommand(motor);
        if (Shell.ErrorFlag) return 0.0f;
        return TRACORVariableRead(MotorVariable(motor, Spectrometers(), StageAxes()),
                                  kPositionType);
    });
}

void TRACORStopAllMotors() {
    RunDriverProcedure("TRACORStopAllMotors", [&] {
        for (int s = 1; s <= Spectrometers(); ++s) {
            TRACORVariableWrite(kControllerVariable, kStopType, float(15 + s));
            if (Shell.ErrorFlag) return;
        }
        for (int axis = 1; axis <= StageAxes(); ++axis) {
            TRACORVariableWrite(kControllerVariable, kStopType, float(axis));
            if (Shell.ErrorFlag) return;
        }
    });
}

void TRACORGetCrystalPosition(int16_t spectrometer, QString& crystal) {
    RunDriverProcedure("TRACORGetCrystalPosition", [&] {
        if (spectrometer >= 1 && spectrometer <= MaxScalers && !Tracor.Crystals[spectrometer].isEmpty())
            crystal = Tracor.Crystals[spectrometer];
    });
}

void TRACORChangeCrystal(int16_t spectrometer, const QString& crystal) {
    RunDriverProcedure("TRACORChangeCrystal", [&] {
        if (!ValidSpectrometer(spectrometer))
            return FailWithBeamOff("TRACORChangeCrystal",
                                   "Motor number " + NumberText(int(spectrometer)) + " is not valid");
        // CodeOfCrystal returns 0 for a name with no controller code; that refusal is reported
        // without putting the beam off.
        const int code = CodeOfCrystal(crystal);
        // refused before anything is sent: the controller has no such crystal
        if (code == 0)
            return ReportFailure("TRACORChangeCrystal", "Crystal code for " + crystal + " not found");
        // The change shares command 23 + spectrometer with counts and moves; the name is only
        // pending until TRACORGetCrystalStatus sees its reply.
        if (!Send(ChangeCrystalPayload(23 + spectrometer, code))) return;
        Tracor.PendingCrystals[spectrometer] = crystal;
    });
}

bool TRACORGetCrystalStatus(int16_t spectrometer) {
    return RunDriverProcedure("TRACORGetCrystalStatus", [&] {
        if (!ValidSpectrometer(spectrometer)) {
            FailWithBeamOff("TRACORGetCrystalStatus",
                            "Motor number " + NumberText(int(spectrometer)) + " is not valid");
            return false;
        }
        const QByteArray reply = TRACORCheckPACResponse(23 + spectrometer);
        if (Shell.ErrorFlag || reply.isEmpty()) return false;
        // The reply's first byte is taken as a crystal code: 1..kCrystalCodes means the change is
        // done, any other value is a failure.
        const int code = static_cast<uint8_t>(reply.at(0));
        if (code >= 1 && code <= kCrystalCodes) {
            if (!Tracor.PendingCrystals[spectrometer].isEmpty())
                Tracor.Crystals[spectrometer] = Tracor.PendingCrystals[spectrometer];
            return true;
        }
        FailWithBeamOff("TRACORGetCrystalStatus", "Bad crystal status returned for spectrometer " +
                                                      SpectrometerText(spectrometer) +
                                                      StatusText(code));
        return false;
    });
}

void TRACORSetPHAParameters(int16_t scaler, float baseline, float window, float, float bias,
                            int16_t mode, float) {
    // The gain and deadtime arguments are not used by this interface.
    RunDriverProcedure("TRACORSetPHAParameters", [&] {
        if (!ValidSpectrometer(scaler))
            return FailWithBeamOff("TRACORSetPHAParameters",
                                   "Motor number " + NumberText(int(scaler)) + " is not valid");
        // Variable 15 + scaler, e.g. 17 for scaler 2; each value is scaled by the scaler's factor
        // from the tables before it is written.
        const int variable = 15 + scaler;
        if (Settings.PHAHardwarePresent) {
            TRACORVariableWrite(variable, kBaselineType, baseline * Tables.BaselineFactors[scaler]);
            if (Shell.ErrorFlag) return;
            TRACORVariableWrite(variable, kWindowType, window * Tables.WindowFactors[scaler]);
            if (Shell.ErrorFlag) return;
        }
        if (Settings.PHAGainBiasPresent) {
            TRACORVariableWrite(variable, kBiasType, bias * Tables.BiasFactors[scaler]);
            if (Shell.ErrorFlag) return;
        }
        if (Settings.PHAInteDiffPresent) {
            // When PHAInteDiffPresent is set the window variable is written again, replacing any
            // window above: a non-zero mode writes the scaled window, mode 0 MaxPHAVoltage() less
            // the scaled baseline, e.g. 10 less 2 gives 8.
            const float level = mode != 0 ? window * Tables.WindowFactors[scaler]
                                          : MaxPHAVoltage() - baseline * Tables.BaselineFactors[scaler];
            TRACORVariableWrite(variable, kWindowType, level);
        }
    });
}

void TRACORFilamentStandby(int16_t) {}

void TRACORBeamOff() {
    // Without an open port it returns at once, sending and reporting nothing; unlike the other
    // operations it is not run through RunDriverProcedure.
    if (!Port || !Port->isOpen()) return;
    // the read that failed is over: the cup's reply must be read; what
    // confused it would confuse the cup's reply too, so the link is cleared
    Tracor.TRACORReadInProgress = false;
    TRACORStringClear();
    // The Faraday write waits for its reply: while BeamOffRunning() holds, WaitSeconds bounds that
    // to MessageSeconds.
    TRACORFaraday(1);
    TRACORStringClear();
}

void TRACORClearBuffers() {
    RunDriverProcedure("TRACORClearBuffers", [&] {
        TRACORStringClear();
        TRACORSetRemote(true);
        if (Shell.ErrorFlag) return;
        TRACORStopAll();
    });
}
