#include "sesame_simulator.h"

#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const QStringList kStageLabels = {"X", "Y", "Z"};

// The crystals of the demonstration spectrometers.
const QList<QStringList> kDefaultCrystals = {
    {"TAP", "LDE1"}, {"LIF", "PET"}, {"PET", "LIF"}, {"LDE2", "LDEB"}, {"LIFH", "PETH"}};

// The number a command ends with; false when it is not one.
bool NumberOf(const QString& text, double& value) {
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok;
}

}  // namespace

double SesameSimulator::Axis::positionAt(qint64 nowMs) const {
    if (!moving(nowMs)) return target;
    const double travelled = speed * static_cast<double>(nowMs - startMs) / 1000.0;
    return target > from ? from + travelled : from - travelled;
}

bool SesameSimulator::Axis::moving(qint64 nowMs) const {
    const double travelled = speed * static_cast<double>(nowMs - startMs) / 1000.0;
    return travelled < std::fabs(target - from);
}

double SesameSimulator::Counter::elapsed(qint64 nowMs) const {
    if (startMs < 0) return 0;
    return std::min(preset, static_cast<double>(nowMs - startMs) / 1000.0);
}

SesameSimulator::SesameSimulator(QObject* parent) : SesameSimulator(Options{}, parent) {}

SesameSimulator::SesameSimulator(const Options& options, QObject* parent)
    : QObject(parent), options_(options), remote_(options.remote) {
    clock_.start();
    for (int s = 1; s <= options_.spectrometers; ++s) {
        Spectrometer spectrometer;
        spectrometer.axis.position = spectrometer.axis.from = spectrometer.axis.target = 160.0;
        spectrometer.axis.speed = options_.spectrometerSpeed;
        spectrometer.counter.rate = options_.countRate * s;
        spectrometer.crystals = kDefaultCrystals.value((s - 1) % kDefaultCrystals.size());
        spectrometers_ << spectrometer;
    }
    for (int a = 1; a <= options_.stageAxes; ++a) {
        Axis axis;
        axis.position = axis.from = axis.target = a == 3 ? 5.0 : 50.0;
        axis.speed = options_.stageSpeed;
        stage_ << axis;
    }

    connect(&pty_, &InstrumentPty::readable, this, &SesameSimulator::readMaster);
}

SesameSimulator::~SesameSimulator() { close(); }

void SesameSimulator::close() { pty_.close(); }

void SesameSimulator::setStatusError(int channel, int code) {
    if (code == 0)
        statusErrors_.remove(channel);
    else
        statusErrors_[channel] = code;
}

void SesameSimulator::setCrystals(int spectrometer, const QStringList& names) {
    if (spectrometer < 1 || spectrometer > spectrometers_.size()) return;
    spectrometers_[spectrometer - 1].crystals = names;
    spectrometers_[spectrometer - 1].crystalPlace = 1;
}

void SesameSimulator::sendRaw(const QByteArray& bytes) { pty_.write(bytes); }

double SesameSimulator::spectrometerPosition(int s) const {
    if (s < 1 || s > spectrometers_.size()) return 0;
    return spectrometers_[s - 1].axis.positionAt(now());
}

double SesameSimulator::stagePosition(int a) const {
    if (a < 1 || a > stage_.size()) return 0;
    return stage_[a - 1].positionAt(now());
}

void SesameSimulator::setSpectrometerPosition(int s, double position) {
    if (s < 1 || s > spectrometers_.size()) return;
    Axis& axis = spectrometers_[s - 1].axis;
    axis.position = axis.from = axis.target = position;
}

QString SesameSimulator::crystal(int s) const {
    if (s < 1 || s > spectrometers_.size()) return {};
    const Spectrometer& sp = spectrometers_[s - 1];
    return sp.crystals.value(sp.crystalPlace - 1);
}

void SesameSimulator::readMaster() {
    pending_.append(pty_.readAvailable());
    qsizetype cr;
    while ((cr = pending_.indexOf('\r')) >= 0) {
        QByteArray line = pending_.left(cr);
        pending_.remove(0, cr + 1);
        line.replace("\n", "");
        handle(QString::fromLatin1(line).trimmed());
    }
}

void SesameSimulator::startMove(Axis& axis, double target, qint64 nowMs) {
    axis.from = axis.positionAt(nowMs);
    axis.target = target;
    axis.startMs = nowMs;
}

int SesameSimulator::status(int channel) const {
    if (!remote_) return -9;
    if (statusErrors_.contains(channel)) return statusErrors_.value(channel);
    const qint64 t = now();
    if (channel >= 1 && channel <= spectrometers_.size()) {
        const Spectrometer& sp = spectrometers_[channel - 1];
        const bool counting = sp.counter.startMs >= 0 && !sp.counter.stopped &&
                              sp.counter.elapsed(t) < sp.counter.preset;
        return sp.axis.moving(t) || counting || t < sp.crystalDoneMs ? 1 : 0;
    }
    const int axis = channel - 5;
    if (axis >= 1 && axis <= stage_.size()) return stage_[axis - 1].moving(t) ? 1 : 0;
    return -1;  // no such channel
}

