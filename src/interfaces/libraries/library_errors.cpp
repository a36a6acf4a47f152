/*
 * Turns a vendor library's last error number into one message. textOf decides whether a number is
 * an error and finds its text. LibraryNoError asks the error call and reports any error, and
 * LibraryCallSucceeded asks only when a call returned 0.
 */
#include "interfaces/libraries/library_errors.h"

#include "shell/failure.h"
#include "shell/number_format.h"

std::optional<QString> LibraryErrorTable::textOf(int32_t number) const {
    // Without isError, 0 alone means no error.
    const bool error = isError ? isError(number) : number != 0;
    if (!error) return std::nullopt;
    auto it = texts.find(number);
    if (it != texts.end()) return *it;
    if (unknownText) return unknownText(number);
    return "Unknown error" + NumberText(number);
}

bool LibraryNoError(const QString& procedure, const LibraryErrorConvention& convention) {
    // Without an error call the number reads as 0.
    const int32_t number = convention.errorCall ? convention.errorCall() : 0;
    // Without a table nothing counts as an error, so the call succeeds.
    const std::optional<QString> text =
        convention.table ? convention.table->textOf(number) : std::optional<QString>();
    if (!text) return true;
    const QString title = convention.title ? convention.title(procedure) : procedure;
    if (!convention.beamOff) {
        ReportInstrumentFailure(title, *text);  // the driver's hook, then the message
        return false;
    }
    // the cup-in is best effort and silent: its own flag is not this failure
    convention.beamOff();
    ReportFailure(title, *text);
    return false;
}

bool LibraryCallSucceeded(const QString& procedure, double result,
                          const LibraryErrorConvention& convention) {
    // Any nonzero result passes without asking the library, negative ones such as -1 included.
    if (result != 0) return true;
    return LibraryNoError(procedure, convention);
}
