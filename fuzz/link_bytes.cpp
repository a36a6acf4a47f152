// What the links read from outside: the rlogin server's answer to the
// session opening, the reply framing of the bounded exchange (bytes,
// terminator, prompt) over a buffer that holds any number of replies, and
// the trace text every received byte goes through. The first byte picks the
// reader (and, for framing, the rule); the rest is what came over the link.
// Each reader checks what it promises, so a broken promise stops the run.

#include <cstdlib>

#include "fuzz_support.h"
#include "interfaces/links/link_exchange.h"
#include "interfaces/links/link_trace.h"
#include "interfaces/links/rlogin_client.h"

namespace {

void Acknowledgement(const QByteArray& bytes) {
    const RloginAcknowledgement ack = ReadRloginAcknowledgement(bytes);
    switch (ack.kind) {
        case RloginAcknowledgement::Pending:
            Require(bytes.isEmpty());
            break;
        case RloginAcknowledgement::Accepted:
            Require(bytes.at(0) == '\0' && ack.rest == bytes.mid(1));
            break;
        case RloginAcknowledgement::Refused:
            Require(bytes.at(0) != '\0' && ack.refusal.size() <= 200);
            for (QChar c : ack.refusal) Require(c.unicode() >= 0x20 && c.unicode() != 0x7f);
            break;
    }
}

void Trace(const QByteArray& bytes) {
    const QString text = LinkTraceText(bytes);
    // a trace line stays readable however much came: the clipped bytes, each
    // at most "<TAB>" or "ff ", and the count after
    Require(text.size() <= LinkTraceClip * 5 + 32);
}

// Takes reply after reply from `bytes` by `end` and checks that the replies
// put together are the front of the buffer, each ending where the rule says.
void Framing(uint8_t choice, const QByteArray& bytes) {
    const QByteArray mark = bytes.left((choice >> 2) % 4 + 1);
    const QByteArray buffer = bytes.mid(mark.size());
    ReplyEnd end = ReplyEnd::Bytes(choice % 7 + 1);
    switch (choice & 3) {
        case 0:
            break;
        case 1:
            end = ReplyEnd::Terminator(mark);
            break;
        case 2:
            end = ReplyEnd::Prompt(mark);
            break;
        default:
            // a frame with a length byte in front, as binary protocols send
            end = ReplyEnd::Predicate(
                [](const QByteArray& b) -> qsizetype {
                    if (b.isEmpty()) return -1;
                    const qsizetype n = 1 + static_cast<unsigned char>(b.at(0));
                    return b.size() >= n ? n : -1;
                },
                "a frame");
            break;
    }
    QByteArray rest = buffer;
    QByteArray joined;
    for (int replies = 0; replies <= buffer.size(); ++replies) {
        const qsizetype n = end.find(rest);
        if (n < 0) break;
        Require(n <= rest.size());
        if ((choice & 3) == 1 || (choice & 3) == 2) Require(rest.left(n).endsWith(mark));
        joined += rest.left(n);
        rest.remove(0, n);
        if (n == 0) break;
    }
    Require(joined + rest == buffer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshProgram();
    const FuzzChoice input = FuzzSplitChoice(data, size);
    switch (input.choice % 3) {
        case 0:
            Acknowledgement(input.rest);
            break;
        case 1:
            Trace(input.rest);
            break;
        default:
            Framing(static_cast<uint8_t>(input.choice / 3), input.rest);
            break;
    }
    return 0;
}
