/*
 * Simulates a SESAME automation on a pseudo-terminal. readMaster collects bytes, cuts them into
 * lines at carriage returns and passes each line to handle, which tries status inquiries, then
 * global commands, then stage commands, and finally spectrometer commands by label. Replies go
 * through reply, which applies the drop, silent and garbage rules and an optional delay before
 * writing to the pty. Positions come from AxisTravel objects read at the clock's current time, and
 * each spectrometer's Counter, started by PREXEC, holds its counting state. Until an empty line
 * switches it to remote mode, status answers -9 and other inquiries are refused with -9.
 */
#include "sesame_simulator.h"

#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Labels of stage axes 1 to 3, used both to match commands and to build replies in handle.
const QStringList kStageLabels = {"X", "Y", "Z"};

// The crystals of the demonstration spectrometers.
const QList<QStringList> kDefaultCrystals = {
    {"TAP", "LDE1"}, {"LIF", "PET"}, {"PET", "LIF"}, {"LDE2", "LDEB"}, {"LIFH", "PETH"}};

// The number a command ends with; false when it is not one.
bool NumberOf(const QString& text, double& value) {
    bool ok = false;
    // Surrounding spaces are allowed: " 12.5" gives 12.5.
    value = text.trimmed().toDouble(&ok);
    return ok;
}

}  // namespace

double SesameSimulator::Counter::elapsed(double now) const {
    // Before PREXEC, start is negative and the elapsed time is 0; after it, the time since start
    // is capped at the preset: with preset 10, started at 3 and now 20, it is 10.
    if (start < 0) return 0;
    return std::min(preset, now - start);
}

SesameSimulator::SesameSimulator(QObject* parent) : SesameSimulator(Options{}, parent) {}

SesameSimulator::SesameSimulator(const Options& options, QObject* parent)
    : QObject(parent),
      options_(options),
      counts_(options.seed, options.noise),
      remote_(options.remote) {
    // Spectrometer s gets s times the peak and background rates, with its peak centred on the
    // common start position; crystals cycle through the five demo pairs, so spectrometer 6 gets
    // TAP and LDE1 again.
    for (int s = 1; s <= options_.spectrometers; ++s) {
        Spectrometer spectrometer;
        spectrometer.axis = AxisTravel(options_.startPosition, options_.spectrometerSpeed);
        spectrometer.peak = {options_.peakRate * s, options_.backgroundRate * s,
                             options_.startPosition, options_.peakWidth};
        spectrometer.crystals = kDefaultCrystals.value((s - 1) % kDefaultCrystals.size());
        spectrometers_ << spectrometer;
    }
    // The third stage axis starts at 5 and the others at 50.
    for (int a = 1; a <= options_.stageAxes; ++a)
        stage_ << AxisTravel(a == 3 ? 5.0 : 50.0, options_.stageSpeed);

    connect(&pty_, &InstrumentPty::readable, this, &SesameSimulator::readMaster);
}

SesameSimulator::~SesameSimulator() { close(); }

void SesameSimulator::close() { pty_.close(); }

void SesameSimulator::setStatusError(int channel, int code) {
    // Replaces any earlier status rule for the channel; a code of 0 only clears it.
    failures_.clear("status", QString::number(channel));
    if (code != 0)
        failures_.add({"status", QString::number(channel), code, 0, FailureRule::kAlways});
}

void SesameSimulator::setSilent(bool silent) {
    failures_.clear("silent");
    if (silent) failures_.add({"silent", {}, {}, 0, FailureRule::kAlways});
}

void SesameSimulator::setCrystals(int spectrometer, const QStringList& names) {
    if (spectrometer < 1 || spectrometer > spectrometers_.size()) return;
    spectrometers_[spectrometer - 1].crystals = names;
    // The crystal place resets to the first name of the new list.
    spectrometers_[spectrometer - 1].crystalPlace = 1;
}

void SesameSimulator::sendRaw(const QByteArray& bytes) { pty_.write(bytes); }

double SesameSimulator::spectrometerPosition(int s) const {
    if (s < 1 || s > spectrometers_.size()) return 0;
    return spectrometers_[s - 1].axis.position(now());
}

double SesameSimulator::stagePosition(int a) const {
    if (a < 1 || a > stage_.size()) return 0;
    return stage_[a - 1].position(now());
}

void SesameSimulator::setSpectrometerPosition(int s, double position) {
    if (s < 1 || s > spectrometers_.size()) return;
    spectrometers_[s - 1].axis.place(position);
}

QString SesameSimulator::crystal(int s) const {
    if (s < 1 || s > spectrometers_.size()) return {};
    const Spectrometer& sp = spectrometers_[s - 1];
    // crystalPlace is 1-based; a place beyond the list yields an empty name through value().
    return sp.crystals.value(sp.crystalPlace - 1);
}

