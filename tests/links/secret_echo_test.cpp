// The echo of a password kept out of the traces of received bytes: whole or
// in pieces, and only the echo, never every run of a short password's
// characters.

#include <gtest/gtest.h>

#include <QList>

#include "interfaces/links/secret_echo.h"

namespace {

struct Case {
    const char* name;
    QByteArray secret;
    QList<QByteArray> pieces;  // as they arrive
    QByteArray traced;         // everything traced, the held tail flushed at the end
};

QByteArray Traced(const Case& c) {
    SecretEchoMask mask;
    mask.watch(c.secret);
    QByteArray traced;
    for (const QByteArray& piece : c.pieces) traced += mask.pass(piece);
    return traced + mask.flush();
}

}  // namespace

TEST(SecretEchoMask, PutsAsterisksWhereTheEchoStandsAndNowhereElse) {
    const Case cases[] = {
        {"whole", "s3cret-Pw9", {"s3cret-Pw9\r\nHOST]%> "}, "********\r\nHOST]%> "},
        {"split in two", "s3cret-Pw9", {"s3cr", "et-Pw9\r\nHOST]%> "}, "********\r\nHOST]%> "},
        {"a byte at a time",
         "pw12",
         {"p", "w", "1", "2", "\r", "\n", "H"},
         "********\r\nH"},
        {"line end in the next piece", "pw12", {"pw12", "\r\n"}, "********\r\n"},
        {"after the prompt's colon", "pw12", {"Password:pw12\r\n"}, "Password:********\r\n"},
        {"a short password inside words", "a", {"banana\r\nabc a1\r\n"}, "banana\r\nabc a1\r\n"},
        {"a short password echoed", "a", {"a\r\n", "a\r\n"}, "********\r\na\r\n"},
        {"a near miss", "pw12", {"pw1", "3\r\n"}, "pw13\r\n"},
        {"longer than the password", "pw12", {"pw123\r\n"}, "pw123\r\n"},
        {"never echoed", "pw12", {"Last login\r\n", "HOST]%> "}, "Last login\r\nHOST]%> "},
        {"a held start at the end", "pw12", {"pw"}, "pw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Traced(c), c.traced);
    }
}

TEST(SecretEchoMask, TheWatchEndsAfterEnoughTextWithoutAnEcho) {
    SecretEchoMask mask;
    mask.watch("pw12");
    QByteArray filler(SecretEchoMask::WatchBytes + 1, 'x');
    filler += "\r\n";
    EXPECT_EQ(mask.pass(filler), filler);
    EXPECT_FALSE(mask.watching());
    EXPECT_EQ(mask.pass("pw12\r\n"), QByteArray("pw12\r\n"));
}

TEST(SecretEchoMask, WithoutASecretEverythingPasses) {
    SecretEchoMask mask;
    EXPECT_EQ(mask.pass("anything\r\n"), QByteArray("anything\r\n"));
}
