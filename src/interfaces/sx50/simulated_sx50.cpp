/*
 * Carries out each SX50 driver call against an in-memory instrument: every call first passes
 * through the scripting layer, and only when no scripted answer comes back does the simulation
 * check the handle and index, act on the time model and mostly report 1 for success or 0 with an
 * error number. Spectrometer and stage axes and the counters with their clock live in the time
 * model. This class keeps what the calls load before a start (targets, count presets), the crystal
 * state, the reply queues of the two channels and the held statuses. Positions and presets must be
 * loaded before the matching start call. Reads prefer a queued value, then a held status, then the
 * time model.
 */
#include "interfaces/sx50/simulated_sx50.h"

#include <QRegularExpression>
#include <cmath>
#include <cstring>

namespace {

// the library's error numbers the simulation gives
constexpr int32_t kNotInitialized = 3;
constexpr int32_t kCharacterTimeout = 4;
// Given for a count time not above zero, a non-finite target, a blank crystal name, an unknown
// spectrometer status selector and a PHA code outside 0..5.
constexpr int32_t kOutOfRange = 9;
constexpr int32_t kStartWithoutLoad = 10;
constexpr int32_t kBadSpectrometer = 11;
constexpr int32_t kBadStageAxis = 12;

// what the instrument answers every command with, after any value
const QByteArray kAcknowledge = ">";

// Bytes become text one to one as Latin-1, for the command log and the arguments handed to the
// scripting layer.
QString Latin(const QByteArray& text) { return QString::fromLatin1(text); }

// Key of a held status: "S 3 2" for spectrometer 3, selector 2, and "A 3 2" for stage axis 3,
// selector 2, so the same numbers on the two kinds never collide.
QString HeldKey(bool stage, int32_t s, int32_t selector) {
    return QString("%1 %2 %3").arg(stage ? 'A' : 'S').arg(s).arg(selector);
}

}  // namespace

// Each axis starts where the setup lists it, and QList::value gives 0 (or an empty crystal) past a
// list's end. For example, a setup with 6 spectrometers but the default six-entry lists starts
// spectrometer 6 at 0 with no crystal. Axes are numbered from 1 within the time model's two
// groups.
SimulatedSX50::SimulatedSX50(TimeModel::Source now, SimulatedSX50Setup setup)
    : ScriptedLibrary(now), setup_(std::move(setup)) {
    time().setCountRate(setup_.countRate);
    for (int s = 1; s <= setup_.spectrometers; ++s) {
        time().placeAxis({kSpectrometers, s}, setup_.spectrometerPositions.value(s),
                         setup_.spectrometerSpeed);
        crystals_[s] = setup_.crystals.value(s);
    }
    for (int a = 1; a <= setup_.stageAxes; ++a)
        time().placeAxis({kStage, a}, setup_.stagePositions.value(a), setup_.stageSpeed);
}

// Only the handle that the last SX_Initialize returned is accepted, and only while open; after
// SX_Close the same number fails with kNotInitialized.
bool SimulatedSX50::handleOk(int32_t handle) {
    if (open_ && handle == handle_) return true;
    setError(kNotInitialized);
    return false;
}

bool SimulatedSX50::spectrometerOk(int32_t s) {
    if (s >= 1 && s <= setup_.spectrometers) return true;
    setError(kBadSpectrometer);
    return false;
}

bool SimulatedSX50::axisOk(int32_t a) {
    if (a >= 1 && a <= setup_.stageAxes) return true;
    setError(kBadStageAxis);
    return false;
}

// Nothing held gives nullopt, so the status read falls through to the live state.
std::optional<int32_t> SimulatedSX50::held(bool stage, int32_t s, int32_t selector) const {
    auto it = held_.find(HeldKey(stage, s, selector));
    if (it == held_.end()) return std::nullopt;
    return *it;
}

void SimulatedSX50::holdStatus(bool stage, int32_t s, int32_t selector,
                               std::optional<int32_t> status) {
    // A nullopt releases the hold; a value replaces any earlier one for the same key.
    if (status)
        held_[HeldKey(stage, s, selector)] = *status;
    else
        held_.remove(HeldKey(stage, s, selector));
}

