// The simulators' failure grammar (--fail WHAT[:WHEN], sim_fail at the JEOL
// host's prompt): any text is read or refused with a reason, never a crash,
// and a rule that is read reads the same when written back; a plan of it
// hits a command at most as often as the rule says.

#include <cstdlib>

#include "failure_plan.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QString error;
    const std::optional<FailureRule> rule = ParseFailureRule(text, error);
    if (!rule) {
        Require(!error.isEmpty());
        return 0;
    }
    Require(error.isEmpty());
    QString again;
    const std::optional<FailureRule> read = ParseFailureRule(rule->text(), again);
    Require(read.has_value() && *read == *rule);

    FailurePlan plan;
    plan.add(*rule);
    int hits = 0;
    for (int i = 0; i < 64; ++i) hits += plan.hits(rule->kind, rule->target) ? 1 : 0;
    if (rule->times == FailureRule::kAlways)
        Require(hits == std::max(0, 64 - rule->skip));
    else
        Require(hits == std::min(rule->times, std::max(0, 64 - rule->skip)));
    return 0;
}
