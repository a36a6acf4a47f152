#pragma once
// The scripted base of every simulated vendor library. A simulation derives
// from it and only describes its calls: each call begins with enter(), which
// logs the call with its arguments and tells whether the script replaces the
// call's own result; a call with an out-record asks takeOut() for a queued
// record first. Behind it one TimeModel keeps the library's counters and axes.
//
// Tests script a library through the public part:
//   scriptResult("DCC20AX_Close", 0)          the next DCC20AX_Close returns 0
//   scriptResult("DCC20AX_Status", 0, -1)     every DCC20AX_Status from now on
//   queueOut("ReadStageLoca", record)         the next ReadStageLoca's record
//   injectError("SX_SetFaraday", 0, 5)        the next call fails with 0 and the
//                                             library's error call answers 5
// and read back calls() ("DCC20AX_Open IOMapper0 2", in order).

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <any>
#include <cstdint>
#include <type_traits>

#include "interfaces/libraries/time_model.h"

class ScriptedLibrary {
  public:
    explicit ScriptedLibrary(TimeModel::Source now) : time_(now) {}
    virtual ~ScriptedLibrary() = default;

    // The next `times` calls of `call` return `result` instead of their own
    // (`times` < 0: every call from now on). Results queued for one call are
    // used in the order they were queued.
    void scriptResult(const QString& call, double result, int times = 1);
    // The next call of `call` fills its out-record with `record` (the call's
    // own record type) instead of its own; records queue in order.
    template <class Record>
    void queueOut(const QString& call, const Record& record) {
        outs_[call].append(std::any(record));
    }
    // The next `times` calls of `call` fail: they return `result` and the
    // library's error call then reports `errorNumber`.
    void injectError(const QString& call, double result, int32_t errorNumber, int times = 1);

    // The calls made, with their arguments, in order: the last
    // MaxLoggedCalls at least (a simulation serving a long run forgets the
    // oldest half whenever the log grows beyond that).
    static constexpr int MaxLoggedCalls = 20000;
    const QStringList& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    // How many calls of `call` were made.
    int callCount(const QString& call) const;

    TimeModel& time() { return time_; }
    const TimeModel& time() const { return time_; }

  protected:
    // Logs the call "name arg arg ..." and returns true with `result` when the
    // script replaces the call's own result.
    template <class... Args>
    bool enter(const char* call, double& result, const Args&... args) {
        QString line = QString::fromLatin1(call);
        ((line += QLatin1Char(' ') + argumentText(args)), ...);
        if (calls_.size() >= 2 * MaxLoggedCalls) calls_.remove(0, calls_.size() - MaxLoggedCalls);
        calls_ << line;
        return scripted(QString::fromLatin1(call), result);
    }
    // A record queued for `call`, taken off the queue; false when none is.
    template <class Record>
    bool takeOut(const char* call, Record& record) {
        auto it = outs_.find(QString::fromLatin1(call));
        if (it == outs_.end() || it->isEmpty()) return false;
        record = std::any_cast<Record>(it->takeFirst());
        return true;
    }
    // The error number for the library's error call: the last injected error
    // once, then what the simulation set itself (setError), then 0.
    int32_t takeError();
    void setError(int32_t number) { error_ = number; }

  private:
    struct Script {
        double result;
        int times;
        bool injected;
        int32_t errorNumber;
    };
    bool scripted(const QString& call, double& result);

    template <class T>
    static QString argumentText(const T& value) {
        if constexpr (std::is_convertible_v<T, QString>)
            return QString(value);
        else
            return QString::number(value);
    }

    TimeModel time_;
    QHash<QString, QList<Script>> scripts_;
    QHash<QString, QList<std::any>> outs_;
    QStringList calls_;
    int32_t error_ = 0;
    int32_t injectedError_ = 0;
    bool errorInjected_ = false;
};
