#include "interfaces/dcx/column_link.h"

#include "config/settings.h"
#include "interfaces/dcx/column_protocol.h"
#include "interfaces/links/driver_serial_port.h"
#include "interfaces/links/link_exchange.h"
#include "shell/failure.h"
#include "shell/log.h"
#include "shell/shell_state.h"

namespace {

// open from ZylJEOLColumnOpen to ZylJEOLColumnClose
DriverSerialPort Port;

void DebugLine(const QString& text) {
    if (Shell.DebugMode) IOWriteLog(text);
}

// True when the port can carry a command; otherwise the beam goes off and
// ErrorFlag is set ("CommSerialPort is not open" only when it was never
// opened: a port that went away has said so already).
bool PortOrFail(const char* procedure) {
    if (Port && Port->isOpen()) return true;
    TakeBeamOffBeforeReport();
    return Port.usable(procedure);
}

// What a failed wait leaves: the beam has gone off before its message (the
// exchange ran the beam-off); a cancelled read leaves a reply half read,
// which goes.
void AfterLinkFailure(const LinkExchange& exchange) {
    if (exchange.lastEnd() == ExchangeEnd::Cancelled && Port) Port->clear();
    Shell.ErrorFlag = true;
}

// A reply the controller sent wrong: the port cleared, the beam off, then
// the message.
void RejectReply(const QString& text) {
    if (Port) Port->clear();
    ReportInstrumentFailure("ZylJEOLStringInput", text);
}

}  // namespace

bool ZylJEOLColumnConfigured() {
    const ConfigSettings& s = Settings;
    return (s.OperatingVoltagePresent && s.OperatingVoltageType > 0) ||
           (s.BeamCurrentPresent && s.BeamCurrentType > 0) ||
           (s.BeamSizePresent && s.BeamSizeType > 0);
}

SerialLink* ZylJEOLColumnPort() { return Port.link(); }

void ZylJEOLColumnOpen(const QString& procedure) {
    RunDriverProcedure("ZylJEOLColumnOpen", [&] {
        if (!ZylJEOLColumnConfigured()) return;
        IOWriteLog("Initializing Serial Port for Zyl JEOL Column Control...");
        if (!Port.open(procedure)) return;
        // a reply is a bare line: one that comes after its wait ended must
        // not answer the next command
        Port->setRepliesCarryNoIdentity(true);
        IOWriteLog("Zyl JEOL column control Serial Interface Initialized");

        if (!(Settings.OperatingVoltagePresent && Settings.OperatingVoltageType == 1)) return;
        QString text = QStringLiteral("\n") + ZylColumnAcceleratingVoltageQuery;
        ZylJEOLString(1, text);
        if (Shell.ErrorFlag) {
            Port.close();
            Shell.ErrorFlag = true;
            return;
        }
        IOWriteLog("JEOL Accelerating Voltage Status: " + text);
    });
}

void ZylJEOLColumnClose() {
    RunDriverProcedure("ZylJEOLColumnClose", [] {
        if (!Port) return;
        IOWriteLog("Closing Serial Port for Zyl JEOL Column Control...");
        Port.close();
    });
}

void ZylJEOLStringOutput(const QString& text) {
    RunDriverProcedure("ZylJEOLStringOutput", [&] {
        if (!PortOrFail("ZylJEOLStringOutput")) return;
        DebugLine("Zyl (JEOL column control) string output: " + ZylColumnCommandLogText(text));
        LinkExchange exchange(*Port.link(), "ZylJEOLStringOutput", ZylColumnReplySeconds);
        if (!exchange.send(ZylColumnCommandBytes(text))) AfterLinkFailure(exchange);
    });
}

QString ZylJEOLStringInput() {
    return RunDriverProcedure("ZylJEOLStringInput", [&]() -> QString {
        if (!PortOrFail("ZylJEOLStringInput")) return {};
        LinkExchange exchange(*Port.link(), "ZylJEOLStringInput", ZylColumnReplySeconds);
        QByteArray taken;
        const ReplyEnd end =
            ReplyEnd::Predicate(ZylColumnReplyLength, "a JEOL column reply line");
        if (!exchange.read(end, taken)) {
            AfterLinkFailure(exchange);
            return {};
        }
        const ZylColumnReply reply = ZylParseColumnReply(taken);
        if (reply.check == ZylColumnReplyCheck::TooLong) {
            // the rest of the line may still be on its way: it is no reply
            Port->setReplyMayBeLate(true);
            RejectReply(ZylColumnReplyMessage(reply));
            return {};
        }
        DebugLine("Zyl (JEOL column control) string input: " + reply.text);
        if (reply.check != ZylColumnReplyCheck::Ok) {
            RejectReply(ZylColumnReplyMessage(reply));
            return {};
        }
        return reply.data;
    });
}

void ZylJEOLString(int16_t mode, QString& text) {
    RunDriverProcedure("ZylJEOLString", [&] {
        if (!PortOrFail("ZylJEOLString")) return;
        ZylJEOLStringOutput(text);
        if (Shell.ErrorFlag || mode != 1) return;
        const QString data = ZylJEOLStringInput();
        if (!Shell.ErrorFlag) text = data;
    });
}

void ZylJEOLStringClear() {
    RunDriverProcedure("ZylJEOLStringClear", [] {
        if (Port) Port->clear();
    });
}
