/*
 * Carries out the driver operations for the JEOL host by sending named commands over the rlogin
 * sessions and reading their replies. Most operations go through Ask, which sends a command and
 * then blocks for its reply. They then check the reply's ErrorCode and NumberOfData before reading
 * values. Moves and crystal changes only record a target and a deadline in JeolRlogin; the status
 * calls read the position back, compare it and fail once the deadline passes. Counting is split:
 * the start is sent without waiting, and the first GetCounts poll waits for the host's answer.
 */
#include "interfaces/jeol8900/jeol8900_interface.h"

#include <cmath>
#include <exception>

#include "config/misc_lookup.h"
#include "config/settings.h"
#include "config/tables.h"
#include "interfaces/boards/counter_timer.h"
#include "interfaces/driver_services.h"
#include "interfaces/jeol8900/jeol8900_rlogin.h"
#include "interfaces/links/rlogin_client.h"
#include "interfaces/links/session_keeper.h"
#include "shell/clock.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "shell/misc_text.h"
#include "shell/number_format.h"
#include "shell/shell_state.h"

namespace {

// A motor or stage move not finished within two minutes of its command is reported as timed out by
// JeolRloginGetMotorStatus.
constexpr double kMotorSeconds = 120.0;
// How long JeolRloginGetCrystalStatus allows a crystal change before it reports a time-out.
constexpr double kCrystalSeconds = 20.0;
// A single stage axis is not moved by less than this.
constexpr float kStageSkipDifference = 0.0002f;

// The operation's own failure: the beam off (JeolRloginBeamOff), then the warning.
void Fail(const char* procedure, const QString& text) { ReportInstrumentFailure(procedure, text); }

// Sends `command` and waits for its reply; false with the message shown.
bool Ask(JeolCommand& command) {
    JeolRloginSendCommand(command);
    // A failed send skips the wait, so no reply is awaited for a command that never went out.
    if (Shell.ErrorFlag) return false;
    JeolRloginWaitResponse(command);
    return !Shell.ErrorFlag;
}

QString UnknownCode(int16_t code) {
    return "Unknown error code returned from Jeol Rlogin interface " + NumberText(code);
}

QString WrongCount(int16_t count) {
    return "Wrong number of data values returned: " + NumberText(count);
}

// i counts from 1. QStringList::value gives an empty string past the end, though callers check
// NumberOfData first.
float Value(const JeolCommand& reply, int i) {
    return NarrowToFloat(LeadingNumber(reply.Data.value(i - 1)));
}

// Turns a tunable spectrometer number into the scaler index used by the crystal tables: with 2
// fixed spectrometers, spectrometer 1 is scaler 3.
int16_t ScalerOf(int16_t spectrometer) {
    return static_cast<int16_t>(Settings.NumberOfFixedSpecs + spectrometer);
}

// Motor numbers 1..NumberOfTunableSpecs are spectrometers, and the stage axes follow them.
bool IsSpectrometer(int16_t motor) { return motor >= 1 && motor <= Settings.NumberOfTunableSpecs; }

// The stage axis of a motor: 1 X, 2 Y, 3 Z.
int StageAxis(int16_t motor) { return motor - Settings.NumberOfTunableSpecs; }

// Reads spc_posit or stg_posit for `motor` into `position`; false after the
// message titled `procedure`.
bool ReadMotor(const char* procedure, int16_t motor, float& position) {
    // A spectrometer reply must carry two values, and the second is the position; error code -6 is
    // reported as a missing spectrometer.
    if (IsSpectrometer(motor)) {
        JeolCommand read = JeolRequest("spc_posit", JeolOptionRead, motor);
        if (!Ask(read)) return false;
        if (read.ErrorCode == -6) {
            Fail(procedure, "Spectrometer " + NumberText(motor) + " does not exist");
            return false;
        }
        if (read.ErrorCode < 0) return Fail(procedure, UnknownCode(read.ErrorCode)), false;
        if (read.NumberOfData != 2) return Fail(procedure, WrongCount(read.NumberOfData)), false;
        position = Value(read, 2);
        return true;
    }
    // With 5 tunable spectrometers, motor 6 is X and motor 8 is Z; motor 9 or 0 fails here.
    const int axis = StageAxis(motor);
    if (axis < 1 || axis > 3) {
        Fail(procedure, "Invalid motor number, " + NumberText(motor));
        return false;
    }
    // The stage read returns all three axes at once, and this motor's axis number picks one of
    // them.
    JeolCommand read = JeolRequest("stg_posit", JeolOptionRead, 0);
    if (!Ask(read)) return false;
    if (read.ErrorCode < 0) return Fail(procedure, UnknownCode(read.ErrorCode)), false;
    if (read.NumberOfData != 3) return Fail(procedure, WrongCount(read.NumberOfData)), false;
    position = Value(read, axis);
    return true;
}

// The crystal in place from a spc_cryst read reply; false with `failure`.
bool CrystalInPlace(const JeolCommand& read, int16_t spectrometer, QString& crystal,
                    QString& failure) {
    // The checks run in order, so only the first problem found is reported.
    if (read.ErrorCode == -6)
        failure = "Spectrometer number is out of range";
    else if (read.ErrorCode < 0)
        failure = UnknownCode(read.ErrorCode);
    else if (read.NumberOfData != 2)
        failure = WrongCount(read.NumberOfData);
    if (!failure.isEmpty()) return false;
    // The second value is rounded to a crystal index that must lie in 1..NumberOfCrystals of the
    // scaler; a reading of 2.0 gives the scaler's second crystal name.
    const int16_t index = RoundToInt16(Value(read, 2));
    if (index <= 0 || index > Tables.NumberOfCrystals[ScalerOf(spectrometer)]) {
        failure = "Returned crystal index is out of range: " + NumberText(index);
        return false;
    }
    crystal = Tables.ScalerCrystalNames[ScalerOf(spectrometer)][index];
    return true;
}

// The host's name of a crystal from a spc_cryname read reply; false with `failure`.
bool HostCrystalName(const JeolCommand& read, int16_t spectrometer, QString& name,
                     QString& failure) {
    // Codes -1 and -6 get their own texts, and any other negative code is called unknown; a reply
    // without three values is rejected.
    if (read.ErrorCode == -1)
        failure = "Crystal number is out of range for spectrometer " + NumberText(spectrometer);
    else if (read.ErrorCode == -6)
        failure = "Spectrometer number is out of range";
    else if (read.ErrorCode < 0)
        failure = UnknownCode(read.ErrorCode);
    else if (read.NumberOfData != 3)
        failure = WrongCount(read.NumberOfData);
    if (!failure.isEmpty()) return false;
    // The third value holds the name; it is trimmed so that padding does not spoil the comparison
    // in JeolRloginInitSpectrometer.
    name = read.Data.value(2).trimmed();
    return true;
}

}  // namespace

