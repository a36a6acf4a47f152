#pragma once
// The error convention the closed vendor libraries share: a call that
// returns 0 has failed or not, as the library's error call says; the error
// number's text comes from the library's table; the beam goes off the sample
// (the configured driver's beam-off hook, shell/failure.h) before the message,
// which is an exclamation message titled with the procedure (or a title made
// from it) and sets ErrorFlag. One message per failure: the caller returns at
// once on false.
//
//   const LibraryErrorConvention sx50{[] { return Library().SX_GetError(); },
//                                     &kSX50Errors};
//   if (!LibraryCallSucceeded("SX50Faraday", Library().SX_SetFaraday(h, -1), sx50))
//       return;

#include <QMap>
#include <QString>
#include <functional>
#include <optional>

// The text table of a library's error numbers.
struct LibraryErrorTable {
    QMap<int32_t, QString> texts;
    // Which numbers are errors; unset: every number but 0.
    bool (*isError)(int32_t number) = nullptr;
    // The text of an error the table does not list; unset: "Unknown error N".
    QString (*unknownText)(int32_t number) = nullptr;

    // The text of `number`, or nothing when it is no error.
    std::optional<QString> textOf(int32_t number) const;
};

struct LibraryErrorConvention {
    std::function<int32_t()> errorCall;  // the library's error call (its last error number)
    const LibraryErrorTable* table = nullptr;
    // The message's title made from the procedure's name; unset: the name.
    std::function<QString(const QString& procedure)> title;
    // Takes the beam off the sample before the message and shows nothing of
    // its own; unset: the configured driver's beam-off hook.
    void (*beamOff)() = nullptr;
};

// After a call of `procedure` that returned `result`: not 0 is success; 0
// asks the error call, and an error number the table calls an error takes
// the beam off, shows its text and returns false with ErrorFlag set.
bool LibraryCallSucceeded(const QString& procedure, double result,
                          const LibraryErrorConvention& convention);

// Asks the error call whatever a call returned (libraries whose calls give
// nothing to test): an error is handled as above.
bool LibraryNoError(const QString& procedure, const LibraryErrorConvention& convention);