// Crystal changes finish lazily: the first look at or after the done time moves the pending name
// into place. Example: SX_SetXtal at 10 s with crystalSeconds 2 sets done at 12; a look at 11.5 s
// still gives the old crystal, and one at 12 s gives the new one.
QByteArray SimulatedSX50::crystalOf(int32_t spectrometer) {
    auto done = crystalDoneAt_.find(spectrometer);
    if (done != crystalDoneAt_.end() && time().now() >= *done) {
        crystals_[spectrometer] = pendingCrystals_.take(spectrometer);
        crystalDoneAt_.erase(done);
    }
    return crystals_.value(spectrometer);
}

double SimulatedSX50::positionOf(bool stage, int32_t s) const {
    return time().axisPosition({stage ? kStage : kSpectrometers, s});
}

int32_t SimulatedSX50::SX_Initialize(const SX50ConfigurationRecord& record,
                                     const QByteArray& semDevice, const QByteArray& wdsDevice) {
    double result;
    // A scripted answer is returned as the handle and nothing else happens, not even recording the
    // record.
    if (call("SX_Initialize", result, record.length, record.boardType, record.reserved1,
              record.reserved2, record.timeout1, record.timeout2, record.timeout3, record.timeout4,
              record.retries, record.pacing, Latin(semDevice), Latin(wdsDevice)))
        return static_cast<int32_t>(result);
    // Recorded before the checks, so lastRecord also shows a rejected record.
    record_ = record;
    // -2 for a bad record and -1 for a blank device name; neither opens the instrument.
    if (record.length != 40 || record.boardType < 0 || record.boardType > 2) return -2;
    if (semDevice.trimmed().isEmpty() || wdsDevice.trimmed().isEmpty()) return -1;
    open_ = true;
    // the Null board has no handle of its own
    handle_ = record.boardType == 0 ? 0 : nextHandle_++;
    return handle_;
}

int32_t SimulatedSX50::SX_Close(int32_t handle) {
    double result;
    if (call("SX_Close", result, handle)) return static_cast<int32_t>(result);
    if (!handleOk(handle)) return 0;
    open_ = false;
    // Unread replies are dropped so a reopen starts with empty channels; the command logs are
    // kept.
    semReplies_.clear();
    wdsReplies_.clear();
    return 1;
}

int32_t SimulatedSX50::SX_GetError() {
    double result;
    // Uses enter, not call, so the error left by the previous call isn't zeroed before it is read.
    if (enter("SX_GetError", result)) return static_cast<int32_t>(result);
    return takeError();
}

int32_t SimulatedSX50::write(QList<QByteArray>& replies, QStringList& log, int32_t handle,
                             const QByteArray& text) {
    if (!handleOk(handle)) return 0;
    QByteArray command = text;
    // Only one trailing carriage return is removed before logging.
    if (command.endsWith('\r')) command.chop(1);
    log << Latin(command);
    // the crystal in place: "PRIN 1 XNAM$[2]" answers "TAP " in quotes
    static const QRegularExpression crystalName("^\\s*PRIN\\s+1\\s+XNAM\\$\\[(\\d+)\\]\\s*$",
                                                QRegularExpression::CaseInsensitiveOption);
    // The match covers the whole command, so extra text around the query makes it an ordinary
    // command that gets only the acknowledgement.
    const QRegularExpressionMatch m = crystalName.match(Latin(command));
    if (m.hasMatch()) {
        const int s = m.captured(1).toInt();
        // The name is padded to four characters inside quotes, so TAP answers "TAP ", while an
        // index beyond the spectrometers answers ?.
        if (s >= 1 && s <= setup_.spectrometers)
            replies << '"' + crystalOf(s).leftJustified(4, ' ') + '"';
        else
            replies << "?";
    }
    // Every command, matched or not, ends with the acknowledgement, so after a crystal query the
    // channel holds two lines: the name, then >.
    replies << kAcknowledge;
    return 1;
}

int32_t SimulatedSX50::read(QList<QByteArray>& replies, int32_t handle, int32_t size,
                            char* buffer) {
    if (!handleOk(handle)) return 0;
    // Reading an empty channel fails at once with kCharacterTimeout.
    if (replies.isEmpty()) {
        setError(kCharacterTimeout);
        return 0;
    }
    const QByteArray line = replies.takeFirst();
    // A line longer than size is cut and its rest is dropped rather than kept for the next read;
    // no terminator is written, and the count gives the length. Example: the quoted "TAP " (6
    // bytes) read with size 4 gives 4 bytes. A size of 0 or less still consumes the line.
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(line.size()), size);
    if (n > 0) std::memcpy(buffer, line.constData(), static_cast<size_t>(n));
    return n;
}

