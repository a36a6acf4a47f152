#pragma once
// One way to ask any of our simulators to misbehave, on its command line
// (--fail, repeatable), from a test, or typed at the JEOL host's prompt
// (sim_fail):
//
//   WHAT[:WHEN]
//   WHAT = KIND[@TARGET][=VALUE]
//   WHEN = [SKIP+]TIMES
//
//   KIND    what goes wrong; every simulator knows the same four:
//             status   the command is answered with the error status VALUE
//                      (TRACOR's status byte, the JEOL host's negative error
//                      code, the number a SESAME STATUS inquiry answers)
//             silent   the command gets no answer at all
//             garbage  the answer is replaced by bytes of no message
//             drop     the line goes: the session is closed, or the
//                      pseudo-terminal shut as when the device is switched off
//   TARGET  which commands: TRACOR's command number, the JEOL host's keyword
//           (spc_posit), SESAME's STATUS channel or command word (STATUS 2 is
//           "2", 1INQ SP is "1INQ"); none: every command
//   VALUE   a whole number, for status only
//   TIMES   how many of the commands it hits: a number from 1, or "always"
//   SKIP    how many of them pass untouched first
//   WHEN defaults to 1: the next matching command.
//
// Examples: status@5=129 (TRACOR: the next variable read answers "busy"),
// status@spc_posit=-2:3 (JEOL: the next three spectrometer moves fail),
// status@2=-7:always (SESAME: STATUS 2 answers -7 from now on),
// silent:10+always (no answer after the tenth command), drop@stg_posit.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct FailureRule {
    QString kind;
    QString target;  // empty: every command
    std::optional<long long> value;
    int skip = 0;
    int times = 1;  // kAlways: no end
    static constexpr int kAlways = -1;

    // The rule written back in the grammar ("status@5=129:2+1").
    QString text() const;
    bool operator==(const FailureRule&) const = default;
};

// The kinds every simulator takes.
const QStringList& FailureKinds();

// Reads one WHAT[:WHEN]; on a mistake, nothing and `error` saying what is
// wrong in the words of --help.
std::optional<FailureRule> ParseFailureRule(const QString& text, QString& error);

// The --help text of the grammar, for every simulator alike.
QString FailureGrammarHelp();

// The failures a simulator has been asked for, in the order given. A
// simulator asks, for each command it is about to answer, whether a kind hits
// it; each rule counts the commands of its target as they are asked about.
class FailurePlan {
  public:
    bool add(const QString& text, QString& error);
    void add(const FailureRule& rule);
    // Forgets the rules of `kind` (and of `target`, when given).
    void clear(const QString& kind, const QString& target = {});

    // Whether a rule of `kind` hits this command on `target`; its value, if
    // it has one, goes to `value`. Rules that are done are forgotten.
    bool hits(const QString& kind, const QString& target, long long* value = nullptr);

    bool isEmpty() const { return rules_.isEmpty(); }
    const QList<FailureRule>& rules() const { return rules_; }

  private:
    struct Entry {
        FailureRule rule;
        int seen = 0;
    };
    QList<Entry> entries_;
    QList<FailureRule> rules_;
    void syncRules();
};