void SesameSimulator::readMaster() {
    pending_.append(pty_.readAvailable());
    qsizetype cr;
    while ((cr = pending_.indexOf('\r')) >= 0) {
        QByteArray line = pending_.left(cr);
        pending_.remove(0, cr + 1);
        // A CR LF ending leaves its LF at the start of the next line, and it is removed here.
        line.replace("\n", "");
        handle(QString::fromLatin1(line).trimmed());
    }
}

int SesameSimulator::status(int channel) {
    if (!remote_) return -9;
    long long code = 0;
    // A status rule overrides the computed answer. Channels 1 to n are spectrometers, busy (1)
    // while moving, counting or changing crystal; a channel minus five names a stage axis, so with
    // five spectrometers, 6 is X.
    if (failures_.hits("status", QString::number(channel), &code)) return int(code);
    const double t = now();
    if (channel >= 1 && channel <= spectrometers_.size()) {
        const Spectrometer& sp = spectrometers_[channel - 1];
        // Counting means started, not halted by STOP ALL, and elapsed time still below the preset.
        const bool counting = sp.counter.start >= 0 && !sp.counter.stopped &&
                              sp.counter.elapsed(t) < sp.counter.preset;
        return sp.axis.moving(t) || counting || t < sp.crystalDone ? 1 : 0;
    }
    const int axis = channel - 5;
    if (axis >= 1 && axis <= stage_.size()) return stage_[axis - 1].moving(t) ? 1 : 0;
    return -1;  // no such channel
}

void SesameSimulator::reply(const QString& text, const QString& target) {
    // A drop closes the pty and sends nothing.
    if (failures_.hits("drop", target)) return close();
    if (failures_.hits("silent", target)) return;
    QByteArray bytes = text.toLatin1() + '\r';
    // a line of no reply: past the 32 characters a reply may have, no number
    if (failures_.hits("garbage", target)) bytes = QByteArray(40, '#') + '\r';
    if (options_.replyDelayMs <= 0) return sendRaw(bytes);
    // The bytes are captured by value, so the delayed send does not depend on this call's locals.
    QTimer::singleShot(options_.replyDelayMs, this, [this, bytes] { sendRaw(bytes); });
}

void SesameSimulator::handle(const QString& line) {
    // Every line is recorded and signalled, including empty and unrecognised ones.
    lines_ << line;
    emit lineReceived(line);
    const double t = now();
    if (line.isEmpty()) {
        remote_ = true;  // the wake-up line
        return;
    }
    // STATUS is matched before the remote check, so a local automation still answers it, with -9
    // from status().
    static const QRegularExpression statusInquiry("^STATUS +(\\d+)$");
    static const QRegularExpression countTime("^(\\d+)PRTIME +(.+)$");
    static const QRegularExpression crystalInquiry("^(\\d+)INQ XTAL$");
    QRegularExpressionMatch m;
    if ((m = statusInquiry.match(line)).hasMatch())
        return reply(QString::number(status(m.captured(1).toInt())), m.captured(1));

    // a failure's target: the command's first word
    const QString word = line.section(' ', 0, 0);
    // Any line containing "INQ" anywhere counts as an inquiry for the local-mode refusal.
    const bool inquiry = line.contains("INQ");
    if (!remote_) {
        // the front panel has the automation: inquiries get the refusal
        if (inquiry) reply("-9", word);
        return;
    }
    if (line == "INQ AUTOBL") return reply(autoBaseline_, word);
    if (line.startsWith("AUTOBL ")) {
        // Only the first character is kept: "AUTOBL ON" stores "O".
        autoBaseline_ = line.mid(7).trimmed().left(1);
        return;
    }
    if (line == "IN" || line == "OUT") {
        faradayIn_ = line == "IN";
        return;
    }
    // STOP ALL halts the counters as well as all motion.
    if (line == "STOP ALL") {
        for (Spectrometer& sp : spectrometers_) {
            sp.axis.stop(t);
            sp.counter.stopped = true;
        }
        for (AxisTravel& axis : stage_) axis.stop(t);
        return;
    }
    if (line.startsWith("DEFSP ")) {
        // A non-number gives 0, which a later XTAL then ignores as out of range.
        selected_ = line.mid(6).trimmed().toInt();
        return;
    }
    if (line.startsWith("XTAL ")) {
        if (selected_ < 1 || selected_ > spectrometers_.size()) return;
        Spectrometer& sp = spectrometers_[selected_ - 1];
        const QString name = line.mid(5).trimmed();
        const QString channel = QString::number(selected_);
        // no such crystal on this spectrometer: its status is an error until a good change
        failures_.clear("status", channel);
        // Names match without regard to case; reselecting the current crystal finishes at once,
        // while a change stays busy for crystalSeconds. An unknown name sets status -5 on the
        // channel until a later valid change clears it.
        for (int place = 1; place <= sp.crystals.size(); ++place) {
            if (sp.crystals[place - 1].compare(name, Qt::CaseInsensitive) != 0) continue;
            sp.crystalDone = sp.crystalPlace == place ? t : t + options_.crystalSeconds;
            sp.crystalPlace = place;
            return;
        }
        failures_.add({"status", channel, -5, 0, FailureRule::kAlways});
        return;
    }
    // "2PRTIME 10" sets spectrometer 2's preset to 10 seconds; a bad spectrometer number or value
    // is ignored without a reply.
    if ((m = countTime.match(line)).hasMatch()) {
        const int s = m.captured(1).toInt();
        double seconds = 0;
        if (s >= 1 && s <= spectrometers_.size() && NumberOf(m.captured(2), seconds))
            spectrometers_[s - 1].counter.preset = seconds;
        return;
    }
    if ((m = crystalInquiry.match(line)).hasMatch()) {
        const int s = m.captured(1).toInt();
        if (s < 1 || s > spectrometers_.size()) return reply("-1", word);
        const Spectrometer& sp = spectrometers_[s - 1];
        // The name is padded or cut to six characters: "TAP    POS 1".
        return reply(
            crystal(s).leftJustified(6, ' ', true) + " POS " + QString::number(sp.crystalPlace),
            word);
    }
    for (int a = 1; a <= stage_.size(); ++a) {
        const QString label = kStageLabels[a - 1];
        // "X POSITION =" is padded to 13 characters before four decimals, giving "X POSITION =
        // 50.0000".
        if (line == "INQ " + label)
            return reply((label + " POSITION =").leftJustified(13) +
                             QString::number(stage_[a - 1].position(t), 'f', 4),
                         word);
        double target = 0;
        // "X 20" sends X toward 20; the stage answers nothing.
        if (line.startsWith(label + " ") && NumberOf(line.mid(label.size() + 1), target)) {
            stage_[a - 1].moveTo(target, t);
            return;
        }
    }
    // the spectrometers' own commands begin with their label, "1".."n"; the
    // longest label that fits is the one meant ("12SP" is not "1" + "2SP")
    for (int s = spectrometers_.size(); s >= 1; --s) {
        const QString label = QString::number(s);
        if (line.startsWith(label) && handleSpectrometerCommand(s, line.mid(label.size()))) return;
    }
    // anything else the automation takes without an answer
}