void SesameSimulator::reply(const QString& text) {
    if (silent_) return;
    const QByteArray bytes = text.toLatin1() + '\r';
    if (options_.replyDelayMs <= 0) return sendRaw(bytes);
    QTimer::singleShot(options_.replyDelayMs, this, [this, bytes] { sendRaw(bytes); });
}

void SesameSimulator::handle(const QString& line) {
    lines_ << line;
    emit lineReceived(line);
    const qint64 t = now();
    if (line.isEmpty()) {
        remote_ = true;  // the wake-up line
        return;
    }
    static const QRegularExpression statusInquiry("^STATUS +(\\d+)$");
    static const QRegularExpression countTime("^(\\d+)PRTIME +(.+)$");
    static const QRegularExpression crystalInquiry("^(\\d+)INQ XTAL$");
    QRegularExpressionMatch m;
    if ((m = statusInquiry.match(line)).hasMatch())
        return reply(QString::number(status(m.captured(1).toInt())));

    const bool inquiry = line.contains("INQ");
    if (!remote_) {
        // the front panel has the automation: inquiries get the refusal
        if (inquiry) reply("-9");
        return;
    }
    if (line == "INQ AUTOBL") return reply(autoBaseline_);
    if (line.startsWith("AUTOBL ")) {
        autoBaseline_ = line.mid(7).trimmed().left(1);
        return;
    }
    if (line == "IN" || line == "OUT") {
        faradayIn_ = line == "IN";
        return;
    }
    if (line == "STOP ALL") {
        for (Spectrometer& sp : spectrometers_) {
            startMove(sp.axis, sp.axis.positionAt(t), t);
            sp.counter.stopped = true;
        }
        for (Axis& axis : stage_) startMove(axis, axis.positionAt(t), t);
        return;
    }
    if (line.startsWith("DEFSP ")) {
        selected_ = line.mid(6).trimmed().toInt();
        return;
    }
    if (line.startsWith("XTAL ")) {
        if (selected_ < 1 || selected_ > spectrometers_.size()) return;
        Spectrometer& sp = spectrometers_[selected_ - 1];
        const QString name = line.mid(5).trimmed();
        for (int place = 1; place <= sp.crystals.size(); ++place) {
            if (sp.crystals[place - 1].compare(name, Qt::CaseInsensitive) != 0) continue;
            sp.crystalDoneMs =
                sp.crystalPlace == place ? t : t + qint64(options_.crystalSeconds * 1000);
            sp.crystalPlace = place;
            statusErrors_.remove(selected_);
            return;
        }
        statusErrors_[selected_] = -5;  // no such crystal on this spectrometer
        return;
    }
    if ((m = countTime.match(line)).hasMatch()) {
        const int s = m.captured(1).toInt();
        double seconds = 0;
        if (s >= 1 && s <= spectrometers_.size() && NumberOf(m.captured(2), seconds))
            spectrometers_[s - 1].counter.preset = seconds;
        return;
    }
    if ((m = crystalInquiry.match(line)).hasMatch()) {
        const int s = m.captured(1).toInt();
        if (s < 1 || s > spectrometers_.size()) return reply("-1");
        const Spectrometer& sp = spectrometers_[s - 1];
        return reply(crystal(s).leftJustified(6, ' ', true) + " POS " +
                     QString::number(sp.crystalPlace));
    }
    for (int a = 1; a <= stage_.size(); ++a) {
        const QString label = kStageLabels[a - 1];
        if (line == "INQ " + label)
            return reply((label + " POSITION =").leftJustified(13) +
                         QString::number(stage_[a - 1].positionAt(t), 'f', 4));
        double target = 0;
        if (line.startsWith(label + " ") && NumberOf(line.mid(label.size() + 1), target)) {
            startMove(stage_[a - 1], target, t);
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

bool SesameSimulator::handleSpectrometerCommand(int s, const QString& rest) {
    Spectrometer& sp = spectrometers_[s - 1];
    const qint64 t = now();
    const QString label = QString::number(s);
    double value = 0;
    if (rest == "INQ SP") {
        reply(" " + QString::number(sp.axis.positionAt(t), 'f', 4));
        return true;
    }
    if (rest == "INQ PRTIME") {
        reply(("SP" + label + " PRTIME").leftJustified(11, ' ', true) +
              QString::number(sp.counter.elapsed(t), 'f', 2).rightJustified(6));
        return true;
    }
    if (rest == "INQ PRCNT") {
        const double counts =
            std::min(99999999.0,
                     std::floor(sp.counter.rate * sp.counter.noiseFactor * sp.counter.elapsed(t)));
        reply(("SP" + label + " PRCNT ") + QString::number(counts, 'f', 0).rightJustified(8));
        return true;
    }
    if (rest == "PREXEC") {
        sp.counter.startMs = t;
        sp.counter.stopped = false;
        sp.counter.noiseFactor = 1;
        const double expected = sp.counter.rate * sp.counter.preset;
        if (options_.noise && expected > 0) {
            std::poisson_distribution<long long> poisson(expected);
            sp.counter.noiseFactor = static_cast<double>(poisson(random_)) / expected;
        }
        return true;
    }
    if (rest.startsWith("SP ") && NumberOf(rest.mid(3), value)) {
        startMove(sp.axis, value, t);
        return true;
    }
    // the analyser settings (BASELI ...) are taken as they come: lines() keeps them
    return rest.startsWith("BASELI");
}
