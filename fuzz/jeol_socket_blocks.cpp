// What the JEOL socket host sends: control blocks found at the front of the
// receive buffer, what follows each split into command blocks, every block
// decoded, as the driver takes them. Each step checks what it promises, so a
// broken promise stops the run.

#include "fuzz_support.h"
#include "interfaces/jeol_socket/jeol_socket_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshProgram();
    QByteArray rest(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    while (!rest.isEmpty()) {
        const JeolFrame frame = JeolFindFrame(rest);
        if (frame.check == JeolFrame::Incomplete) {
            Require(rest.size() < JeolControlBlockBytes + JeolMaxBlockBytes);
            break;
        }
        if (frame.check == JeolFrame::BadLength) {
            Require(frame.nBytes <= 0 || frame.nBytes > JeolMaxBlockBytes);
            Require(JeolBadControlBlockText(frame.nBytes).startsWith("Bad socket"));
            break;  // the driver empties the buffer and connects again
        }
        Require(frame.nBytes > 0 && frame.length == JeolControlBlockBytes + frame.nBytes);
        Require(frame.length <= rest.size());
        const QByteArray payload = rest.mid(JeolControlBlockBytes, frame.nBytes);
        QString failure;
        const QList<QByteArray> blocks = JeolSplitBlocks(payload, failure);
        qsizetype total = 0;
        for (const QByteArray& bytes : blocks) {
            Require(bytes.size() >= JeolCommandHeaderBytes);
            total += bytes.size();
            JeolCommandBlock block;
            QString procedure, text;
            if (JeolDecodeBlock(bytes, block, procedure, text)) {
                Require(!block.DataValues.isEmpty());
                Require(JeolCommandHeaderBytes + 4 * block.DataValues.size() == bytes.size());
                Require(block.CommandName.size() == 4);
                Require(block.CommandID >= 0 && block.CommandID <= 7);
                Require(block.LogicalDevice >= 0 && block.LogicalDevice <= 31);
                // what decodes encodes to the same bytes
                Require(JeolEncodeCommandBlock(block) == bytes);
                (void)JeolCommandListing(block, true, bytes.size());
                (void)JeolDataListing(block);
            } else {
                Require(!procedure.isEmpty() && !text.isEmpty());
            }
        }
        Require(failure.isEmpty() ? total == payload.size() : total < payload.size());
        rest.remove(0, frame.length);
    }
    return 0;
}
