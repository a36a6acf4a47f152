// PROCESS.DAT, shared with the sibling program: made when missing, one flag
// changed at a time with the others kept, replaced whole so that a reader never
// sees half of it, and healed by deletion when it cannot be read.

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>

#include "instrument_fixture.h"
#include "realtime/safe_file.h"
#include "shell/misc_delay.h"
#include "shell/free_format_reader.h"

namespace {

const QByteArray kSiblingFlags = "1\r\n0\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n-11\r\n12\r\n";

}  // namespace

TEST_F(InstrumentTest, AMissingFlagsFileIsMadeWithTwelveZeros) {
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 0));
    EXPECT_FALSE(Shell.ErrorFlag);
    FreeFormatReader reader(ReadFile(processFile()));
    for (int flag = 1; flag <= 12; ++flag) EXPECT_EQ(reader.readInt16(), 0);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(ReadFile(processFile()).count("\r\n"), 1) << "one line";
}

TEST_F(InstrumentTest, SettingAFlagKeepsTheSiblingProgramsFlags) {
    WriteFile(processFile(), kSiblingFlags);
    RealtimeProcessFlagsSet(2, 1);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(
        ReadFile(processFile()),
        " 1 \r\n 1 \r\n 3 \r\n 4 \r\n 5 \r\n 6 \r\n 7 \r\n 8 \r\n 9 \r\n 10 \r\n-11 \r\n 12 \r\n");
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 1));
    EXPECT_FALSE(RealtimeProcessFlagsGet(1, 2));
    EXPECT_TRUE(RealtimeProcessFlagsGet(11, -11));
}

TEST_F(InstrumentTest, FlagsAreReadWhateverSeparatesThem) {
    WriteFile(processFile(), "2,1 0 0\n0,0,0,0\r\n0 0 0 0");
    EXPECT_TRUE(RealtimeProcessFlagsGet(1, 2));
    EXPECT_TRUE(RealtimeProcessFlagsGet(2, 1));
    EXPECT_EQ(messageCount(), 0);
}

TEST_F(InstrumentTest, ADamagedFlagsFileIsReportedOnceDeletedAndMadeAgain) {
    struct Damage {
        const char* name;
        QByteArray bytes;
    };
    const Damage damages[] = {
        {"cut short", " 1 \r\n 0 \r\n 3 \r\n"},
        {"text in a number",
         " 1 \r\n x \r\n 3 \r\n 4 \r\n 5 \r\n 6 \r\n 7 \r\n 8 \r\n 9 \r\n 10 \r\n 11 \r\n 12 \r\n"},
        {"garbage", QByteArray("\x01\xff\"unclosed", 11)},
        {"empty", ""},
        {"a flag beyond 16 bits", "99999 0 0 0 0 0 0 0 0 0 0 0"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        Dialogs().shownMessages.clear();
        WriteFile(processFile(), damage.bytes);
        EXPECT_FALSE(RealtimeProcessFlagsGet(1, 1));
        EXPECT_TRUE(Shell.ErrorFlag);
        ASSERT_EQ(messageCount(), 1);
        EXPECT_EQ(lastMessage().title, "RealtimeProcessFlagsGet");
        EXPECT_EQ(lastMessage().buttons, MsgBox::Critical);
        EXPECT_FALSE(QFile::exists(processFile()));

        EXPECT_TRUE(RealtimeProcessFlagsGet(1, 0));
        EXPECT_FALSE(Shell.ErrorFlag);
        EXPECT_EQ(messageCount(), 1);
    }

    WriteFile(processFile(), "garbage");
    RealtimeProcessFlagsSet(2, 1);
    EXPECT_EQ(lastMessage().title, "RealtimeProcessFlagsSet");
    EXPECT_FALSE(QFile::exists(processFile()));
}

TEST_F(InstrumentTest, AFlagNumberOutsideTheFileIsRefusedWithoutTouchingIt) {
    WriteFile(processFile(), kSiblingFlags);
    EXPECT_FALSE(RealtimeProcessFlagsGet(13, 0));
    EXPECT_TRUE(Shell.ErrorFlag);
    RealtimeProcessFlagsSet(0, 1);
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(ReadFile(processFile()), kSiblingFlags);
}

TEST_F(InstrumentTest, AFailedWriteLeavesTheFlagsFileWhole) {
    WriteFile(processFile(), kSiblingFlags);
    {
        FileSizeLimit limit(8);
        RealtimeProcessFlagsSet(1, 2);
    }
    EXPECT_TRUE(Shell.ErrorFlag);
    EXPECT_EQ(lastMessage().title, "RealtimeProcessFlagsSet");
    EXPECT_EQ(ReadFile(processFile()), kSiblingFlags);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"PROCESS.DAT"})
        << "no half-written file left beside it";
}