void JeolRloginBeamOff() {
    // through unit 0 when it is logged in; the cup is never a reason to
    // connect, and when it cannot go in the log says so
    if (!JeolRlogin.Opened || JeolKeeper(0).state() != SessionState::Ready ||
        !JeolSession(0).isOpen()) {
        // When the interface is open but not ready, the reason names unit 0's session; otherwise
        // it says the interface is not open.
        IOWriteLog("The Faraday cup could not be put in: " +
                   (JeolRlogin.Opened ? JeolSession(0).name() + " is not connected"
                                      : QString("the Jeol Rlogin interface is not open")));
        return;
    }
    // Mode 1 asks the host to put the Faraday cup in.
    JeolRloginFaraday(1);
}

void JeolRloginInitInterface() {
    constexpr const char* kProcedure = "JeolRloginInitInterface";
    RunProcedure(kProcedure, [&] {
        // Targets, deadlines and count state are cleared so that nothing from an earlier opening
        // is taken for a pending move or count.
        JeolRlogin.JeolMotorTargets.fill(0.0f);
        JeolRlogin.JeolTargetCrystalIndexes.fill(0);
        JeolRlogin.JeolMotionDeadlines.fill(0.0);
        JeolRlogin.JeolCountStartTimes.fill(0.0);
        JeolRlogin.CountFirstPollPending.fill(false);
        InterfaceOpening opening;
        // The counter-timer board is opened first; if it fails, no connection is tried.
        if (!opening.openCounterTimer()) return;
        JeolRloginOpenConnection(Settings.Rlogin_IPAddress, Settings.Rlogin_Login);
        // succeeded is called only when the connection opened without error.
        if (!Shell.ErrorFlag) opening.succeeded();
    });
}

