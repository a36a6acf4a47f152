/*
 * Carries out each SX50 operation as library calls on the handle from SX_Initialize, checking
 * every result through Succeeded inside a procedure wrapper. SX50InitInterface must run first: it
 * opens the counter-timer, resets the shared SX50 state except its timing settings, stores the
 * handle and may send a scan rotation. Until then most operations stop at HandleReady. Motors
 * number the spectrometers first and the stage axes after. Moves and crystal changes store
 * deadlines in SX50 that status polls clear or report. Positions and counts may be reread and
 * settled when the redundancy settings are on.
 */
#include "interfaces/sx50/sx50_interface.h"

#include <QList>
#include <algorithm>
#include <optional>
#include <span>

#include "config/settings.h"
#include "interfaces/boards/counter_timer.h"
#include "interfaces/driver_services.h"
#include "interfaces/libraries/library_errors.h"
#include "interfaces/sx50/sx50_library.h"
#include "interfaces/sx50/sx50_protocol.h"
#include "realtime/realtime_state.h"
#include "shell/clock.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "shell/number_format.h"
#include "shell/shell_state.h"

namespace {

// Looked up on every call, so a library put in place with UseSX50Library serves every later call.
SX50Library& Library() { return SX50DriverLibrary(); }

const LibraryErrorConvention& Convention() {
    // Built once on first use: errors are read back with SX_GetError and worded from the SX50
    // error table, with no title and no beam-off action of its own.
    static const LibraryErrorConvention convention{
        .errorCall = [] { return Library().SX_GetError(); }, .table = &sx50::ErrorTable(),
        .title = {}, .beamOff = nullptr};
    return convention;
}

// A library call's result: 0 asks the last error; an error has been shown.
bool Succeeded(const char* procedure, double result) {
    return LibraryCallSucceeded(procedure, result, Convention());
}

int32_t Handle() { return SX50.SX50Handle; }

// Guard at the top of each operation that needs the handle: without an initialized handle it
// reports a failure and the operation goes no further.
bool HandleReady(const char* procedure) {
    if (SX50.SX50HandleInitialized) return true;
    ReportInstrumentFailure(procedure, "SX50 interface handle is not initialized");
    return false;
}

// Motors 1 to SpectrometersInUse() are spectrometers and higher numbers are stage axes; with 4
// spectrometers in use, motor 5 is stage axis 1 and motor 7 is axis 3.
bool IsSpectrometer(int motor) { return motor >= 1 && motor <= SpectrometersInUse(); }
int StageAxis(int motor) { return motor - SpectrometersInUse(); }

void Debug(const QString& text) {
    if (Shell.DebugMode) IOWriteLog(text);
}

QString ChannelName(int16_t channel) {
    return channel == SX50ChannelSEM ? QStringLiteral("SEM") : QStringLiteral("WDS");
}

// One reply line of a channel.
std::optional<QString> ReadLine(const char* procedure, int16_t channel) {
    char buffer[SX50ReadBufferSize] = {};
    const int32_t n = channel == SX50ChannelSEM
                          ? Library().SX_ReadSEM(Handle(), SX50ReadBufferSize, buffer)
                          : Library().SX_ReadWDS(Handle(), SX50ReadBufferSize, buffer);
    // A read of 0 characters goes through Succeeded like any other result, so an empty reply is
    // checked against the library's last error.
    if (!Succeeded(procedure, n)) return std::nullopt;
    // The count is clamped to the buffer so a negative or oversized count never reads past it; a
    // negative count that passed Succeeded gives an empty line.
    const QString line = QString::fromLatin1(buffer, std::clamp(n, 0, SX50ReadBufferSize));
    Debug("SX50 " + ChannelName(channel) + " received: " + line);
    return line;
}

// The status of a motor's motion (0: finished).
std::optional<int32_t> MotionStatus(const char* procedure, int16_t motor) {
    int32_t status = 0;
    // Spectrometers are asked with the motion selector, stage axes with selector 0 on their axis
    // number.
    const int32_t result =
        IsSpectrometer(motor)
            ? Library().SX_ReadSpectroStatus(Handle(), motor, SX50MotionStatus, status)
            : Library().SX_ReadStageStatus(Handle(), StageAxis(motor), 0, status);
    if (!Succeeded(procedure, result)) return std::nullopt;
    return status;
}

std::optional<int32_t> CountStatus(const char* procedure, int16_t spectrometer) {
    int32_t status = 0;
    if (!Succeeded(procedure, Library().SX_ReadSpectroStatus(Handle(), spectrometer,
                                                              SX50CountStatus, status)))
        return std::nullopt;
    return status;
}

std::optional<double> Position(const char* procedure, int16_t motor) {
    double position = 0.0;
    const int32_t result = IsSpectrometer(motor)
                               ? Library().SX_ReadSpectroPos(Handle(), motor, position)
                               : Library().SX_ReadStagePos(Handle(), StageAxis(motor), position);
    if (!Succeeded(procedure, result)) return std::nullopt;
    return position;
}

std::optional<float> Elapsed(const char* procedure, int16_t spectrometer) {
    float elapsed = 0.0f;
    if (!Succeeded(procedure, Library().SX_ReadTimer(Handle(), spectrometer, elapsed)))
        return std::nullopt;
    return elapsed;
}

std::optional<int32_t> Counts(const char* procedure, int16_t spectrometer) {
    int32_t counts = 0;
    if (!Succeeded(procedure, Library().SX_ReadCounter(Handle(), spectrometer, counts)))
        return std::nullopt;
    return counts;
}

// "(name1=  1 name2=  2)": the readings of a warning, each after its name.
template <class T>
QString Readings(const char* name, const QList<T>& values) {
    // Example: Readings("ncount", {12, 13}) gives " (ncount1= 12 ncount2= 13)", each value written
    // with NumberText and numbered from 1.
    QString text = " (";
    for (int i = 0; i < values.size(); ++i)
        text += (i ? " " : "") + QString::fromLatin1(name) + QString::number(i + 1) + "= " +
                NumberText(values[i]);
    return text + ")";
}

// Position readings are listed under the name dpos.
QString Opinions(const QList<double>& values) { return Readings("dpos", values); }

// A deadline of 0 means nothing is pending and never expires; any other deadline has expired once
// the clock passes it.
bool Expired(double deadline) { return deadline != 0.0 && Clock::now() > deadline; }

// Returns the state to how it was before initialization, so HandleReady refuses every operation
// until SX50InitInterface runs again.
void ForgetHandle() {
    SX50.SX50Handle = 0;
    SX50.SX50HandleInitialized = false;
}

}  // namespace

