/*
 * Parses failure rules written in the WHAT[:WHEN] grammar, writes them back as text, and keeps the
 * list a simulator asks about for each command. ParseFailureRule splits the text at its first
 * colon and reads the WHEN counts. It then peels =VALUE and then @TARGET off the end of WHAT, and
 * whatever remains is the kind. FailurePlan pairs each rule with a count of the matching commands
 * it has seen. rules_ holds copies of the rules without their counts, rebuilt after every change
 * to entries_. Rules whose commands have all come are removed inside hits.
 */
#include "failure_plan.h"

#include <QRegularExpression>

namespace {

// A count in the grammar: digits only, and not so many that they overflow.
std::optional<int> Count(const QString& text) {
    // Six digits at most keep toInt far below int's range; a sign, a space or empty text gives
    // nothing, so "1000000" and "-1" are both refused.
    static const QRegularExpression digits("^[0-9]{1,6}$");
    if (!digits.match(text).hasMatch()) return std::nullopt;
    return text.toInt();
}

}  // namespace

const QStringList& FailureKinds() {
    static const QStringList kinds{"status", "silent", "garbage", "drop"};
    return kinds;
}

QString FailureRule::text() const {
    QString out = kind;
    if (!target.isEmpty()) out += "@" + target;
    if (value) out += "=" + QString::number(*value);
    // WHEN is written only when it differs from the default of skip 0 and times 1, so
    // "status@5=129" comes back without ":1", and skip 2 with kAlways gives ":2+always".
    if (skip != 0 || times != 1) {
        out += ":";
        if (skip != 0) out += QString::number(skip) + "+";
        out += times == kAlways ? QStringLiteral("always") : QString::number(times);
    }
    return out;
}

std::optional<FailureRule> ParseFailureRule(const QString& text, QString& error) {
    FailureRule rule;
    // Only the first colon splits: "status@2=-7:always" gives WHAT "status@2=-7" and WHEN
    // "always".
    const qsizetype colon = text.indexOf(':');
    QString what = colon < 0 ? text : text.left(colon);
    if (colon >= 0) {
        const QString when = text.mid(colon + 1);
        const qsizetype plus = when.indexOf('+');
        const QString times = plus < 0 ? when : when.mid(plus + 1);
        if (plus >= 0) {
            const std::optional<int> skip = Count(when.left(plus));
            if (!skip) {
                error = "\"" + text +
                        "\": what comes before + is how many commands pass first, "
                        "a whole number";
                return std::nullopt;
            }
            rule.skip = *skip;
        }
        // "always" is matched after any "SKIP+" has been cut off, so "10+always" reaches here with
        // times "always".
        if (times == "always") {
            rule.times = FailureRule::kAlways;
        } else {
            const std::optional<int> n = Count(times);
            if (!n || *n < 1) {
                error = "\"" + text +
                        "\": WHEN ends in how many commands it hits, a number "
                        "from 1 or always";
                return std::nullopt;
            }
            rule.times = *n;
        }
    }
    // The value is taken off before the target, so in "status@5=129" the value is "129" and WHAT
    // becomes "status@5", from which the target "5" is then split.
    const qsizetype equals = what.indexOf('=');
    if (equals >= 0) {
        bool ok = false;
        const QString value = what.mid(equals + 1);
        const long long number = value.toLongLong(&ok);
        // toLongLong and the pattern must both accept the text: at most nine digits with an
        // optional minus, nothing else.
        static const QRegularExpression integer("^-?[0-9]{1,9}$");
        if (!ok || !integer.match(value).hasMatch()) {
            error = "\"" + text + "\": the value after = is a whole number";
            return std::nullopt;
        }
        rule.value = number;
        what = what.left(equals);
    }
    const qsizetype at = what.indexOf('@');
    if (at >= 0) {
        rule.target = what.mid(at + 1);
        static const QRegularExpression name("^[A-Za-z0-9_.-]+$");
        if (!name.match(rule.target).hasMatch()) {
            error = "\"" + text + "\": the target after @ is a command's number or name";
            return std::nullopt;
        }
        what = what.left(at);
    }
    rule.kind = what;
    if (!FailureKinds().contains(rule.kind)) {
        error = "\"" + text + "\": the kind of failure is one of " + FailureKinds().join(", ");
        return std::nullopt;
    }
    // status must have a value and every other kind must have none, so both "status" and
    // "silent=3" are refused.
    if ((rule.kind == "status") != rule.value.has_value()) {
        error = "\"" + text + "\": " +
                (rule.value ? rule.kind + " takes no value" : "status needs its value, status=N");
        return std::nullopt;
    }
    return rule;
}

QString FailureGrammarHelp() {
    return "WHAT[:WHEN], WHAT = KIND[@TARGET][=VALUE], WHEN = [SKIP+]TIMES. KIND: status "
           "(answered with the error status VALUE), silent (no answer), garbage (bytes of no "
           "message), drop (the line goes). TARGET: the commands it hits (none: all). TIMES: a "
           "number or always, after SKIP untouched commands; default 1. Repeatable.";
}

bool FailurePlan::add(const QString& text, QString& error) {
    const std::optional<FailureRule> rule = ParseFailureRule(text, error);
    if (!rule) return false;
    add(*rule);
    return true;
}

void FailurePlan::add(const FailureRule& rule) {
    // A new rule starts with nothing seen and goes after the rules already there; a duplicate
    // becomes a separate entry that keeps its own count.
    entries_.append({rule, 0});
    syncRules();
}

void FailurePlan::clear(const QString& kind, const QString& target) {
    // With an empty target every rule of the kind goes, including targeted ones; the match here is
    // case-sensitive, unlike the one in hits.
    entries_.removeIf([&](const Entry& e) {
        return e.rule.kind == kind && (target.isEmpty() || e.rule.target == target);
    });
    syncRules();
}

bool FailurePlan::hits(const QString& kind, const QString& target, long long* value) {
    bool hit = false;
    // Every matching rule counts the command, even after an earlier rule has taken it, so each
    // rule's skip and times run over all commands of its target. Only the first rule past its
    // skip, in order added, sets the hit and the value. A later rule past its skip still uses up
    // one of its times.
    for (Entry& e : entries_) {
        if (e.rule.kind != kind) continue;
        if (!e.rule.target.isEmpty() && e.rule.target.compare(target, Qt::CaseInsensitive) != 0)
            continue;
        ++e.seen;
        // With skip 2 and times 1, seen 1 and 2 pass untouched and seen 3 hits; after that, seen 3
        // >= 2 + 1 removes the rule below.
        if (hit || e.seen <= e.rule.skip) continue;
        hit = true;
        if (value && e.rule.value) *value = *e.rule.value;
    }
    // a rule whose commands have all come is done
    const qsizetype before = entries_.size();
    // kAlways rules are never removed here; only clear takes them away.
    entries_.removeIf([](const Entry& e) {
        return e.rule.times != FailureRule::kAlways && e.seen >= e.rule.skip + e.rule.times;
    });
    // The counts are not part of rules_, so it needs rebuilding only when an entry has gone.
    if (entries_.size() != before) syncRules();
    return hit;
}

// rules_ is kept as its own list in entries_ order so that rules() can return a reference without
// copying.
void FailurePlan::syncRules() {
    rules_.clear();
    for (const Entry& e : entries_) rules_.append(e.rule);
}