void JeolRloginCloseInterface() {
    RunProcedure("JeolRloginCloseInterface", [&] {
        CloseInterfaceCounterTimer();
        // A board failure is saved because the connection is still closed afterwards; it is then
        // restored so the close as a whole reports it.
        const bool boardFailed = Shell.ErrorFlag;
        JeolRloginCloseConnection();
        if (Shell.DebugMode) IOWriteLog("Jeol Rlogin interface closed");
        if (boardFailed) Shell.ErrorFlag = true;
    });
}

// Runs one step on each call for unit `spectrometer` while its session logs in, keeping its place
// in check.phase. Phase 0 sends spc_cryst. Phase 1 takes that reply and sends spc_cryname for the
// crystal's index. Phase 2 compares the host's crystal name with the table's. It returns Waiting
// while a reply is outstanding, LoggedIn when done, and Failed after telling the keeper.
SessionKeeper::Progress JeolRloginInitSpectrometer(int16_t spectrometer, SessionKeeper& keeper) {
    constexpr const char* kProcedure = "JeolRloginInitSpectrometer";
    using Progress = SessionKeeper::Progress;
    JeolSpectrometerCheck& check = JeolRlogin.Checks[spectrometer];
    // ask keeps the command in check so that later calls can match its reply. It clears the reply
    // text so an empty text means no reply yet, and it advances the phase only when the send
    // worked.
    auto ask = [&](JeolCommand command) {
        check.awaited = command;
        if (!JeolRloginSendNow(check.awaited)) return false;
        check.awaited.SetOrReadString.clear();
        ++check.phase;
        return true;
    };
    QString procedure = kProcedure;
    QString failure;
    const Progress progress = RunProcedure(kProcedure, [&]() -> Progress {
        if (check.phase == 0 && !ask(JeolRequest("spc_cryst", JeolOptionRead, spectrometer)))
            return Progress::Failed;
        // A missing reply counts as a failure only when the error flag is set; otherwise the step
        // waits to be called again.
        if (!JeolRloginTakeReplyNow(check.awaited))
            return Shell.ErrorFlag ? Progress::Failed : Progress::Waiting;
        if (check.phase == 1) {
            if (!CrystalInPlace(check.awaited, spectrometer, check.crystal, failure)) {
                // Failures are titled with the one-shot routine that makes the same read.
                procedure = "JeolRloginGetCrystalPosition";
                return Progress::Failed;
            }
            const int16_t index = MiscGetCrystalIndex(ScalerOf(spectrometer), check.crystal);
            if (Shell.ErrorFlag) return Progress::Failed;
            // ask's result is not needed here, because a failed send sets the error flag, which is
            // tested next.
            ask(JeolRequest("spc_cryname", JeolOptionRead, spectrometer,
                            {JeolDataText(int(index))}));
            return Shell.ErrorFlag ? Progress::Failed : Progress::Waiting;
        }
        QString hostName;
        if (!HostCrystalName(check.awaited, spectrometer, hostName, failure)) {
            procedure = "JeolRloginGetCrystalName";
            return Progress::Failed;
        }
        // a crystal table that does not match the host is shown, and the unit works
        if (hostName.compare(check.crystal.trimmed(), Qt::CaseInsensitive) != 0) {
            ReportFailure(kProcedure, "Jeol crystal name " + hostName + ", and TVX crystal name " +
                                          check.crystal + ", do not match");
            // The flag is cleared so that a name mismatch still leaves the unit logged in.
            Shell.ErrorFlag = false;
        }
        return Progress::LoggedIn;
    });
    // A Failed step or an error flag left by any call ends the login through the keeper.
    if (progress == Progress::Failed || Shell.ErrorFlag) {
        // a message shown already leaves the text empty
        keeper.fail(procedure, failure);
        return Progress::Failed;
    }
    return progress;
}