QString SX50StringWriteRead(int16_t channel, int16_t mode, const QString& text) {
    constexpr const char* kProcedure = "SX50StringWriteRead";
    return RunDriverProcedure(kProcedure, [&]() -> QString {
        if (!HandleReady(kProcedure)) return {};
        // With driver locking on, the lock is taken for up to 100000 ms before writing; the Unlock
        // guard releases it on every way out of the lambda, including an early return or an
        // exception.
        const bool locking = Settings.SX50UseDriverLocking;
        if (locking) Library().SX_Lock(100000);
        struct Unlock {
            bool locking;
            ~Unlock() {
                if (locking) Library().SX_Unlock();
            }
        } unlock{locking};

        // CommandOutput trims the text and appends a carriage return; the log shows the trimmed
        // text without it.
        const QByteArray output = sx50::CommandOutput(text);
        Debug("SX50 " + ChannelName(channel) + " sent: " + text.trimmed());
        const int32_t written = channel == SX50ChannelSEM
                                    ? Library().SX_WriteSEM(Handle(), 0, output)
                                    : Library().SX_WriteWDS(Handle(), 0, output);
        if (!Succeeded(kProcedure, written)) return {};
        const std::optional<QString> first = ReadLine(kProcedure, channel);
        // Any mode other than 2 reads one reply line, discards it and returns empty; mode 2 also
        // reads a second line and returns the first only if that second read succeeds.
        if (!first || mode != 2) return {};
        if (!ReadLine(kProcedure, channel)) return {};
        return *first;
    });
}

