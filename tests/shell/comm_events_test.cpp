/*
 * Checks the communication event handlers. CommSerialPortOnComm turns five serial line error codes
 * into an exclamation message titled CommSerialPort, sets ErrorFlag and returns whether it warned.
 * The remote link and mail client handlers only append lines to the pending log text.
 */
#include "shell/comm_events.h"

#include <gtest/gtest.h>

#include "shell/log.h"
#include "test_support.h"

TEST(CommEvents, SerialLineErrorsWarnAndOtherCodesAreIgnored) {
    struct Case {
        int code;
        const char* text;
    };
    // Codes 1005, 2 and 1011 sit between or beside the warned codes and must pass silently, with
    // no flag and no message.
    const Case cases[] = {{1001, "Break signal detected"},
                          {1004, "Framing Error"},
                          {1006, "Port Overrun"},
                          {1009, "Parity Error"},
                          {1010, "Transmit Buffer Full"},
                          {1005, nullptr},
                          {2, nullptr},
                          {1011, nullptr}};
    for (const Case& c : cases) {
        // State is reset for each case, so the flag and messages of one code cannot leak into the
        // next.
        ResetProgramState();
        EXPECT_EQ(CommSerialPortOnComm(c.code), c.text != nullptr) << c.code;
        EXPECT_EQ(Shell.ErrorFlag, c.text != nullptr);
        if (!c.text) {
            EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
            continue;
        }
        ASSERT_EQ(Dialogs().shownMessages.size(), 1);
        EXPECT_EQ(Dialogs().shownMessages[0].text, c.text);
        EXPECT_EQ(Dialogs().shownMessages[0].title, "CommSerialPort");
        EXPECT_EQ(Dialogs().shownMessages[0].buttons, MsgBox::Exclamation);
    }
}

TEST(CommEvents, LinkErrorsAndMailClientStateBecomeLogLines) {
    ResetProgramState();
    Log = LogState{};
    // A positive error number is written with a space where a minus sign would go. That gives two
    // spaces before 10061 but one before -5.
    RemoteCmdJeolError(2, 10061, "Connection refused");
    RemoteCmdJeolError(0, -5, "odd");
    SmtpClientConnected("mail.lab");  // only in debug mode
    Shell.DebugMode = true;
    SmtpClientConnected("mail.lab");
    SmtpClientDisconnected("mail.lab");
    SmtpClientError("timed out");
    EXPECT_EQ(Log.PendingLogText,
              "Jeol Rlogin [2] error  10061: Connection refused\r\n"
              "Jeol Rlogin [0] error -5: odd\r\n"
              "Connected to mail.lab\r\n"
              "Disconnected from mail.lab\r\n"
              "Error in SMTP client: timed out\r\n");
}
