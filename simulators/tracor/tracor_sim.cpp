/*
 * Simulates a TRACOR controller over a pseudo-terminal. Bytes read from the terminal are split
 * into frames, and each payload is recorded, signalled and handled. Answers go back as frames
 * through reply(), which first consults the failure plan. Commands that take time (moves, counts,
 * crystal changes) only set busy state and are answered later by tick(), which a 10 ms timer runs
 * against the shared clock. A change of remote mode is answered by a one-shot timer instead.
 */
#include "tracor_sim.h"

#include <algorithm>
#include <cmath>

#include "interfaces/tracor/tracor_protocol.h"

using namespace tracor;

namespace {

// The end of a move, count or change is noticed up to this long after it happens.
constexpr int kTickMilliseconds = 10;
// These are the status bytes of refusals; a failure rule in the plan can send any other status in
// their place.
constexpr int kGenericFailure = 255;
constexpr int kIllegalSubtype = 128;
constexpr int kBusy = 129;
constexpr int kAboveLimit = 130;
constexpr int kBelowLimit = 131;
constexpr int kCrystalError = 132;

// Bytes past the end read as 0, so a short payload gives a subcode and arguments of 0 instead of
// reading out of range.
uint8_t At(const QByteArray& bytes, qsizetype i) {
    return i < bytes.size() ? static_cast<uint8_t>(bytes.at(i)) : 0;
}

// A real that cannot be decoded, including one cut short at the end of the payload, counts as 0.
double RealAt(const QByteArray& bytes, qsizetype from) {
    return DecodeReal(bytes.mid(from, 4)).value_or(0.0f);
}

}  // namespace

TracorSimulator::TracorSimulator(const Options& options, QObject* parent)
    : QObject(parent),
      options_(options),
      remote_(options.remote),
      counts_(options.seed, options.noise) {
    // A spectrometer with no listed crystal gets code 2, and one with no listed position starts at
    // 150. With positions {77.5}, spectrometer 2 starts at 150. Each peak is centred on its start
    // position.
    for (int s = 1; s <= options_.spectrometers; ++s) {
        Spectrometer wds;
        wds.crystal = s <= options_.crystals.size() ? options_.crystals[s - 1] : 2;
        const double start = s <= options_.positions.size() ? options_.positions[s - 1] : 150.0;
        wds.axis = AxisTravel(start, options_.spectrometerSpeed, options_.spectrometerLow,
                              options_.spectrometerHigh);
        wds.peak = {options_.peakRate, options_.backgroundRate, start, options_.peakWidth};
        spectrometers_ << wds;
    }
    for (int a = 1; a <= options_.stageAxes; ++a) {
        // The third axis (Z) has zHigh as its upper limit, and each axis starts midway between its
        // limits, so limits of 0 and 10 give 5.
        const double high = a == 3 ? options_.zHigh : options_.stageHigh;
        stage_ << AxisTravel((options_.stageLow + high) / 2.0, options_.stageSpeed,
                             options_.stageLow, high);
        stageMoving_ << false;
    }

    connect(&pty_, &InstrumentPty::readable, this, &TracorSimulator::readMaster);
    ticker_.setInterval(kTickMilliseconds);
    connect(&ticker_, &QTimer::timeout, this, &TracorSimulator::tick);
    // The ticker runs from construction, so timed answers need a running event loop.
    ticker_.start();
}

TracorSimulator::~TracorSimulator() { killNow(); }

void TracorSimulator::killNow() {
    ticker_.stop();
    pty_.close();
}

void TracorSimulator::failNext(int command, int status) {
    failures_.add({"status", QString::number(command), status});
}

void TracorSimulator::setSilent(bool silent) {
    // The silent rules are cleared first, so setSilent(false) undoes an earlier setSilent(true).
    failures_.clear("silent");
    if (silent) failures_.add({"silent", {}, {}, 0, FailureRule::kAlways});
}

void TracorSimulator::sendRaw(const QByteArray& bytes) { pty_.write(bytes); }

// The failure target is the command number in the first payload byte. A drop rule closes the
// terminal, a silent rule sends nothing and a garbage rule sends a broken frame; otherwise the
// payload goes out framed.
void TracorSimulator::reply(const QByteArray& payload) {
    const QString command = QString::number(At(payload, 0));
    if (failures_.hits("drop", command)) return killNow();
    if (failures_.hits("silent", command)) return;
    // a frame that does not begin with the start byte
    if (failures_.hits("garbage", command)) return sendRaw("\x55\x02" + payload.left(2));
    sendRaw(Frame(payload));
}