int32_t SimulatedSX50::SX_WriteSEM(int32_t handle, int32_t flags, const QByteArray& text) {
    double result;
    if (call("SX_WriteSEM", result, handle, flags, Latin(text)))
        return static_cast<int32_t>(result);
    // Both channels share write and read but keep their own reply queue and log.
    return write(semReplies_, semCommands_, handle, text);
}

int32_t SimulatedSX50::SX_WriteWDS(int32_t handle, int32_t flags, const QByteArray& text) {
    double result;
    if (call("SX_WriteWDS", result, handle, flags, Latin(text)))
        return static_cast<int32_t>(result);
    return write(wdsReplies_, wdsCommands_, handle, text);
}

int32_t SimulatedSX50::SX_ReadSEM(int32_t handle, int32_t size, char* buffer) {
    double result;
    if (call("SX_ReadSEM", result, handle, size)) return static_cast<int32_t>(result);
    return read(semReplies_, handle, size, buffer);
}

int32_t SimulatedSX50::SX_ReadWDS(int32_t handle, int32_t size, char* buffer) {
    double result;
    if (call("SX_ReadWDS", result, handle, size)) return static_cast<int32_t>(result);
    return read(wdsReplies_, handle, size, buffer);
}

// Lock and unlock take no handle and, unless scripted, always succeed.
int32_t SimulatedSX50::SX_Lock(int32_t milliseconds) {
    double result;
    if (call("SX_Lock", result, milliseconds)) return static_cast<int32_t>(result);
    return 1;
}

int32_t SimulatedSX50::SX_Unlock() {
    double result;
    if (call("SX_Unlock", result)) return static_cast<int32_t>(result);
    return 1;
}

int32_t SimulatedSX50::SX_SetFaraday(int32_t handle, int32_t mode) {
    double result;
    if (call("SX_SetFaraday", result, handle, mode)) return static_cast<int32_t>(result);
    if (!handleOk(handle)) return 0;
    // Any nonzero mode counts as inserted.
    faraday_ = mode != 0;
    return 1;
}

int32_t SimulatedSX50::SX_LoadCounter(int32_t handle, int32_t spectrometer, float countTime,
                                      int32_t maxCounts) {
    double result;
    if (call("SX_LoadCounter", result, handle, spectrometer, countTime, maxCounts))
        return static_cast<int32_t>(result);
    if (!handleOk(handle) || !spectrometerOk(spectrometer)) return 0;
    // Written as a negation so that a NaN count time fails too.
    if (!(countTime > 0.0f)) {
        setError(kOutOfRange);
        return 0;
    }
    // The preset stays after a start, so SX_StartTimer can run the same count time again without a
    // new load.
    presets_[spectrometer] = countTime;
    return 1;
}

int32_t SimulatedSX50::SX_StartTimer(int32_t handle, int32_t spectrometer) {
    double result;
    if (call("SX_StartTimer", result, handle, spectrometer)) return static_cast<int32_t>(result);
    if (!handleOk(handle) || !spectrometerOk(spectrometer)) return 0;
    if (!presets_.contains(spectrometer)) {
        setError(kStartWithoutLoad);
        return 0;
    }
    time().startCounter({kSpectrometers, spectrometer}, presets_.value(spectrometer));
    return 1;
}

int32_t SimulatedSX50::SX_StopTimer(int32_t handle, int32_t spectrometer) {
    double result;
    if (call("SX_StopTimer", result, handle, spectrometer)) return static_cast<int32_t>(result);
    if (!handleOk(handle) || !spectrometerOk(spectrometer)) return 0;
    // Stopping a spectrometer whose counter was never started still succeeds.
    if (time().hasCounter({kSpectrometers, spectrometer}))
        time().stopCounter({kSpectrometers, spectrometer});
    return 1;
}

