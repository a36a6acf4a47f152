// The doors a driver has to the shared files and tables: the
// current-positions file and a spectrometer's position units.

#include "interfaces/driver_services.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <limits>

#include "config/tables.h"
#include "realtime/current_positions_file.h"
#include "realtime/realtime.h"
#include "shell/clock.h"
#include "shell/shell_state.h"
#include "test_support.h"

namespace {

// Each test starts from reset program state with a simulated instrument opened in its own
// temporary folder. Every motor in use gets limits of 0 to 1000 and a units factor of 1, and the
// shown messages start empty.
class DriverServicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProgramState();
        // ASSERT inside SetUp ends the test at once if the simulated instrument cannot be opened
        // in the folder.
        ASSERT_TRUE(OpenSimulatedInstrument(folder.path(), 1, 2));
        for (int m = 1; m <= MotorsInUse(); ++m) {
            Tables.MotorLowLimits[m] = 0.0f;
            Tables.MotorHighLimits[m] = 1000.0f;
            Tables.MotorUnitFactors[m] = 1.0f;
        }
        // Cleared last, so that any messages shown while opening the instrument are not counted by
        // a test.
        Dialogs().shownMessages.clear();
    }
    // Puts the system clock back in case a test switched to the manual clock, so a manual time
    // cannot carry into the next test.
    void TearDown() override { Clock::useSystem(); }

    QTemporaryDir folder;
};

}  // namespace

TEST_F(DriverServicesTest, ADriverWritesTheCurrentPositionsFileAsAMoveWould) {
    RealTime.MotorPositions[1] = 123.5f;
    RealTime.MotorPositions[2] = 456.25f;
    DriverSaveCurrentPositions();
    ASSERT_FALSE(Shell.ErrorFlag);
    const QByteArray written = ReadFile(CurrentPositionsFilePath());
    // Each position is written with a leading and a trailing space and ends with CR LF. 123.5 and
    // 456.25 are exact in a float, so the text can be compared exactly.
    EXPECT_TRUE(written.startsWith(" 123.5 \r\n 456.25 \r\n")) << written.toStdString();

    // read back, as the next start reads it
    RealTime.MotorPositions[1] = 0.0f;
    // Zeroing motor 1 first means that only the read-back from the file can restore 123.5.
    RecalbGetSetCrystalMotorPositions(1);
    EXPECT_FALSE(Shell.ErrorFlag);
    EXPECT_EQ(RealTime.MotorPositions[1], 123.5f);
}

// SetUp put the high limit at 1000, so 5000 is out of range. The scripted No is the answer to the
// one question that is shown.
TEST_F(DriverServicesTest, APositionBeyondTheLimitsIsAskedAboutFirst) {
    const QByteArray before = ReadFile(CurrentPositionsFilePath());
    RealTime.MotorPositions[1] = 5000.0f;
    Dialogs().messageAnswers.push_back(MsgBox::No);
    DriverSaveCurrentPositions();
    ASSERT_EQ(Dialogs().shownMessages.size(), 1);
    EXPECT_TRUE(Dialogs().shownMessages.last().text.startsWith("Motor  1 position:  5000"));
    // Comparing the whole file with its earlier bytes shows that a No answer writes no position at
    // all.
    EXPECT_EQ(ReadFile(CurrentPositionsFilePath()), before) << "answered No: nothing written";
}

TEST_F(DriverServicesTest, APositionUnitsFactorIsSetOnlyForAMotorAndANumberThatMakeSense) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int16_t motor;
        float factor;
        bool taken;
        const char* message;
    };
    // Zero and NaN are refused but a negative factor is accepted. A motor of 0 or one past
    // MotorsInUse() is refused, and each refusal's message starts with the given prefix.
    const Case cases[] = {
        {1, 0.021855f, true, ""},
        {2, -2.5f, true, ""},
        {0, 1.0f, false, "Invalid motor number,  0"},
        {int16_t(MotorsInUse() + 1), 1.0f, false, "Invalid motor number,  "},
        {1, 0.0f, false, "Invalid position units factor  0 for motor  1"},
        {1, nan, false, "Invalid position units factor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Dialogs().shownMessages.clear();
        // The old factor is read only for an index from 1 to MaxMotors, so motor 0 never indexes
        // the table.
        const float before = c.motor >= 1 && c.motor <= MaxMotors ? Tables.MotorUnitFactors[c.motor] : 0;
        DriverSetMotorUnitFactor("ElionixUpdateConversion", c.motor, c.factor);
        EXPECT_EQ(Shell.ErrorFlag, !c.taken);
        if (c.taken) {
            EXPECT_EQ(Tables.MotorUnitFactors[c.motor], c.factor);
            EXPECT_TRUE(Dialogs().shownMessages.isEmpty());
        } else {
            ASSERT_EQ(Dialogs().shownMessages.size(), 1);
            EXPECT_EQ(Dialogs().shownMessages.last().title, "ElionixUpdateConversion");
            // A prefix match is enough because the message goes on past the prefix, for example
            // with the motor number after the out-of-range case.
            EXPECT_TRUE(Dialogs().shownMessages.last().text.startsWith(c.message))
                << Dialogs().shownMessages.last().text.toStdString();
            if (c.motor >= 1 && c.motor <= MaxMotors) {
                EXPECT_EQ(Tables.MotorUnitFactors[c.motor], before);
            }
        }
    }
}

// A driver's rest delivers the program's events while it lasts and ends at
// Cancel, quietly and with ErrorFlag set.
TEST_F(DriverServicesTest, ARestDeliversEventsAndEndsAtCancel) {
    // on the manual clock time passes only through the event
    Clock::useManual(0.0);
    bool delivered = false;
    QTimer::singleShot(0, [&] {
        delivered = true;
        Clock::advance(1.0);
    });
    EXPECT_TRUE(DriverRest(0.5));
    EXPECT_TRUE(delivered);
    EXPECT_FALSE(Shell.ErrorFlag);

    // The cancel arrives as an event during an hour-long rest. The rest returns false at once and
    // sets ErrorFlag without showing a message.
    QTimer::singleShot(0, [] { Shell.CancelRequested = true; });
    EXPECT_FALSE(DriverRest(3600.0));
    EXPECT_TRUE(Shell.ErrorFlag);
    // Cleared by hand so that the cancel does not carry into later code.
    Shell.CancelRequested = false;
}
