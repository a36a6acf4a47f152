/*
 * Models the host behind the console. command() splits a typed line into tokens, handles sim_fail,
 * sim_fault, exit and logout itself, and passes xm_command lines to structured(). structured()
 * checks the failure rules, checks the unit, then reads or changes state per keyword and queues
 * reply lines in Output.later with the clock time each is due. Positions and crystal changes are
 * worked out from the injected clock when asked for, so no timers run here. Per-spectrometer
 * vectors are indexed from 1, the stage from 0.
 */
#include "jeol8900_host.h"

#include <algorithm>
#include <cmath>

namespace {

// Four decimals, so 85.1 is reported as "85.1000"; positions, count times and PHA values all pass
// through this.
QString Number(double value) { return QString::number(value, 'f', 4); }

// False for a missing index, text that does not parse, or an infinite or NaN value, so the caller
// answers an error.
bool ReadNumber(const QStringList& data, int i, double& value) {
    if (i >= data.size()) return false;
    bool ok = false;
    value = data.at(i).toDouble(&ok);
    return ok && std::isfinite(value);
}

}  // namespace

Jeol8900Host::Jeol8900Host(Jeol8900HostOptions options, Clock clock)
    : options_(std::move(options)),
      clock_(std::move(clock)),
      noise_(options_.seed, options_.noise) {
    const int n = options_.spectrometers;
    // Sized n + 1 so that a spectrometer number indexes directly: with 5 spectrometers there are 6
    // slots, slot 0 unused.
    spectrometers_.resize(n + 1);
    peaks_.resize(n + 1);
    crystal_.assign(n + 1, 1);
    crystalTarget_.assign(n + 1, 1);
    crystalDone_.assign(n + 1, 0.0);
    pha_.assign(n + 1, {});
    // Short crystal lists are padded with {LIF, PET}, so crystals[unit - 1] exists for any unit
    // that passes the range check later.
    if (static_cast<int>(options_.crystals.size()) < n)
        options_.crystals.resize(n, QStringList{"LIF", "PET"});
    for (int s = 1; s <= n; ++s) {
        const bool given = s - 1 < static_cast<int>(options_.startPositions.size());
        const double start =
            given ? options_.startPositions[s - 1] : (options_.specLow + options_.specHigh) / 2;
        spectrometers_[s] =
            AxisTravel(start, options_.spectrometerSpeed, options_.specLow, options_.specHigh);
        // a spectrometer without a start position of its own has no peak
        peaks_[s] = {given ? options_.peakRate : 0.0, options_.backgroundRate, start,
                     options_.peakWidth};
    }
    // The stage array is 0-based, while stagePosition() takes axes 1 to 3.
    for (int a = 0; a < 3; ++a)
        stage_[a] = AxisTravel(options_.stageStart[a], options_.stageSpeed, options_.stageLow[a],
                               options_.stageHigh[a]);
}

// at() throws std::out_of_range for a spectrometer number beyond the vector.
double Jeol8900Host::spectrometerPosition(int s) { return spectrometers_.at(s).position(clock_()); }
double Jeol8900Host::stagePosition(int axis) { return stage_[axis - 1].position(clock_()); }

// A crystal change completes on the first query at or after crystalDone_, with no timer behind it.
int Jeol8900Host::crystalIndex(int s) {
    if (crystal_.at(s) != crystalTarget_[s] && clock_() >= crystalDone_[s])
        crystal_[s] = crystalTarget_[s];
    return crystal_[s];
}

// The keyword is lowercased to match structured(), which lowercases the keyword before checking
// the rules.
void Jeol8900Host::failNext(const QString& keyword, int code, int count) {
    failures_.clear("status", keyword.toLower());
    failures_.add({"status", keyword.toLower(), code, 0, count});
}

void Jeol8900Host::dropOnNext(const QString& keyword) {
    failures_.clear("drop", keyword.toLower());
    failures_.add({"drop", keyword.toLower(), {}, 0, 1});
}

void Jeol8900Host::setSilent(bool silent) {
    failures_.clear("silent");
    if (silent) failures_.add({"silent", {}, {}, 0, FailureRule::kAlways});
}

// Keyword, SET or READ, the item count, then the items: ("spc_posit", read, {"1", "85.1230"})
// gives "spc_posit READ 2 1 85.1230".
QByteArray Jeol8900Host::reply(const QString& keyword, bool set, const QStringList& data) {
    QString line = keyword + (set ? " SET " : " READ ") + QString::number(data.size());
    for (const QString& value : data) line += " " + value;
    return line.toLatin1() + "\r\n";
}

// The code sits where a reply puts its count: ("spc_posit", set, -2, 3) gives "spc_posit SET -2
// 3".
QByteArray Jeol8900Host::error(const QString& keyword, bool set, int code, int unit) {
    return (keyword + (set ? " SET " : " READ ") + QString::number(code) + " " +
            QString::number(unit))
               .toLatin1() +
           "\r\n";
}