void TracorSimulator::readMaster() {
    buffer_.append(pty_.readAvailable());
    for (;;) {
        // a controller resynchronises on the next start byte
        const qsizetype start = buffer_.indexOf(static_cast<char>(kStartByte));
        if (start < 0) {
            buffer_.clear();
            return;
        }
        buffer_.remove(0, start);
        // The second byte counts the payload bytes, and a partial frame stays in buffer_ until
        // more bytes arrive. A count of 3 needs 5 bytes in all.
        if (buffer_.size() < 2) return;
        const int count = At(buffer_, 1);
        if (buffer_.size() < 2 + count) return;
        const QByteArray payload = buffer_.mid(2, count);
        buffer_.remove(0, 2 + count);
        // An empty payload carries no command, so it is skipped without being recorded.
        if (payload.isEmpty()) continue;
        received_ << payload;
        emit payloadReceived(payload);
        handle(payload);
    }
}

AxisTravel* TracorSimulator::axisOf(int command) {
    // Commands from 24 upward are spectrometers (24 is spectrometer 1) and 16 to 23 are stage axes
    // (16 is X). The result is null for any number past the configured ones.
    if (command >= 24 && command - 23 <= spectrometers_.size())
        return &spectrometers_[command - 24].axis;
    if (command >= 16 && command <= 23 && command - 15 <= stage_.size())
        return &stage_[command - 16];
    return nullptr;
}

double TracorSimulator::countsAt(int spectrometer, double position, double seconds) const {
    // The mean is the peak model's rate at the position times the seconds, rounded; tick adds the
    // noise.
    return std::round(spectrometers_.at(spectrometer - 1).peak.rateAt(position) * seconds);
}

QByteArray TracorSimulator::readVariable(int variable, int type, int& status) const {
    // The status is success unless every case falls through, and then the answer is generic
    // failure with a value of 0.
    status = kStatusSuccess;
    if (variable == kControllerVariable && type == kDeadtimeType)
        return EncodeReal(remote_ ? 1.0f : 0.0f);
    if (variable == kBeamVariable && type == kFaradayType)
        return EncodeReal(faradayIn_ ? 0.0f : 1.0f);
    // Spectrometer variables start at 16 (16 is spectrometer 1) and stage variables at 1; a PHA
    // type indexes PHA directly.
    if (variable >= 16 && variable - 15 <= spectrometers_.size()) {
        const Spectrometer& wds = spectrometers_.at(variable - 16);
        if (type == kPositionType) return EncodeReal(float(wds.axis.position(now())));
        if (type == kCrystalType) return EncodeReal(float(wds.crystal));
        if (type >= kBaselineType && type <= kDeadtimeType) return EncodeReal(float(wds.PHA[type]));
    }
    if (variable >= 1 && variable <= stage_.size() && type == kPositionType)
        return EncodeReal(float(stage_.at(variable - 1).position(now())));
    status = kGenericFailure;
    return EncodeReal(0.0f);
}

void TracorSimulator::stopAxisVariable(int variable) {
    // a stopped axis ends its move, count or change without an answer
    if (variable >= 16 && variable - 15 <= spectrometers_.size()) {
        Spectrometer& wds = spectrometers_[variable - 16];
        wds.axis.stop(now());
        wds.moving = wds.counting = wds.changing = false;
    } else if (variable >= 1 && variable <= stage_.size()) {
        stage_[variable - 1].stop(now());
        stageMoving_[variable - 1] = false;
    }
}

int TracorSimulator::writeVariable(int variable, int type, double value) {
    if (variable == kBeamVariable && type == kFaradayType) {
        // Writing 0 puts the cup in and any other value takes it out, matching the value
        // readVariable reports.
        faradayIn_ = value == 0.0;
        return kStatusSuccess;
    }
    if (variable == kControllerVariable && type == kStopType) {
        // The value written is the variable number of the axis to stop, cut to an int.
        stopAxisVariable(int(value));
        return kStatusSuccess;
    }
    if (variable >= 16 && variable - 15 <= spectrometers_.size() && type >= kBaselineType &&
        type <= kDeadtimeType) {
        spectrometers_[variable - 16].PHA[type] = value;
        return kStatusSuccess;
    }
    return kGenericFailure;
}

