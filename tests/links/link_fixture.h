#pragma once
// Fresh program state for the link tests, and the byte patterns they send.

#include <gtest/gtest.h>

#include "config/settings.h"
#include "shell/clock.h"
#include "shell/log.h"
#include "test_support.h"

class LinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        Log.PendingLogText.clear();
    }
    void TearDown() override { Clock::useSystem(); }

    int messageCount() const { return Dialogs().shownMessages.size(); }
    const ShownMessage& lastMessage() const { return Dialogs().shownMessages.last(); }
};

// Every byte value 0..255, then a NUL-heavy run: what a binary protocol may send.
inline QByteArray EveryByteValue() {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    bytes += QByteArray("\0\0\xff\x80\0", 5);
    return bytes;
}