int32_t SimulatedSX50::SX_ReadTimer(int32_t handle, int32_t spectrometer, float& elapsed) {
    double result;
    if (call("SX_ReadTimer", result, handle, spectrometer)) return static_cast<int32_t>(result);
    if (!handleOk(handle) || !spectrometerOk(spectrometer)) return 0;
    // A reading queued for this call wins over the time model; with no counter started yet, the
    // time reads 0.
    if (!takeOut("SX_ReadTimer", elapsed)) {
        const TimeModel::Key key{kSpectrometers, spectrometer};
        elapsed = time().hasCounter(key) ? static_cast<float>(time().elapsed(key)) : 0.0f;
    }
    return 1;
}

int32_t SimulatedSX50::SX_ReadCounter(int32_t handle, int32_t spectrometer, int32_t& counts) {
    double result;
    if (call("SX_ReadCounter", result, handle, spectrometer))
        return static_cast<int32_t>(result);
    if (!handleOk(handle) || !spectrometerOk(spectrometer)) return 0;
    // As with the timer, a queued reading comes first, then the counter's counts, and 0 before any
    // start.
    if (!takeOut("SX_ReadCounter", counts)) {
        const TimeModel::Key key{kSpectrometers, spectrometer};
        counts = time().hasCounter(key) ? static_cast<int32_t>(time().counts(key)) : 0;
    }
    return 1;
}

int32_t SimulatedSX50::SX_ReadSpectroStatus(int32_t handle, int32_t spectrometer,
                                            int32_t selector, int32_t& status) {
    double result;
    if (call("SX_ReadSpectroStatus", result, handle, spectrometer, selector))
        return static_cast<int32_t>(result);
    if (!handleOk(handle) || !spectrometerOk(spectrometer)) return 0;
    // Sources are tried in order: a queued reading, then a held status, then the live state; a
    // held status answers every read until released.
    if (takeOut("SX_ReadSpectroStatus", status)) return 1;
    if (const auto stuck = held(false, spectrometer, selector)) {
        status = *stuck;
        return 1;
    }
    const TimeModel::Key key{kSpectrometers, spectrometer};
    switch (selector) {
        case SX50CountStatus:
            // Gives 1 while a started counter hasn't reached its preset, and 0 both before any
            // start and once done.
            status = time().hasCounter(key) && !time().counterDone(key) ? 1 : 0;
            return 1;
        case SX50MotionStatus:
            status = time().axisMoving(key) ? 1 : 0;
            return 1;
        case SX50CrystalStatus:
            // Called first to finish a change whose time has passed, so the status drops to 0
            // exactly at the done time.
            crystalOf(spectrometer);
            status = crystalDoneAt_.contains(spectrometer) ? 1 : 0;
            return 1;
        default:
            setError(kOutOfRange);
            return 0;
    }
}

int32_t SimulatedSX50::SX_ReadStageStatus(int32_t handle, int32_t axis, int32_t selector,
                                          int32_t& status) {
    double result;
    if (call("SX_ReadStageStatus", result, handle, axis, selector))
        return static_cast<int32_t>(result);
    if (!handleOk(handle) || !axisOk(axis)) return 0;
    if (takeOut("SX_ReadStageStatus", status)) return 1;
    if (const auto stuck = held(true, axis, selector)) {
        status = *stuck;
        return 1;
    }
    // Any selector without a hold reports motion; unlike spectrometers, no stage selector is
    // rejected.
    status = time().axisMoving({kStage, axis}) ? 1 : 0;
    return 1;
}

int32_t SimulatedSX50::SX_ReadSpectroPos(int32_t handle, int32_t spectrometer, double& position) {
    double result;
    if (call("SX_ReadSpectroPos", result, handle, spectrometer))
        return static_cast<int32_t>(result);
    if (!handleOk(handle) || !spectrometerOk(spectrometer)) return 0;
    if (!takeOut("SX_ReadSpectroPos", position))
        position = time().axisPosition({kSpectrometers, spectrometer});
    return 1;
}

int32_t SimulatedSX50::SX_ReadStagePos(int32_t handle, int32_t axis, double& position) {
    double result;
    if (call("SX_ReadStagePos", result, handle, axis)) return static_cast<int32_t>(result);
    if (!handleOk(handle) || !axisOk(axis)) return 0;
    if (!takeOut("SX_ReadStagePos", position)) position = time().axisPosition({kStage, axis});
    return 1;
}