void JeolRloginFaraday(int16_t mode) {
    constexpr const char* kProcedure = "JeolRloginFaraday";
    RunProcedure(kProcedure, [&] {
        JeolCommand command =
            JeolRequest("eos_pcd", JeolOptionSet, 0, {mode == 1 ? QString("1") : QString("0")});
        if (!Ask(command)) return;
        if (command.ErrorCode < 0) ReportFailure(kProcedure, UnknownCode(command.ErrorCode));
    });
}

void JeolRloginStartCounts(int16_t spectrometer, float countTime, int32_t) {
    RunDriverProcedure("JeolRloginStartCounts", [&] {
        // a reply left over from an earlier count is not this count's
        JeolRlogin.Replies.forget(JeolReplyKey("spc_xrcnt", spectrometer, JeolOptionRead));
        JeolCommand command =
            JeolRequest("spc_xrcnt", JeolOptionRead, spectrometer, {JeolDataText(countTime)});
        JeolRloginSendCommand(command);
        if (Shell.ErrorFlag) return;
        // the starts of every spectrometer go out at once; the host's first
        // answer is looked for at the count's first poll
        JeolRlogin.JeolCountStartTimes[spectrometer] = Clock::now();
        // JeolRloginGetCounts checks this flag and waits for the host's first answer only once per
        // count.
        JeolRlogin.CountFirstPollPending[spectrometer] = true;
    });
}

bool JeolRloginGetCounts(int16_t spectrometer, float& counts, float& countTime) {
    constexpr const char* kProcedure = "JeolRloginGetCounts";
    return RunDriverProcedure(kProcedure, [&]() -> bool {
        // The reply text is cleared so that, after JeolRloginGetResponse, an empty text means the
        // host has not answered yet.
        JeolCommand awaited = JeolRequest("spc_xrcnt", JeolOptionRead, spectrometer);
        awaited.SetOrReadString.clear();
        // The first-poll wait is made only for spectrometers in 1..JeolUnitCount-1 whose flag is
        // set.
        if (spectrometer >= 1 && spectrometer < JeolUnitCount &&
            JeolRlogin.CountFirstPollPending[spectrometer]) {
            // the first poll gives the host its moment after the start: it
            // waits until the count's reply has come or JeolCountStartSeconds
            // have passed since the start, whichever is first
            JeolRlogin.CountFirstPollPending[spectrometer] = false;
            JeolRloginAwaitReply(awaited, JeolRlogin.JeolCountStartTimes[spectrometer] +
                                              JeolCountStartSeconds);
            if (Shell.ErrorFlag) return false;
        }
        JeolRloginGetResponse(JeolOptionRead, spectrometer, awaited);
        if (Shell.ErrorFlag) return false;
        // Until the host answers, countTime is the time since the start as measured here; a zero
        // elapsed time is raised to 0.0001 so the count time is never zero.
        double elapsed = Clock::now() - JeolRlogin.JeolCountStartTimes[spectrometer];
        if (elapsed == 0) elapsed = 0.0001;
        countTime = static_cast<float>(elapsed);
        // No reply yet gives false without a message, and the caller polls again.
        if (awaited.SetOrReadString.isEmpty()) return false;
        if (awaited.ErrorCode == -6) {
            Fail(kProcedure, "Spectrometer " + NumberText(spectrometer) + " does not exist");
            return false;
        }
        if (awaited.ErrorCode < 0) return Fail(kProcedure, UnknownCode(awaited.ErrorCode)), false;
        if (awaited.NumberOfData != 3)
            return Fail(kProcedure, WrongCount(awaited.NumberOfData)), false;
        // A full reply carries three values: the host's count time, which replaces the local
        // elapsed time, and then the counts.
        countTime = Value(awaited, 2);
        counts = Value(awaited, 3);
        return true;
    });
}