TEST_F(InstrumentTest, AReaderNeverSeesHalfAFlagsFile) {
    // the sibling program reads the file while this one keeps rewriting it
    WriteFile(processFile(), kSiblingFlags);
    std::atomic<bool> stop = false;
    std::atomic<int> reads = 0;
    std::atomic<int> damaged = 0;
    // what the file may hold: the sibling's own, or ours with flag 2 at 0 or 1
    const QByteArray rest = " 3 \r\n 4 \r\n 5 \r\n 6 \r\n 7 \r\n 8 \r\n 9 \r\n 10 \r\n-11 \r\n 12 \r\n";
    const QByteArray whole[] = {kSiblingFlags, " 1 \r\n 0 \r\n" + rest, " 1 \r\n 1 \r\n" + rest};
    std::thread sibling([&] {
        while (!stop) {
            QFile file(processFile());
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QByteArray bytes = file.readAll();
            ++reads;
            if (std::find(std::begin(whole), std::end(whole), bytes) == std::end(whole)) ++damaged;
        }
    });
    // rewritten at least 400 times, and until the sibling has read it often
    // meanwhile, however late its thread comes to run (the bound only keeps
    // a reader that never runs from holding the suite)
    int writes = 0;
    while ((writes < 400 || reads < 100) && writes < 20000) {
        RealtimeProcessFlagsSet(2, static_cast<int16_t>(writes % 2));
        ++writes;
    }
    stop = true;
    sibling.join();
    EXPECT_GE(reads, 100);
    EXPECT_EQ(damaged, 0);
    EXPECT_TRUE(RealtimeProcessFlagsGet(12, 12));
}

TEST(SafeFile, ReplacesTheFileWholeOrNotAtAll) {
    QTemporaryDir dir;
    const QString path = dir.filePath("TARNIVEX.COR");
    WriteFileSafely(path, "first\r\n");
    EXPECT_EQ(ReadFile(path), "first\r\n");
    WriteFileSafely(path, "second\r\n");
    EXPECT_EQ(ReadFile(path), "second\r\n");
    {
        FileSizeLimit limit(4);
        EXPECT_THROW(WriteFileSafely(path, "a third text that is too long"), RuntimeFailure);
    }
    EXPECT_EQ(ReadFile(path), "second\r\n");
    EXPECT_THROW(WriteFileSafely(dir.filePath("missing/TARNIVEX.COR"), "x"), RuntimeFailure);
}

// The process timer reads the flags several times a second, also while an
// operation waits (a bias settling, a motor): a file that cannot be read is
// reported once, does not become the waiting operation's failure, and the
// log says when it can be read again.
TEST_F(InstrumentTest, AnUnreadableFlagsFileIsReportedOnceAndNotLeakedIntoAWait) {
    ASSERT_TRUE(QDir().mkpath(processFile()));  // a folder in its place: unreadable, undeletable
    QTimer processTimer;
    int polls = 0;
    QObject::connect(&processTimer, &QTimer::timeout, [&] {
        ++polls;
        RealtimeProcessFlagsPoll(1, 1);
        RealtimeProcessFlagsPoll(2, 0);
    });
    processTimer.start(0);
    MiscDelay(2.0, Clock::now());  // the bias wait of a PHA change
    processTimer.stop();
    EXPECT_FALSE(Shell.ErrorFlag) << "the timer's failure leaked into the wait";
    EXPECT_GT(polls, 2);
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().title, "RealtimeProcessFlagsGet");

    bool ok = true;
    RealtimeProcessFlagsPoll(2, 0, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(messageCount(), 1);

    ASSERT_TRUE(QDir(processFile()).removeRecursively());
    Log.PendingLogText.clear();
    EXPECT_TRUE(RealtimeProcessFlagsPoll(2, 0, &ok));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(Log.PendingLogText.contains("PROCESS.DAT can be read again"))
        << qPrintable(Log.PendingLogText);
    // a later failure is a new one, and is reported again
    ASSERT_TRUE(QFile::remove(processFile()));
    ASSERT_TRUE(QDir().mkpath(processFile()));
    RealtimeProcessFlagsPoll(2, 0);
    EXPECT_EQ(messageCount(), 2);
}