void TracorSimulator::handle(const QByteArray& payload) {
    const int command = At(payload, 0);
    const QByteArray c = EncodeByte(command);
    // hits tells whether a status rule applies to this command and fills failStatus with the
    // status to send.
    long long failStatus = kStatusSuccess;
    const bool failing = failures_.hits("status", QString::number(command), &failStatus);
    const int status = int(failStatus);

    switch (command) {
        case kRemoteCommand: {
            const bool wanted = At(payload, 1) == 1;
            // The switch takes effect and is answered only after remoteSeconds. A failure leaves
            // remote_ as it was and sends nothing.
            if (failing) return;  // the change does not happen: no answer
            QTimer::singleShot(int(options_.remoteSeconds * 1000), this, [this, wanted] {
                remote_ = wanted;
                reply(EncodeByte(kRemoteCommand));
            });
            return;
        }
        case kReadVariableCommand: {
            int readStatus = kStatusSuccess;
            const QByteArray value = readVariable(At(payload, 1), At(payload, 2), readStatus);
            // A read always answers. A planned failure's status takes the place of the read
            // status, and the value follows either way.
            reply(c + EncodeByte(failing ? status : readStatus) + value);
            return;
        }
        case kWriteVariableCommand: {
            if (failing) return reply(c + EncodeByte(status));
            reply(c +
                  EncodeByte(writeVariable(At(payload, 1), At(payload, 2), RealAt(payload, 3))));
            return;
        }
        case kStopAllCommand:
            // Every spectrometer is stopped, then every stage axis, and the whole command gets a
            // single answer.
            for (int v = 16; v < 16 + spectrometers_.size(); ++v) stopAxisVariable(v);
            for (int a = 1; a <= stage_.size(); ++a) stopAxisVariable(a);
            reply(c);
            return;
        default:
            break;
    }

    AxisTravel* axis = axisOf(command);
    // Checks run in this order: unknown command, then planned failure, then local mode. A planned
    // failure therefore shows even in local mode.
    if (!axis) return reply(c + EncodeByte(kGenericFailure));
    if (failing) return reply(c + EncodeByte(status));
    if (!remote_) return reply(c + EncodeByte(kGenericFailure));
    const int subcode = At(payload, 1);
    Spectrometer* wds = command >= 24 ? &spectrometers_[command - 24] : nullptr;
    // moving refers to the flag of this spectrometer or stage axis, so setting it below marks the
    // right axis busy.
    bool& moving = wds ? wds->moving : stageMoving_[command - 16];
    const bool busy = moving || (wds && (wds->counting || wds->changing));

    const bool isMove =
        (wds && subcode == kSpectrometerMoveSubcode) || (!wds && subcode == kStageMoveSubcode);
    if (isMove) {
        if (busy) return reply(c + EncodeByte(kBusy));
        const double target = RealAt(payload, 3);
        // A target that is not finite is refused as below the lower limit. An accepted move gets
        // no answer now; tick answers once the axis arrives.
        if (!std::isfinite(target) || axis->reach(target) == AxisTravel::Reach::BelowLow)
            return reply(c + EncodeByte(kBelowLimit));
        if (axis->reach(target) == AxisTravel::Reach::AboveHigh)
            return reply(c + EncodeByte(kAboveLimit));
        axis->moveTo(target, now());
        moving = true;
        return;
    }
    if (wds && subcode == kCountSubcode) {
        if (busy) return reply(c + EncodeByte(kBusy));
        // The count time starts at byte 2, not byte 3 as for a move target. A negative time
        // becomes 0, so the count ends on the next tick.
        wds->countTime = std::max(0.0, double(RealAt(payload, 2)));
        wds->countStarted = now();
        wds->counting = true;
        return;
    }
    if (wds && subcode == kCrystalSubcode) {
        if (busy) return reply(c + EncodeByte(kBusy));
        const int code = At(payload, 2);
        // Codes outside 1 to kCrystalCodes are refused. The new code takes effect only when tick
        // finds changeEnds has passed.
        if (code < 1 || code > kCrystalCodes) return reply(c + EncodeByte(kCrystalError));
        wds->newCrystal = code;
        wds->changeEnds = now() + options_.crystalSeconds;
        wds->changing = true;
        return;
    }
    // Any other subcode is answered as illegal.
    reply(c + EncodeByte(kIllegalSubtype));
}

void TracorSimulator::tick() {
    const double t = now();
    const QByteArray done = EncodeByte(kStatusSuccess);
    for (int s = 1; s <= spectrometers_.size(); ++s) {
        Spectrometer& wds = spectrometers_[s - 1];
        // Spectrometer s answers under command 23 + s, so spectrometer 1 answers as 24, as in
        // axisOf.
        const QByteArray c = EncodeByte(23 + s);
        if (wds.moving && !wds.axis.moving(t)) {
            wds.moving = false;
            reply(c + done);
        }
        if (wds.counting && t - wds.countStarted >= wds.countTime) {
            wds.counting = false;
            // The counts are drawn for the position where the axis stands when the count ends.
            // They cover the requested time, not the time actually elapsed.
            const double counts = counts_.draw(countsAt(s, wds.axis.position(t), wds.countTime));
            reply(c + done + EncodeReal(float(counts)));
        }
        if (wds.changing && t >= wds.changeEnds) {
            wds.changing = false;
            wds.crystal = wds.newCrystal;
            // A finished change answers with the new crystal code in place of a status byte.
            reply(c + EncodeByte(wds.crystal));
        }
    }
    for (int a = 1; a <= stage_.size(); ++a)
        if (stageMoving_[a - 1] && !stage_[a - 1].moving(t)) {
            stageMoving_[a - 1] = false;
            // Stage axis a answers under command 15 + a, so X answers as 16.
            reply(EncodeByte(15 + a) + done);
        }
}