void JeolRloginStopAllCounters() {
    RunDriverProcedure("JeolRloginStopAllCounters", [&] {
        // The post-acquire string is sent only with column-condition method 0 and only when it is
        // not blank.
        if (Settings.ColumnConditionMethod != 0) return;
        if (Settings.Jeol8900PostAcquireString.trimmed().isEmpty()) return;
        JeolRloginStringOutput(0, Settings.Jeol8900PostAcquireString);
        if (Shell.ErrorFlag) return;
        // Waits for unit 0's prompt so the string has been taken before the call returns.
        JeolRloginWaitPrompt(0);
    });
}

void JeolRloginGetCrystalPosition(int16_t spectrometer, QString& crystal) {
    constexpr const char* kProcedure = "JeolRloginGetCrystalPosition";
    RunDriverProcedure(kProcedure, [&] {
        JeolCommand read = JeolRequest("spc_cryst", JeolOptionRead, spectrometer);
        if (!Ask(read)) return;
        QString failure;
        if (!CrystalInPlace(read, spectrometer, crystal, failure)) Fail(kProcedure, failure);
    });
}

void JeolRloginChangeCrystal(int16_t spectrometer, const QString& crystal) {
    constexpr const char* kProcedure = "JeolRloginChangeCrystal";
    RunDriverProcedure(kProcedure, [&] {
        // The lookup's own error ends the call first; an index of 0 means the crystal is not in
        // the scaler's table.
        const int16_t index = MiscGetCrystalIndex(ScalerOf(spectrometer), crystal);
        if (Shell.ErrorFlag) return;
        if (index == 0)
            return Fail(kProcedure, "Crystal " + crystal + " is not valid for spectrometer " +
                                        NumberText(spectrometer));
        JeolCommand set =
            JeolRequest("spc_cryst", JeolOptionSet, spectrometer, {JeolDataText(int(index))});
        if (!Ask(set)) return;
        if (set.ErrorCode == -1)
            return Fail(kProcedure, "Crystal number is out of range for spectrometer " +
                                        NumberText(spectrometer));
        if (set.ErrorCode == -6) return Fail(kProcedure, "Spectrometer number is out of range");
        if (set.ErrorCode < 0) return Fail(kProcedure, UnknownCode(set.ErrorCode));
        // Recorded only once the host has accepted the change; JeolRloginGetCrystalStatus compares
        // against it for the next 20 s.
        JeolRlogin.JeolTargetCrystalIndexes[spectrometer] = index;
        JeolRlogin.JeolMotionDeadlines[spectrometer] = Clock::now() + kCrystalSeconds;
    });
}

bool JeolRloginGetCrystalStatus(int16_t spectrometer) {
    constexpr const char* kProcedure = "JeolRloginGetCrystalStatus";
    return RunDriverProcedure(kProcedure, [&]() -> bool {
        JeolCommand read = JeolRequest("spc_cryst", JeolOptionRead, spectrometer);
        if (!Ask(read)) return false;
        if (read.ErrorCode < 0) return Fail(kProcedure, UnknownCode(read.ErrorCode)), false;
        if (read.NumberOfData != 2) return Fail(kProcedure, WrongCount(read.NumberOfData)), false;
        const int16_t current = RoundToInt16(Value(read, 2));
        int16_t& target = JeolRlogin.JeolTargetCrystalIndexes[spectrometer];
        // If no change was asked since opening, the crystal in place becomes the target, so the
        // status reads as done.
        if (target == 0) target = current;
        if (current == target) return true;
        // Before the deadline a mismatch gives false with no message. For a change asked at time
        // 100, a mismatch at 115 gives false and one at 121 gives the time-out.
        if (Clock::now() <= JeolRlogin.JeolMotionDeadlines[spectrometer]) return false;
        SetDefaultPointer();
        Fail(kProcedure, "Crystal flip on spectrometer " + NumberText(spectrometer) + " timed out");
        return false;
    });
}

