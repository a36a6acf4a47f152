/*
 * Keeps a queue of scripted results and injected errors for each call name, consumed front first
 * by scripted() as enter() logs each call. It also holds the error number that the simulated error
 * call gets through takeError().
 */
#include "interfaces/libraries/scripted_library.h"

void ScriptedLibrary::scriptResult(const QString& call, double result, int times) {
    // Zero queues nothing. A negative count stays at the front of the queue forever, so entries
    // queued after it for that call are never reached.
    if (times == 0) return;
    scripts_[call].append(Script{result, times, false, 0});
}

void ScriptedLibrary::injectError(const QString& call, double result, int32_t errorNumber,
                                  int times) {
    if (times == 0) return;
    scripts_[call].append(Script{result, times, true, errorNumber});
}

int ScriptedLibrary::callCount(const QString& call) const {
    int count = 0;
    for (const QString& line : calls_)
        if (line == call || line.startsWith(call + ' ')) ++count;
    return count;
}

bool ScriptedLibrary::scripted(const QString& call, double& result) {
    auto it = scripts_.find(call);
    if (it == scripts_.end() || it->isEmpty()) return false;
    Script& script = it->first();
    result = script.result;
    // A later injection overwrites an injected number that has not been taken yet.
    if (script.injected) {
        injectedError_ = script.errorNumber;
        errorInjected_ = true;
    }
    // Positive counts run down and the script leaves the queue at 0; a negative count never
    // reaches 0, so that script stays.
    if (script.times > 0 && --script.times == 0) it->removeFirst();
    return true;
}

int32_t ScriptedLibrary::takeError() {
    // An injected number is returned once. Otherwise the set number is returned and reset, so
    // asking again gives 0.
    if (errorInjected_) {
        errorInjected_ = false;
        return injectedError_;
    }
    const int32_t number = error_;
    error_ = 0;
    return number;
}