void SX50InitInterface() {
    constexpr const char* kProcedure = "SX50InitInterface";
    RunProcedure(kProcedure, [&] {
        InterfaceOpening opening;
        // Nothing else is done unless the counter-timer opens.
        if (!opening.openCounterTimer()) return;

        // The reset clears the handle and every pending deadline but carries the three timing
        // settings over.
        const SX50State previous = SX50;
        SX50 = SX50State{};
        SX50.MotionSeconds = previous.MotionSeconds;
        SX50.CrystalSeconds = previous.CrystalSeconds;
        SX50.RecoverySeconds = previous.RecoverySeconds;

        SX50ConfigurationRecord record;
        record.boardType = Settings.SX50InterfaceBoardType;
        record.pacing = Settings.SX50nPacing;
        const int32_t result = Library().SX_Initialize(
            record, Settings.SX50SEMDeviceName.toLatin1(), Settings.SX50WDSDeviceName.toLatin1());
        // Results are checked in order: a library error first, then -1 as a bad handle, then
        // anything lower as an error number, then 0 unless the board type is 0 (Null).
        if (!Succeeded(kProcedure, result)) return;
        if (result == -1) return ReportFailure(kProcedure, "Bad handle returned from SX50 driver");
        if (result < -1)
            return ReportFailure(kProcedure, "Bad return from SX50 driver, error number " +
                                                 NumberText(result));
        // the Null interface board has no handle of its own: 0 is its handle
        if (result == 0 && Settings.SX50InterfaceBoardType != 0)
            return ReportFailure(kProcedure, "No handle (zero) returned from SX50 driver");
        // Only a handle that passed every check is stored and marked initialized.
        SX50.SX50Handle = result;
        SX50.SX50HandleInitialized = true;

        // The rotation is sent once the handle is stored, since SX50StringWriteRead needs it; if
        // sending fails, the handle is closed and forgotten and the error flag is left set.
        if (Settings.ScanRotationPresent) {
            SX50StringWriteRead(SX50ChannelSEM, 1, sx50::ScanRotationCommand(Settings.ScanRotation));
            if (Shell.ErrorFlag) {
                Library().SX_Close(Handle());
                ForgetHandle();
                Shell.ErrorFlag = true;
                return;
            }
        }
        // Reached only when everything above succeeded; each earlier return leaves the opening
        // unmarked.
        opening.succeeded();
    });
}

void SX50CloseInterface() {
    RunProcedure("SX50CloseInterface", [&] {
        CloseInterfaceCounterTimer();
        // SX_Close is called only for a handle that was given; the handle is forgotten either way.
        if (SX50.SX50HandleInitialized) Library().SX_Close(Handle());
        ForgetHandle();
    });
}

void SX50Faraday(int16_t mode) {
    constexpr const char* kProcedure = "SX50Faraday";
    RunProcedure(kProcedure, [&] {
        if (!HandleReady(kProcedure)) return;
        // Mode 1 inserts the Faraday cup (-1); any other mode retracts it (0).
        Succeeded(kProcedure, Library().SX_SetFaraday(Handle(), mode == 1 ? -1 : 0));
    });
}

// Runs outside the procedure wrapper and ignores the call's result; without a handle it does
// nothing.
void SX50BeamOff() {
    if (!SX50.SX50HandleInitialized) return;
    try {
        Library().SX_SetFaraday(Handle(), -1);
    } catch (const std::exception&) {
        // best effort: the failure that called for it is the one shown
    }
}

void SX50StartCounts(int16_t scaler, float& countTime, int32_t maxCounts, int16_t,
                     const SampleSetup&) {
    constexpr const char* kProcedure = "SX50StartCounts";
    RunDriverProcedure(kProcedure, [&] {
        if (!HandleReady(kProcedure)) return;
        // The timer is started only after the counter is loaded; countTime is passed to the
        // library but left unchanged here.
        if (!Succeeded(kProcedure,
                       Library().SX_LoadCounter(Handle(), scaler, countTime, maxCounts)))
            return;
        Succeeded(kProcedure, Library().SX_StartTimer(Handle(), scaler));
    });
}

