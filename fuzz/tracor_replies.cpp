// What the TRACOR controller sends: a stream of framed messages read as the
// driver reads them (start byte and count first, then the payload and the
// byte-count rule against the subcodes last sent), and each sound reply
// taken apart as its operation does (the status byte, the real after it, the
// crystal code). The first byte chooses the subcodes last sent on the axis
// commands; the rest is what came over the line. Each step checks what it
// promises, so a broken promise stops the run.

#include <cstdlib>

#include "fuzz_support.h"
#include "interfaces/tracor/tracor_protocol.h"

using namespace tracor;

namespace {

// A sound reply as the operations read it.
void TakeApart(const QByteArray& payload) {
    const int command = static_cast<uint8_t>(payload.at(0));
    Require(command >= kFirstCommand && command <= kLastCommand);
    const QByteArray reply = payload.size() > 1 ? payload.mid(1) : QByteArray(1, '\x01');
    const int status = static_cast<uint8_t>(reply.at(0));
    Require(StatusText(status).startsWith(" ("));
    const std::optional<float> value = DecodeReal(reply.mid(1));
    Require(value.has_value() == (reply.size() == 5));
    // the encoding gives the bytes back, except for an upper half of 256,
    // which decodes to an upper half of zero and is then sent unraised
    const bool ambiguous = reply.size() == 5 && reply.at(3) == 0 && reply.at(4) == 1;
    if (value && !ambiguous) Require(EncodeReal(*value) == reply.mid(1));
    const QString crystal = CrystalOfCode(status);
    Require(crystal.isEmpty() == (status < 1 || status > kCrystalCodes));
    if (!crystal.isEmpty()) Require(CodeOfCrystal(crystal) == status);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFreshProgram();
    const FuzzChoice input = FuzzSplitChoice(data, size);
    Subcodes subcodes{};
    for (int command = 16; command <= 31; ++command)
        subcodes[command] = (input.choice >> (command % 8)) & 1 ? 1 : 7;
    QByteArray stream = input.rest;
    while (stream.size() >= 2) {
        const auto first = static_cast<uint8_t>(stream.at(0));
        const auto count = static_cast<uint8_t>(stream.at(1));
        if (const std::optional<QString> failure = CheckReceivedHeader(first, count)) {
            Require(first != kStartByte || count < 1 || count > kMaxReceivedCount);
            Require(failure->contains("TRACOR Input String: 1st byte = "));
            // the driver clears the link here; reading on finds the next start
            stream.remove(0, 1);
            continue;
        }
        if (stream.size() < 2 + count) break;  // the rest has not come yet
        const QByteArray message = stream.left(2 + count);
        stream.remove(0, 2 + count);
        Require(PrintableBytes(message).size() == 4 * message.size());
        const std::optional<QString> failure = CheckMessage(Direction::Received, message, subcodes);
        if (failure) {
            Require(failure->endsWith(PrintableBytes(message)));
            continue;
        }
        const int command = static_cast<uint8_t>(message.at(2));
        const std::optional<int> rule = ExpectedByteCount(Direction::Received, command,
                                                          command >= 16 && command <= 31
                                                              ? subcodes[command]
                                                              : 0);
        Require(!rule || *rule == count);
        TakeApart(message.mid(2));
    }
    return 0;
}