long long Jeol8900Host::countsFor(int s, double seconds) {
    // Otherwise counts are drawn at the spectrometer's position when the count is asked for, not
    // when the count time ends.
    if (faradayIn_ || seconds <= 0) return 0;
    return static_cast<long long>(
        noise_.count(peaks_[s], spectrometers_[s].position(clock_()), seconds));
}

Jeol8900Host::Output Jeol8900Host::command(const QString& line) {
    Output out;
    // simplified() and SkipEmptyParts let repeated spaces through; the first token is compared
    // lowercased, so XM_COMMAND works too.
    const QStringList tokens = line.simplified().split(' ', Qt::SkipEmptyParts);
    if (tokens.isEmpty()) return out;
    const QString first = tokens.at(0).toLower();
    if (first == "xm_command") return structured(tokens);
    if (first == "sim_fail") {
        // the failure grammar of every simulator: sim_fail status@spc_posit=-2:3
        QString problem;
        const std::optional<FailureRule> rule = ParseFailureRule(tokens.value(1), problem);
        // Only a rule that parses is added; the console shows either the rule as read back or the
        // problem.
        if (rule) failures_.add(*rule);
        out.now = (rule ? "sim_fail: " + rule->text() : "sim_fail: " + problem).toLatin1() + "\r\n";
    } else if (first == "sim_fault") {
        out.now = "ERROR: simulated console fault\r\n";
    } else if (first == "exit" || first == "logout") {
        out.drop = true;
    }
    // any other console command is taken without output, as the host's
    // column commands are
    return out;
}