bool SX50GetCounts(int16_t scaler, float& counts, float& countTime, int16_t) {
    constexpr const char* kProcedure = "SX50GetCounts";
    return RunDriverProcedure(kProcedure, [&] {
        if (!HandleReady(kProcedure)) return false;
        // With counter voting on, a finished status counts only when a second read also says
        // finished.
        const bool voting = Settings.SX50UseTripleRedundancyCounter;
        std::optional<int32_t> status = CountStatus(kProcedure, scaler);
        if (!status) return false;
        bool done = *status == 0;
        if (done && voting) {
            status = CountStatus(kProcedure, scaler);
            if (!status) return false;
            done = *status == 0;
        }

        // Time and count are read whether or not counting has finished, but they are settled by
        // agreement only once it has, since a running counter changes between reads.
        std::optional<float> time = Elapsed(kProcedure, scaler);
        if (!time) return false;
        std::optional<int32_t> count = Counts(kProcedure, scaler);
        if (!count) return false;
        if (voting && done) {
            const QString scalerText = NumberText(int(scaler));
            // SettleReading gets the first reading and a rereading function; the warning text
            // depends on whether the callback receives two readings or more.
            time = sx50::SettleReading<float>(
                *time, [&] { return Elapsed(kProcedure, scaler); },
                [&](const QList<float>& t) {
                    Debug("WARNING in SX50GetCounts- get time for scaler " + scalerText +
                          (t.size() == 2 ? " requires a third opinion"
                                         : " received three different opinions") +
                          Readings("counttime", t));
                });
            if (!time) return false;
            count = sx50::SettleReading<int32_t>(
                *count, [&] { return Counts(kProcedure, scaler); },
                [&](const QList<int32_t>& c) {
                    Debug((c.size() == 2 ? "WARNING in SX50GetCounts: get count for scaler " +
                                               scalerText + " requires a third opinion"
                                         : "WARNING in SX50GetCounts- get count for scaler " +
                                               scalerText + " received three different opinions") +
                          Readings("ncount", c));
                });
            if (!count) return false;
        }
        // counts comes from the integer count; a zero elapsed time is returned as 0.0001 so
        // countTime is never zero. The result says whether counting has finished.
        counts = static_cast<float>(*count);
        countTime = *time == 0.0f ? 0.0001f : *time;
        return done;
    });
}

void SX50StopAllCounters() {
    constexpr const char* kProcedure = "SX50StopAllCounters";
    RunDriverProcedure(kProcedure, [&] {
        if (!HandleReady(kProcedure)) return;
        // Timers are stopped for spectrometers 1 to SpectrometersInUse() in order; the first
        // failure ends the procedure, skipping later timers and the post-acquire string.
        for (int s = 1; s <= SpectrometersInUse(); ++s)
            if (!Succeeded(kProcedure, Library().SX_StopTimer(Handle(), s))) return;
        // The post-acquire string goes to the SEM channel only when ColumnConditionMethod is 0 and
        // the string is not blank.
        if (Settings.ColumnConditionMethod == 0 && !Settings.SX50PostAcquireString.trimmed().isEmpty())
            SX50StringWriteRead(SX50ChannelSEM, 1, Settings.SX50PostAcquireString);
    });
}

void SX50MoveMotor(int16_t motor, float target) {
    constexpr const char* kProcedure = "SX50MoveMotor";
    RunDriverProcedure(kProcedure, [&] {
        if (!HandleReady(kProcedure)) return;
        // LoadedTarget rounds the target to a whole number before it is loaded.
        const double value = sx50::LoadedTarget(target);
        if (IsSpectrometer(motor)) {
            if (!Succeeded(kProcedure, Library().SX_LoadSpectroAbs(motor, value))) return;
            if (!Succeeded(kProcedure, Library().SX_StartSpectro(Handle(), motor))) return;
        } else {
            const int axis = StageAxis(motor);
            if (!Succeeded(kProcedure, Library().SX_LoadStageAbs(axis, value))) return;
            if (!Succeeded(kProcedure, Library().SX_StartStage(Handle(), axis))) return;
        }
        // The deadline is set only after both load and start succeeded, as now plus MotionSeconds
        // (100 s by default).
        SX50.SX50MotionDeadlines[motor] = Clock::now() + SX50.MotionSeconds;
    });
}

bool SX50GetMotorStatus(int16_t motor) {
    constexpr const char* kProcedure = "SX50GetMotorStatus";
    return RunDriverProcedure(kProcedure, [&] {
        if (!HandleReady(kProcedure)) return false;
        std::optional<int32_t> status = MotionStatus(kProcedure, motor);
        if (!status) return false;
        // a finished status is confirmed by a second read when readings are voted
        if (*status == 0 && Settings.SX50UseTripleRedundancyMotor) {
            status = MotionStatus(kProcedure, motor);
            if (!status) return false;
        }
        // A finished motor has its deadline cleared, so an old deadline cannot cause a later
        // timeout.
        if (*status == 0) {
            SX50.SX50MotionDeadlines[motor] = 0.0;
            return true;
        }
        // An unfinished motor past its deadline is reported on each poll and the poll still
        // returns false; a motor with no deadline is never reported.
        if (Expired(SX50.SX50MotionDeadlines[motor]))
            ReportInstrumentFailure(kProcedure,
                                    "Motor move on motor " + NumberText(int(motor)) + " timed out");
        return false;
    });
}