// Returns whether the command was taken; word is the label plus the first word of the rest, such
// as "2INQ", the target that failure rules match.
bool SesameSimulator::handleSpectrometerCommand(int s, const QString& rest) {
    Spectrometer& sp = spectrometers_[s - 1];
    const double t = now();
    const QString label = QString::number(s);
    const QString word = label + rest.section(' ', 0, 0);
    double value = 0;
    if (rest == "INQ SP") {
        reply(" " + QString::number(sp.axis.position(t), 'f', 4), word);
        return true;
    }
    if (rest == "INQ PRTIME") {
        // "SP2 PRTIME" padded to 11 characters, then the elapsed time right-justified to 6: "SP2
        // PRTIME   3.50".
        reply(("SP" + label + " PRTIME").leftJustified(11, ' ', true) +
                  QString::number(sp.counter.elapsed(t), 'f', 2).rightJustified(6),
              word);
        return true;
    }
    if (rest == "INQ PRCNT") {
        // the count so far: its share of the whole count drawn at the start
        const double rate = sp.peak.rateAt(sp.axis.position(t));
        // The count is floor(rate × noise factor × elapsed), capped at eight digits: rate 1000,
        // factor 1.02 and 2 s give 2040.
        const double counts =
            std::min(99999999.0, std::floor(rate * sp.counter.noiseFactor * sp.counter.elapsed(t)));
        reply(("SP" + label + " PRCNT ") + QString::number(counts, 'f', 0).rightJustified(8), word);
        return true;
    }
    if (rest == "PREXEC") {
        sp.counter.start = t;
        sp.counter.stopped = false;
        sp.counter.noiseFactor = 1;
        // The noise factor scales the expected total to one drawn total, so counts grow in step
        // with time and reach the drawn total at the preset: expected 10000 and a draw of 10150
        // give 1.015.
        const double expected = sp.peak.rateAt(sp.axis.position(t)) * sp.counter.preset;
        if (counts_.noise() && expected > 0)
            sp.counter.noiseFactor = counts_.draw(expected) / expected;
        return true;
    }
    // "SP 123.4" sends the spectrometer toward 123.4.
    if (rest.startsWith("SP ") && NumberOf(rest.mid(3), value)) {
        sp.axis.moveTo(value, t);
        return true;
    }
    // the analyser settings (BASELI ...) are taken as they come: lines() keeps them
    return rest.startsWith("BASELI");
}