void JeolRloginGetCrystalName(int16_t spectrometer, int16_t index, QString& name) {
    constexpr const char* kProcedure = "JeolRloginGetCrystalName";
    RunDriverProcedure(kProcedure, [&] {
        JeolCommand read =
            JeolRequest("spc_cryname", JeolOptionRead, spectrometer, {JeolDataText(int(index))});
        if (!Ask(read)) return;
        QString failure;
        if (!HostCrystalName(read, spectrometer, name, failure)) Fail(kProcedure, failure);
    });
}

float JeolRloginGetMotorPosition(int16_t motor) {
    constexpr const char* kProcedure = "JeolRloginGetMotorPosition";
    return RunDriverProcedure(kProcedure, [&]() -> float {
        float position = 0.0f;
        // A failure from ReadMotor has already been shown, and the position then stays 0.
        ReadMotor(kProcedure, motor, position);
        return position;
    });
}

// The fourth output is left as it was, because only X, Y and Z are read.
void JeolRloginGetStageMotorPositions(float& x, float& y, float& z, float&) {
    constexpr const char* kProcedure = "JeolRloginGetStageMotorPositions";
    RunDriverProcedure(kProcedure, [&] {
        JeolCommand read = JeolRequest("stg_posit", JeolOptionRead, 0);
        if (!Ask(read)) return;
        if (read.ErrorCode < 0) return Fail(kProcedure, UnknownCode(read.ErrorCode));
        if (read.NumberOfData != 3) return Fail(kProcedure, WrongCount(read.NumberOfData));
        x = Value(read, 1);
        y = Value(read, 2);
        z = Value(read, 3);
    });
}

void JeolRloginMoveMotor(int16_t motor, float target) {
    constexpr const char* kProcedure = "JeolRloginMoveMotor";
    RunDriverProcedure(kProcedure, [&] {
        if (IsSpectrometer(motor)) {
            // A spectrometer is sent an absolute position.
            JeolCommand set =
                JeolRequest("spc_posit", JeolOptionSet, motor, {JeolDataText(target)});
            if (!Ask(set)) return;
            if (set.ErrorCode == -2)
                return Fail(kProcedure, "Position " + NumberText(target) +
                                            " is out of range for spectrometer " +
                                            NumberText(motor));
            if (set.ErrorCode == -6)
                return Fail(kProcedure, "Spectrometer " + NumberText(motor) + " does not exist");
            if (set.ErrorCode < 0) return Fail(kProcedure, UnknownCode(set.ErrorCode));
        } else {
            const int axis = StageAxis(motor);
            if (axis < 1 || axis > 3)
                return Fail(kProcedure, "Invalid motor number, " + NumberText(motor));
            float current = 0.0f;
            // A stage axis is moved by a displacement from the position just read, and the other
            // two axes are given 0.
            if (!ReadMotor(kProcedure, motor, current)) return;
            // a move smaller than the host's resolution is not made; the
            // difference is taken either way, so a move towards smaller
            // coordinates is made like any other
            if (std::fabs(target - current) < kStageSkipDifference) return;
            QStringList data{"0", "0", "0"};
            // With current X at 10.0 and a target of 10.5, the data are 0.5, 0, 0; a target of 9.5
            // gives -0.5.
            data[axis - 1] = JeolDataText(target - current);
            JeolCommand set = JeolRequest("stg_displ", JeolOptionSet, 0, data);
            if (!Ask(set)) return;
            if (set.ErrorCode == -1)
                return Fail(kProcedure, "One or more stage positions is out of range");
            if (set.ErrorCode < 0) return Fail(kProcedure, UnknownCode(set.ErrorCode));
        }
        // Recorded for JeolRloginGetMotorStatus only after the host has accepted the move; a
        // skipped tiny stage move records nothing.
        JeolRlogin.JeolMotorTargets[motor] = target;
        JeolRlogin.JeolMotionDeadlines[motor] = Clock::now() + kMotorSeconds;
    });
}