// Takes no handle, so targets can be loaded before SX_Initialize or after SX_Close; only the index
// and a finite position are checked.
int32_t SimulatedSX50::SX_LoadSpectroAbs(int32_t spectrometer, double position) {
    double result;
    if (call("SX_LoadSpectroAbs", result, spectrometer, position))
        return static_cast<int32_t>(result);
    if (!spectrometerOk(spectrometer)) return 0;
    if (!std::isfinite(position)) {
        setError(kOutOfRange);
        return 0;
    }
    // A second load before a start replaces the first target.
    loadedSpectro_[spectrometer] = position;
    return 1;
}

int32_t SimulatedSX50::SX_LoadStageAbs(int32_t axis, double position) {
    double result;
    if (call("SX_LoadStageAbs", result, axis, position)) return static_cast<int32_t>(result);
    if (!axisOk(axis)) return 0;
    if (!std::isfinite(position)) {
        setError(kOutOfRange);
        return 0;
    }
    loadedStage_[axis] = position;
    return 1;
}

int32_t SimulatedSX50::SX_StartSpectro(int32_t handle, int32_t spectrometer) {
    double result;
    if (call("SX_StartSpectro", result, handle, spectrometer))
        return static_cast<int32_t>(result);
    if (!handleOk(handle) || !spectrometerOk(spectrometer)) return 0;
    if (!loadedSpectro_.contains(spectrometer)) {
        setError(kStartWithoutLoad);
        return 0;
    }
    // take removes the target, so each load starts one move; a second start without a new load
    // fails with kStartWithoutLoad.
    time().moveAxis({kSpectrometers, spectrometer}, loadedSpectro_.take(spectrometer));
    return 1;
}

int32_t SimulatedSX50::SX_StartStage(int32_t handle, int32_t axis) {
    double result;
    if (call("SX_StartStage", result, handle, axis)) return static_cast<int32_t>(result);
    if (!handleOk(handle) || !axisOk(axis)) return 0;
    if (!loadedStage_.contains(axis)) {
        setError(kStartWithoutLoad);
        return 0;
    }
    time().moveAxis({kStage, axis}, loadedStage_.take(axis));
    return 1;
}

int32_t SimulatedSX50::SX_StopSpectro(int32_t handle, int32_t spectrometer) {
    double result;
    if (call("SX_StopSpectro", result, handle, spectrometer))
        return static_cast<int32_t>(result);
    if (!handleOk(handle) || !spectrometerOk(spectrometer)) return 0;
    // Stopping an axis that isn't moving still returns 1.
    time().stopAxis({kSpectrometers, spectrometer});
    return 1;
}

int32_t SimulatedSX50::SX_StopStage(int32_t handle, int32_t axis) {
    double result;
    if (call("SX_StopStage", result, handle, axis)) return static_cast<int32_t>(result);
    if (!handleOk(handle) || !axisOk(axis)) return 0;
    time().stopAxis({kStage, axis});
    return 1;
}

int32_t SimulatedSX50::SX_SetXtal(int32_t handle, int32_t spectrometer, const QByteArray& crystal) {
    double result;
    if (call("SX_SetXtal", result, handle, spectrometer, Latin(crystal)))
        return static_cast<int32_t>(result);
    if (!handleOk(handle) || !spectrometerOk(spectrometer)) return 0;
    if (crystal.trimmed().isEmpty()) {
        setError(kOutOfRange);
        return 0;
    }
    // Any finished change is committed first; otherwise a pending crystal whose time had passed
    // would be overwritten here without ever taking its place.
    crystalOf(spectrometer);
    pendingCrystals_[spectrometer] = crystal;
    // A new change restarts the wait, counting from now even if another change was still in
    // progress.
    crystalDoneAt_[spectrometer] = time().now() + setup_.crystalSeconds;
    return 1;
}

int32_t SimulatedSX50::SX_SetPHA(int32_t handle, int32_t spectrometer, const QByteArray& crystal,
                                 int32_t code, int32_t value) {
    double result;
    if (call("SX_SetPHA", result, handle, spectrometer, Latin(crystal), code, value))
        return static_cast<int32_t>(result);
    if (!handleOk(handle) || !spectrometerOk(spectrometer)) return 0;
    // Only the code's range is checked; a call that passes changes no state.
    if (code < 0 || code > 5) {
        setError(kOutOfRange);
        return 0;
    }
    return 1;
}
