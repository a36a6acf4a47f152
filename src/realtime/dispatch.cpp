/*
 * Takes the beam off the sample, then shows the operation's refusal message.
 */
#include "realtime/dispatch.h"

#include "realtime/realtime_beam.h"

namespace realtime {

void Refuse(const char* operation, const QString& text) {
    RealTimeFaraday(1);
    ReportFailure(QString::fromLatin1(operation), text);
}

}  // namespace realtime