Jeol8900Host::Output Jeol8900Host::structured(const QStringList& tokens) {
    Output out;
    // Read once, so every travel start and reply time of this command uses the same instant.
    const double now = clock_();
    // Recorded before any check, so malformed and failed commands show in commands() too.
    commands_ << tokens.join(' ');
    if (tokens.size() < 3) {
        out.now = "xm_command: usage: xm_command keyword option [unit] [data ...]\r\n";
        return out;
    }
    const QString keyword = tokens.at(1).toLower();
    // The option token "1" makes it a set; any other value makes it a read.
    const bool set = tokens.at(2) == "1";
    const bool spectrometerKeyword = keyword.startsWith("spc_");
    int unit = 0;
    int next = 3;
    if (spectrometerKeyword) {
        // Only spc_ keywords carry a unit; a missing or non-numeric unit gives 0, which the range
        // check turns into error -6.
        unit = tokens.size() > 3 ? tokens.at(3).toInt() : 0;
        next = 4;
    }
    const QStringList data = tokens.mid(next);
    // answer() queues a line due at `at`; the "return answer(...), out;" form queues and returns
    // in one statement through the comma operator.
    auto answer = [&](const QByteArray& line, double at) { out.later.push_back({at, line}); };

    // Failure rules come before unit and data checks, so they fire even for a command that would
    // be refused.
    if (failures_.hits("drop", keyword)) {
        out.drop = true;
        return out;
    }
    if (failures_.hits("silent", keyword)) return out;
    if (failures_.hits("garbage", keyword)) {
        // more data declared than the line carries
        answer((keyword + " READ 9 garbled\r\n").toLatin1(), now);
        return out;
    }
    long long code = 0;
    if (failures_.hits("status", keyword, &code)) {
        answer(error(keyword, set, int(code), unit), now);
        return out;
    }
    if (spectrometerKeyword && (unit < 1 || unit > options_.spectrometers)) {
        answer(error(keyword, set, -6, unit), now);
        return out;
    }
    const QString s = QString::number(unit);
    double value = 0;

    if (keyword == "spc_posit" || keyword == "spc_displ") {
        if (!set) {
            answer(reply(keyword, false,
                         {s, keyword == "spc_posit" ? Number(spectrometers_[unit].position(now))
                                                    : "0"}),
                   now);
            return out;
        }
        if (!ReadNumber(data, 0, value)) return answer(error(keyword, true, -3, unit), now), out;
        // A displacement is added to the target, not the current position: two displacements of 5
        // from a target of 100 give 110 while the axis is still moving.
        const double target =
            keyword == "spc_posit" ? value : spectrometers_[unit].target() + value;
        if (!spectrometers_[unit].moveTo(target, now))
            return answer(error(keyword, true, -2, unit), now), out;
        answer(reply(keyword, true, {s}), now);
    } else if (keyword == "spc_cryst") {
        const int n = options_.crystals[unit - 1].size();
        if (!set)
            return answer(reply(keyword, false, {s, QString::number(crystalIndex(unit))}), now),
                   out;
        // The range check is made before rounding: 1.4 passes and selects 1, while 0.6 is refused
        // as below 1.
        if (!ReadNumber(data, 0, value) || value < 1 || value > n)
            return answer(error(keyword, true, -1, unit), now), out;
        const int index = static_cast<int>(std::lround(value));
        // crystalIndex() first completes a finished change. Asking for the crystal already in
        // place starts nothing, and a new target restarts the change time from now.
        if (index != crystalIndex(unit)) {
            crystalTarget_[unit] = index;
            crystalDone_[unit] = now + options_.crystalSeconds;
        }
        answer(reply(keyword, true, {s}), now);
    } else if (keyword == "spc_cryname") {
        const int n = options_.crystals[unit - 1].size();
        if (!ReadNumber(data, 0, value) || value < 1 || value > n)
            return answer(error(keyword, set, -1, unit), now), out;
        const int index = static_cast<int>(std::lround(value));
        // Always a READ line naming the crystal: unit 2, index 2 on the defaults gives
        // "spc_cryname READ 3 2 2 PET".
        answer(reply(keyword, false,
                     {s, QString::number(index), options_.crystals[unit - 1].at(index - 1)}),
               now);
    } else if (keyword == "spc_pha") {
        if (set) {
            std::vector<double> values;
            // Non-numeric items are skipped rather than refused, so "1 2 x 3 4 5" stores five
            // values.
            for (int i = 0; i < data.size(); ++i)
                if (ReadNumber(data, i, value)) values.push_back(value);
            if (values.size() != 5) return answer(error(keyword, true, -3, unit), now), out;
            pha_[unit] = values;
            answer(reply(keyword, true, {s}), now);
        } else {
            // Before any set, pha_ is empty and the answer is only the unit: "spc_pha READ 1 1".
            QStringList values{s};
            for (double v : pha_[unit]) values << Number(v);
            answer(reply(keyword, false, values), now);
        }
    } else if (keyword == "spc_xrcnt") {
        if (!ReadNumber(data, 0, value) || value <= 0 || value > 100000)
            return answer(error(keyword, set, -3, unit), now), out;
        const long long counts = countsFor(unit, value);
        // Counts are recorded at once, while their reply waits: a 10 s count asked for at t = 3 is
        // answered at t = 13.
        counts_.push_back({unit, value, counts});
        answer(reply(keyword, false, {s, Number(value), QString::number(counts)}), now + value);
    } else if (keyword == "spc_xrtim") {
        // Nothing is stored: a read always reports 1.0000.
        answer(set ? reply(keyword, true, {s}) : reply(keyword, false, {s, "1.0000"}), now);
    } else if (keyword == "stg_posit" || keyword == "stg_displ") {
        if (!set) {
            QStringList values;
            for (int a = 0; a < 3; ++a)
                values << (keyword == "stg_posit" ? Number(stage_[a].position(now)) : "0");
            return answer(reply(keyword, false, values), now), out;
        }
        double targets[3];
        // All three targets are checked before any axis moves, so a bad third value leaves the
        // whole stage untouched.
        for (int a = 0; a < 3; ++a) {
            if (!ReadNumber(data, a, value)) return answer(error(keyword, true, -3, 0), now), out;
            targets[a] = keyword == "stg_posit" ? value : stage_[a].target() + value;
            if (stage_[a].reach(targets[a]) != AxisTravel::Reach::Within)
                return answer(error(keyword, true, -1, 0), now), out;
        }
        for (int a = 0; a < 3; ++a)
            if (keyword == "stg_posit" || targets[a] != stage_[a].target())
                stage_[a].moveTo(targets[a], now);
        answer(reply(keyword, true, {}), now);
    } else if (keyword == "eos_pcd") {
        if (set) {
            if (!ReadNumber(data, 0, value)) return answer(error(keyword, true, -3, 0), now), out;
            // Any non-zero value puts the cup in, after which countsFor() returns 0.
            faradayIn_ = value != 0;
            answer(reply(keyword, true, {}), now);
        } else {
            answer(reply(keyword, false, {faradayIn_ ? "1" : "0"}), now);
        }
    } else if (keyword == "stg_bmcur" || keyword == "eos_acc" || keyword == "eos_pd" ||
               keyword == "eos_mg") {
        // Fixed readings; a set is accepted and changes nothing.
        const char* reading = keyword == "stg_bmcur" ? "20.0000"
                              : keyword == "eos_acc" ? "15.0000"
                              : keyword == "eos_pd"  ? "1.0000"
                                                     : "400";
        answer(set ? reply(keyword, true, {}) : reply(keyword, false, {reading}), now);
    } else {
        // Printed at once, not queued, and with no reply line.
        out.now = ("xm_command: unknown keyword " + keyword + "\r\n").toLatin1();
    }
    return out;
}
