// What the JEOL 8900 host sends, read as the driver reads it: lines taken
// from a receive buffer that holds any number of them (the first byte picks
// whether the host prompt without a line end counts as a line), the prompt
// stripped, each rest read as a reply and given the key it is kept under; a
// kept reply reads back as the same record. Each reader checks what it
// promises, so a broken promise stops the run.

#include <cstdlib>

#include "fuzz_support.h"
#include "interfaces/jeol8900/jeol8900_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool promptTail = (data[0] & 1) != 0;
    QByteArray buffer(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    for (int guard = 0; guard < 100000; ++guard) {
        const qsizetype before = buffer.size();
        const qsizetype length = RloginLineLength(buffer, promptTail);
        if (length < 0) break;
        Require(length > 0 && length <= before);
        const QString line = RloginGetData(buffer, promptTail);
        Require(buffer.size() == before - length);
        Require(line == line.trimmed());

        const StrippedPrompt stripped = JeolRloginStripPrompt(line);
        Require(stripped.prompt.isEmpty() || stripped.prompt.endsWith(JeolPromptMarker));
        const JeolReplyParse parse = JeolParseReply(stripped.rest, static_cast<int16_t>(guard % 6));
        switch (parse.kind) {
            case JeolReplyParse::Ignored:
            case JeolReplyParse::Echo:
                Require(parse.failure.isEmpty());
                break;
            case JeolReplyParse::Failed:
                Require(parse.failure == "Empty string" || parse.failure == "Overflow");
                break;
            case JeolReplyParse::Reply: {
                const JeolCommand& reply = parse.reply;
                Require(reply.NumberOfData >= 0 && reply.NumberOfData == reply.Data.size());
                Require(reply.ErrorCode <= 0);
                Require(reply.ErrorCode == 0 || reply.NumberOfData == 0);
                Require(reply.SetReadOption == 1 || reply.SetReadOption == 2);
                QString key;
                if (JeolFilingKey(reply, key) == JeolFiling::Ok) {
                    Require(key.startsWith(reply.Command + ' ') &&
                            key.endsWith(' ' + QString::number(reply.SetReadOption)));
                    const JeolReplyParse again = JeolParseReply(
                        QString::fromLatin1(reply.IncomingString.toLatin1()), reply.UnitNumber);
                    Require(again.kind == JeolReplyParse::Reply);
                    Require(again.reply.Command == reply.Command && again.reply.Data == reply.Data &&
                            again.reply.ErrorCode == reply.ErrorCode &&
                            again.reply.UnitNumber == reply.UnitNumber);
                }
                break;
            }
        }
    }
    return 0;
}