void JeolRloginMoveStageMotors(float x, float y, float z, float) {
    constexpr const char* kProcedure = "JeolRloginMoveStageMotors";
    RunDriverProcedure(kProcedure, [&] {
        // Unlike the single-axis move, this sends absolute positions for all three axes together.
        JeolCommand set = JeolRequest("stg_posit", JeolOptionSet, 0,
                                      {JeolDataText(x), JeolDataText(y), JeolDataText(z)});
        if (!Ask(set)) return;
        if (set.ErrorCode == -1)
            return Fail(kProcedure, "One or more stage positions is out of range");
        if (set.ErrorCode < 0) return Fail(kProcedure, UnknownCode(set.ErrorCode));
        const float targets[] = {x, y, z};
        const double deadline = Clock::now() + kMotorSeconds;
        // Only axes present in the configuration get a target: with NumberOfStageMotors at 2, Z
        // keeps its old entry.
        for (int axis = 1; axis <= 3 && axis <= Settings.NumberOfStageMotors; ++axis) {
            const int motor = Settings.NumberOfTunableSpecs + axis;
            JeolRlogin.JeolMotorTargets[motor] = targets[axis - 1];
            JeolRlogin.JeolMotionDeadlines[motor] = deadline;
        }
    });
}

bool JeolRloginGetMotorStatus(int16_t motor) {
    constexpr const char* kProcedure = "JeolRloginGetMotorStatus";
    return RunDriverProcedure(kProcedure, [&]() -> bool {
        float position = 0.0f;
        if (!ReadMotor(kProcedure, motor, position)) return false;
        float& target = JeolRlogin.JeolMotorTargets[motor];
        // A target of 0 counts as none recorded, so the read position becomes the target and the
        // status reads as done.
        if (target == 0.0f) target = position;
        // 0.00005 is the tolerance for counting the motor as arrived.
        const bool done = MiscDifferenceIsSmall(position, target, 0.00005f);
        double& deadline = JeolRlogin.JeolMotionDeadlines[motor];
        if (done) {
            deadline = 0;
            return true;
        }
        // No deadline means no move was recorded since the last arrival, so the result is not done
        // but there is no time-out either.
        if (deadline == 0) return false;
        // A motor still short of its target two minutes after the command fails with a time-out.
        if (Clock::now() <= deadline) return false;
        SetDefaultPointer();
        Fail(kProcedure, "Motor move on motor " + NumberText(motor) + " timed out");
        return false;
    });
}

void JeolRloginStopAllMotors() {}

void JeolRloginSetPHAParameters(int16_t spectrometer, float baseline, float window, float gain,
                                float bias, int16_t mode, float) {
    constexpr const char* kProcedure = "JeolRloginSetPHAParameters";
    RunDriverProcedure(kProcedure, [&] {
        // Baseline and window go to the host times ten, so a baseline of 1.5 is sent as 15.
        const float baseline10 = baseline * 10.0f;
        const float window10 = window * 10.0f;
        // The mode's sign is dropped, and dead time is not sent.
        JeolCommand set = JeolRequest(
            "spc_pha", JeolOptionSet, spectrometer,
            {JeolDataText(baseline10), JeolDataText(window10), JeolDataText(std::abs(int(mode))),
             JeolDataText(gain), JeolDataText(bias)});
        if (!Ask(set)) return;
        if (set.ErrorCode == -6)
            return Fail(kProcedure, "Spectrometer " + NumberText(spectrometer) + " does not exist");
        if (set.ErrorCode < 0) return Fail(kProcedure, UnknownCode(set.ErrorCode));
    });
}

void JeolRloginFilamentStandby(int16_t) {
    // only leaving standby is ever asked for, which restores a setting that
    // only entering it saves: nothing to send
}

// Clears the string state of unit 0 only.
void JeolRloginStringClearAll() { JeolRloginStringClear(0); }