float SX50GetMotorPosition(int16_t motor) {
    constexpr const char* kProcedure = "SX50GetMotorPosition";
    return RunDriverProcedure(kProcedure, [&]() -> float {
        if (!HandleReady(kProcedure)) return 0.0f;
        const std::optional<double> first = Position(kProcedure, motor);
        if (!first) return 0.0f;
        // Without motor voting the first reading is returned as it is.
        if (!Settings.SX50UseTripleRedundancyMotor) return static_cast<float>(*first);
        // a motor still moving answers differently each time: nothing to vote on
        const bool idle = SX50GetMotorStatus(motor);
        // If the status check left the error flag set, 0 is returned instead of a position.
        if (Shell.ErrorFlag) return 0.0f;
        if (!idle) return static_cast<float>(*first);

        const bool spectrometer = IsSpectrometer(motor);
        const QString subject = spectrometer ? "spectrometer " + NumberText(int(motor))
                                             : "motor " + NumberText(int(motor));
        // The readings are listed in the warning only for spectrometers; a failed reread gives 0.
        const std::optional<double> settled = sx50::SettleReading<double>(
            *first, [&] { return Position(kProcedure, motor); },
            [&](const QList<double>& p) {
                Debug("WARNING in SX50GetMotorPosition- get position for " + subject +
                      (p.size() == 2 ? " requires a third opinion"
                                     : " received three different opinions") +
                      (spectrometer ? Opinions(p) : QString()));
            });
        return settled ? static_cast<float>(*settled) : 0.0f;
    });
}

void SX50StopAllMotors() {
    // the controller is not asked: motors stop one by one (SX50StopMotor)
}

void SX50StopMotor(int16_t motor) {
    constexpr const char* kProcedure = "SX50StopMotor";
    RunDriverProcedure(kProcedure, [&] {
        // The handle is checked by SX50GetMotorStatus rather than here; the stop is sent only when
        // that read left no error and the motor has not finished.
        const bool finished = SX50GetMotorStatus(motor);
        if (Shell.ErrorFlag || finished) return;
        if (IsSpectrometer(motor))
            Succeeded(kProcedure, Library().SX_StopSpectro(Handle(), motor));
        else
            Succeeded(kProcedure, Library().SX_StopStage(Handle(), StageAxis(motor)));
    });
}

void SX50ClearBuffers() {
    RunDriverProcedure("SX50ClearBuffers", [&] {
        // Motors 1 to MotorsInUse() are stopped in order; the first error leaves the rest
        // untouched.
        for (int16_t motor = 1; motor <= MotorsInUse(); ++motor) {
            SX50StopMotor(motor);
            if (Shell.ErrorFlag) return;
        }
    });
}

void SX50RecoverPositionRead(int16_t motor, int attempt) {
    RunDriverProcedure("SX50RecoverPositionRead", [&] {
        QString command;
        // Any attempt other than 2 or 3 sends nothing; the pause of RecoverySeconds follows only a
        // command sent without error.
        if (attempt == 2) command = sx50::StageRecoveryCommand();
        if (attempt == 3) command = sx50::MotorRecoveryCommand(motor);
        if (command.isEmpty()) return;
        SX50StringWriteRead(SX50ChannelWDS, 1, command);
        if (Shell.ErrorFlag) return;
        DriverRest(SX50.RecoverySeconds);
    });
}

void SX50ChangeCrystal(int16_t spectrometer, const QString& crystal) {
    constexpr const char* kProcedure = "SX50ChangeCrystal";
    RunDriverProcedure(kProcedure, [&] {
        if (!HandleReady(kProcedure)) return;
        if (!Succeeded(kProcedure, Library().SX_SetXtal(Handle(), spectrometer,
                                                         sx50::CrystalCode(crystal))))
            return;
        // Recorded only once the library accepted the change, as now plus CrystalSeconds (300 s by
        // default).
        SX50.SX50CrystalDeadlines[spectrometer] = Clock::now() + SX50.CrystalSeconds;
    });
}

