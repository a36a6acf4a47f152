// What a JEOL column controller sends over the column link of interface
// type 1: the reply lines cut from whatever came over the serial line, and
// each line's reading. Each reader checks what it promises, so a broken
// promise stops the run.

#include "fuzz_support.h"
#include "interfaces/dcx/column_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshProgram();
    QByteArray rest(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // reply after reply, as the link takes them from the port's buffer
    while (!rest.isEmpty()) {
        const qsizetype n = ZylColumnReplyLength(rest);
        if (n < 0) {
            Require(rest.size() <= ZylColumnMaxReplyLength && !rest.contains('\r'));
            break;
        }
        Require(n >= 1 && n <= ZylColumnMaxReplyLength + 1 && n <= rest.size());
        const ZylColumnReply reply = ZylParseColumnReply(rest.left(n));
        Require(!reply.text.contains('\r') && reply.text.size() <= ZylColumnMaxReplyLength + 1);
        const QString message = ZylColumnReplyMessage(reply);
        switch (reply.check) {
            case ZylColumnReplyCheck::Ok:
                Require(message.isEmpty() && reply.text.startsWith("!0") &&
                        reply.data == reply.data.trimmed() &&
                        reply.data.size() <= ZylColumnMaxReplyLength - 2);
                break;
            case ZylColumnReplyCheck::Refused:
                Require(!message.isEmpty() && reply.text.startsWith('!') && reply.status != "0" &&
                        reply.status.size() <= 1);
                break;
            case ZylColumnReplyCheck::NoBang:
                Require(!message.isEmpty() && !reply.text.isEmpty() &&
                        !reply.text.startsWith('!'));
                break;
            case ZylColumnReplyCheck::Empty:
                Require(!message.isEmpty() && reply.text.isEmpty() && n == 1);
                break;
            case ZylColumnReplyCheck::TooLong:
                Require(!message.isEmpty() && n == ZylColumnMaxReplyLength + 1);
                break;
        }
        rest.remove(0, n);
    }
    return 0;
}