bool SX50GetCrystalStatus(int16_t spectrometer) {
    constexpr const char* kProcedure = "SX50GetCrystalStatus";
    return RunDriverProcedure(kProcedure, [&] {
        if (!HandleReady(kProcedure)) return false;
        int32_t status = 0;
        // Read once with the crystal status selector and no voting; status 0 clears the deadline,
        // and a change still pending past its deadline is reported on each poll.
        if (!Succeeded(kProcedure, Library().SX_ReadSpectroStatus(Handle(), spectrometer,
                                                                   SX50CrystalStatus, status)))
            return false;
        if (status == 0) {
            SX50.SX50CrystalDeadlines[spectrometer] = 0.0;
            return true;
        }
        if (Expired(SX50.SX50CrystalDeadlines[spectrometer]))
            ReportInstrumentFailure(kProcedure, "Crystal flip on spectrometer " +
                                                    NumberText(int(spectrometer)) + " timed out");
        return false;
    });
}

void SX50GetCrystalPosition(int16_t spectrometer, QString& crystal) {
    constexpr const char* kProcedure = "SX50GetCrystalPosition";
    RunDriverProcedure(kProcedure, [&] {
        if (!HandleReady(kProcedure)) return;
        // Mode 2 returns the first reply line to the command, which is matched against the known
        // crystals below.
        const QString reply =
            SX50StringWriteRead(SX50ChannelWDS, 2, sx50::CrystalNameCommand(spectrometer));
        if (Shell.ErrorFlag) return;
        // Scalers number the fixed spectrometers first: with 2 fixed, spectrometer 3 is scaler 5.
        // An out-of-range scaler leaves crystal unchanged.
        const int scaler = Settings.NumberOfFixedSpecs + spectrometer;
        if (scaler < 1 || scaler > MaxScalers) return;
        const auto& names = Tables.ScalerCrystalNames[scaler];
        // Entry 0 of the scaler's name row is skipped; when no listed crystal matches the reply,
        // crystal keeps its value.
        if (const std::optional<QString> name =
                sx50::CrystalInPlace(reply, std::span<const QString>(names).subspan(1)))
            crystal = *name;
    });
}

void SX50SetPHAParameters(int16_t scaler, float baseline, float window, float gain, float bias,
                          int16_t mode, float) {
    constexpr const char* kProcedure = "SX50SetPHAParameters";
    RunDriverProcedure(kProcedure, [&] {
        if (!HandleReady(kProcedure)) return;
        if (scaler < 1 || scaler > MaxScalers) return;
        // A scaler among the fixed spectrometers gives a spectrometer below 1 and sends an empty
        // crystal code; otherwise the current crystal's four-character code is sent.
        const int spectrometer = scaler - Settings.NumberOfFixedSpecs;
        const QByteArray crystal = sx50::CrystalCode(
            spectrometer >= 1 ? RealTime.CurrentCrystals[spectrometer] : QString());
        // Each set sends one code and value for this scaler and reports whether it succeeded; a
        // failure stops the remaining sets.
        auto set = [&](int32_t code, int32_t value) {
            return Succeeded(kProcedure,
                             Library().SX_SetPHA(Handle(), scaler, crystal, code, value));
        };
        // Codes go in order baseline 3, window 4, gain 1, bias 0, mode 5, deadtime 2, each only
        // when its hardware setting is present; e.g. a gain of 2.7 with factor 10 sends 27.
        if (Settings.PHAHardwarePresent) {
            if (!set(3, sx50::PHAValue(baseline, Tables.BaselineFactors[scaler]))) return;
            if (!set(4, sx50::PHAValue(window, Tables.WindowFactors[scaler]))) return;
        }
        if (Settings.PHAGainBiasPresent) {
            if (!set(1, sx50::PHAValue(gain, Tables.GainFactors[scaler]))) return;
            if (!set(0, sx50::PHAValue(bias, Tables.BiasFactors[scaler]))) return;
        }
        // The mode is sent as its absolute value, so -1 and 1 send the same.
        if (Settings.PHAInteDiffPresent && !set(5, std::abs(int32_t(mode)))) return;
        // The deadtime sent is the scaler's entry in SX50DeadtimeCodes; the deadtime argument is
        // not used.
        if (Settings.PHADeadtimePresent) set(2, Tables.SX50DeadtimeCodes[scaler]);
    });
}

void SX50FilamentStandby(int16_t) {
    // only leaving standby is ever asked for, and that sends nothing
}
