// --move LIST: the text read into items, the items resolved against the demo
// configuration with every refusal, and moves carried out by the engine.

#include "motion/move_command.h"

#include <QPlainTextEdit>

#include "motion/form_move.h"
#include "motion/form_stagemap.h"
#include "motion/move_list.h"
#include "move_fixture.h"
#include "positions/form_position.h"

TEST(MoveList, ReadsMotorsAndTargets) {
    const MoveList list = ParseMoveList(" 2=Fe:Ka:LIF, x = 25.5 ,W=3,1=134.625, 3=Si:ka ,4=-1e1");
    ASSERT_EQ(list.error, "");
    ASSERT_EQ(list.items.size(), 6u);
    const MoveListItem& fe = list.items[0];
    EXPECT_EQ(fe.motor, 2);
    EXPECT_FALSE(fe.isPosition);
    EXPECT_EQ(fe.element, "Fe");
    EXPECT_EQ(fe.line, "Ka");
    EXPECT_EQ(fe.crystal, "LIF");
    EXPECT_EQ(list.items[1].axis, QChar('X'));
    EXPECT_EQ(list.items[1].motor, 0);
    EXPECT_TRUE(list.items[1].isPosition);
    EXPECT_DOUBLE_EQ(list.items[1].position, 25.5);
    EXPECT_EQ(list.items[2].axis, QChar('W'));
    EXPECT_DOUBLE_EQ(list.items[3].position, 134.625);
    EXPECT_EQ(list.items[4].crystal, "");
    EXPECT_EQ(list.items[4].line, "ka");
    EXPECT_DOUBLE_EQ(list.items[5].position, -10.0);
}

TEST(MoveList, RefusesWhatIsNotAList) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "the list of moves is empty"},
        {"  ", "the list of moves is empty"},
        {"2=100,", "an item of the list is empty"},
        {"2=100,,3=4", "an item of the list is empty"},
        {"2:100", "\"2:100\": MOTOR=TARGET expected"},
        {"V=3", "\"V=3\": the motor is a number or one of X, Y, Z, W"},
        {"XY=3", "\"XY=3\": the motor is a number or one of X, Y, Z, W"},
        {"-1=3", "\"-1=3\": the motor is a number or one of X, Y, Z, W"},
        {"0=3", "\"0=3\": motor numbers start at 1"},
        {"2=", "\"2=\": the target is a position or Element:Line[:Crystal]"},
        {"2=12abc", "\"2=12abc\": the target is a position or Element:Line[:Crystal]"},
        {"2=Fe", "\"2=Fe\": the target is a position or Element:Line[:Crystal]"},
        {"2=Fe::LIF", "\"2=Fe::LIF\": the target is a position or Element:Line[:Crystal]"},
        {"2=Fe:ka:LIF:x", "\"2=Fe:ka:LIF:x\": the target is a position or Element:Line[:Crystal]"},
        {"2=1,2=3", "\"2=3\": the motor is named twice"},
        {"x=1,X=3", "\"X=3\": the motor is named twice"},
    };
    for (const auto& c : cases) {
        const MoveList list = ParseMoveList(c.text);
        EXPECT_EQ(list.error, c.error) << c.text;
    }
}

namespace {

class MoveCommandTest : public MoveTest {
  protected:
    // The message of a refused list, or "" when it was accepted.
    QString Refusal(const QString& text) {
        Dialogs().shownMessages.clear();
        std::vector<MoveCommandTarget> targets;
        const bool accepted = ResolveMoveList(ParseMoveList(text), targets);
        if (accepted) return {};
        EXPECT_EQ(Dialogs().shownMessages.size(), 1) << qPrintable(text);
        return Dialogs().shownMessages.isEmpty() ? QString("(no message)")
                                                 : Dialogs().shownMessages.last().title + ": " +
                                                       Dialogs().shownMessages.last().text;
    }
};

}  // namespace

TEST_F(MoveCommandTest, EachRefusalHasItsMessageAndNoMotorMoves) {
    const float before[] = {RealTime.MotorPositions[1], RealTime.MotorPositions[2],
                            RealTime.MotorPositions[kX]};
    const struct {
        const char* text;
        const char* refusal;
    } cases[] = {
        {"1=300",
         "MoveCommandLine: \"1=300\": position 300 of motor 1 (WDS 1) is beyond its travel "
         "(60 to 260)"},
        {"X=-0.5",
         "MoveCommandLine: \"X=-0.5\": position -0.5 of motor 6 (X) is beyond its travel "
         "(0 to 100)"},
        // held against the travel as written, whatever the float makes of it
        {"X=100.00001",
         "MoveCommandLine: \"X=100.00001\": position 100.00001 of motor 6 (X) is beyond its "
         "travel (0 to 100)"},
        {"2=260.00001",
         "MoveCommandLine: \"2=260.00001\": position 260.00001 of motor 2 (WDS 2) is beyond its "
         "travel (60 to 260)"},
        {"1=59.99999",
         "MoveCommandLine: \"1=59.99999\": position 59.99999 of motor 1 (WDS 1) is beyond its "
         "travel (60 to 260)"},
        {"10=5", "MoveCommandLine: \"10=5\": there is no motor 10 (motors 1 to 9)"},
        // the limit is the instrument's motor count, however many digits
        {"1000=100", "MoveCommandLine: \"1000=100\": there is no motor 1000 (motors 1 to 9)"},
        {"65537=100", "MoveCommandLine: \"65537=100\": there is no motor 65537 (motors 1 to 9)"},
        {"99999999999=1",
         "MoveCommandLine: \"99999999999=1\": there is no motor 99999999999 (motors 1 to 9)"},
        // a position beyond a float's range is said as written, not as "inf"
        {"2=1e39", "MoveCommandLine: \"2=1e39\": position 1e39 of motor 2 (WDS 2) is beyond its "
                   "travel (60 to 260)"},
        {"X=-1e300", "MoveCommandLine: \"X=-1e300\": position -1e300 of motor 6 (X) is beyond "
                     "its travel (0 to 100)"},
        {"2=Xx:ka", "MoveCommandLine: \"2=Xx:ka\": unknown element Xx"},
        {"2=Fe:kz", "MoveCommandLine: \"2=Fe:kz\": unknown x-ray line kz (ka, la or ma)"},
        {"2=Fe:ka:TAP",
         "MoveCommandLine: \"2=Fe:ka:TAP\": crystal TAP is not a crystal of spectrometer 2"},
        // Mo Kα on LiF stands at about 49 mm, below the travel
        {"2=Mo:ka:LIF", "MoveCommandLine: \"2=Mo:ka:LIF\": position 49.3"},
        {"X=Fe:ka",
         "MoveCommandLine: \"X=Fe:ka\": an element line is a target for a "
         "spectrometer, not for motor 6 (X)"},
        {"6=10,X=20", "MoveCommandLine: \"X=20\": motor 6 (X) is named twice"},
        // a line the element lacks is the command line's refusal, naming the item
        {"1=100,2=Fe:ka,3=O:la", "MoveCommandLine: \"3=O:la\": O has no la line in /"},
        {"1=H:Ka", "MoveCommandLine: \"1=H:Ka\": H has no ka line in /"},
        {"2=",
         "MoveCommandLine: --move \"2=\": the target is a position or Element:Line[:Crystal]"},
    };
    for (const auto& c : cases) {
        const QString refusal = Refusal(c.text);
        EXPECT_TRUE(refusal.startsWith(c.refusal)) << c.text << " gave: " << qPrintable(refusal);
    }
    // the limits themselves, and a number that is the limit once a float holds it
    for (const char* text : {"X=100", "2=260", "1=60", "X=0", "X=99.999999999", "W=4.4"})
        EXPECT_EQ(Refusal(text), "") << text;
    Settings.NumberOfStageMotors = 2;
    EXPECT_EQ(Refusal("Z=1"), "MoveCommandLine: \"Z=1\": the stage has no Z motor");
    Settings.NumberOfStageMotors = 4;

    EXPECT_FALSE(MoveCommandStart("1=100,2=Fe:ka:TAP"));
    EXPECT_FALSE(Shell.MoveInProgress);
    EXPECT_FLOAT_EQ(RealTime.MotorPositions[1], before[0]);
    EXPECT_FLOAT_EQ(RealTime.MotorPositions[2], before[1]);
    EXPECT_FLOAT_EQ(RealTime.MotorPositions[kX], before[2]);
    EXPECT_FLOAT_EQ(Demo.DemoTargets[1], before[0]);
}

TEST_F(MoveCommandTest, APositionAStageAxisAndAnElementLineWithACrystalChange) {
    ASSERT_EQ(RealTime.CurrentCrystals[3], "PET");
    ASSERT_TRUE(MoveCommandStart("1=100.5, Y=30, w=3.5, 3=Fe:Ka:LIF"))
        << qPrintable(messagesText());
    EXPECT_TRUE(Shell.MoveInProgress);
    EXPECT_FALSE(Shell.BeamOnSample);  // stage motors move: the cup goes in first
    EXPECT_EQ(Move.MoveTargetCrystals[3], "LIF");
    EXPECT_FLOAT_EQ(Move.MoveTargetPositions[kW], 4.0f);
    RunMoveToEnd();
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());
    EXPECT_NEAR(RealTime.MotorPositions[1], 100.5f, 1e-3f);
    EXPECT_NEAR(RealTime.MotorPositions[kY], 30.0f, 1e-3f);
    EXPECT_FLOAT_EQ(RealTime.MotorPositions[kW], 4.0f);
    EXPECT_EQ(RealTime.CurrentCrystals[3], "LIF");
    // Fe Kα on LiF on the demo's 140 mm Rowland circle
    EXPECT_NEAR(RealTime.MotorPositions[3], 134.6f, 0.1f);
    // untouched motors stayed
    EXPECT_FLOAT_EQ(RealTime.MotorPositions[2], 160.0f);
    EXPECT_FLOAT_EQ(RealTime.MotorPositions[kX], 50.0f);
    // the position files were written at the end
    const QStringList cor = QString::fromLatin1(ReadFile(CurrentPositionsFilePath())).split("\r\n");
    ASSERT_GT(cor.size(), 20);
    EXPECT_EQ(cor[0], " 100.5 ");
    EXPECT_EQ(cor[18 + 2], "\"LIF\"");
}

// An element line beyond the travel on the crystal assumed says which crystal
// that was and which of the spectrometer's crystals reach the line.
TEST_F(MoveCommandTest, ALineBeyondTheTravelNamesTheCrystalAssumedAndTheCrystalsThatReachIt) {
    ASSERT_EQ(RealTime.CurrentCrystals[2], "LIF");
    const struct {
        const char* text;
        const char* refusal;
    } cases[] = {
        {"2=Si:ka",
         "MoveCommandLine: \"2=Si:ka\": position 495.5112 of motor 2 (WDS 2) on LIF (the crystal "
         "in place) is beyond its travel (60 to 260); Si:ka is reached with PET (2=Si:ka:PET)"},
        {"2=Si:ka:LIF",
         "MoveCommandLine: \"2=Si:ka:LIF\": position 495.5112 of motor 2 (WDS 2) on LIF is beyond "
         "its travel (60 to 260); Si:ka is reached with PET (2=Si:ka:PET)"},
        {"1=Fe:ka",
         "MoveCommandLine: \"1=Fe:ka\": position 21.08699 of motor 1 (WDS 1) on TAP (the crystal "
         "in place) is beyond its travel (60 to 260); no crystal of spectrometer 1 reaches Fe:ka"},
    };
    for (const auto& c : cases) EXPECT_EQ(Refusal(c.text), c.refusal);
}

// A crystal change on a spectrometer without a crystal flipper is refused
// before any motor of the list moves.
TEST_F(MoveCommandTest, ACrystalChangeWithoutAFlipperIsRefusedBeforeAnyMotorMoves) {
    Tables.CrystalFlipFlags[Settings.NumberOfFixedSpecs + 3] = 0;
    const float before = RealTime.MotorPositions[1];
    EXPECT_FALSE(MoveCommandStart("1=100,X=20,3=Fe:ka:LIF"));
    EXPECT_FALSE(Shell.MoveInProgress);
    ASSERT_EQ(Dialogs().shownMessages.size(), 1) << qPrintable(messagesText());
    EXPECT_EQ(Dialogs().shownMessages[0].text,
              "Crystal flipping is not available on spectrometer  3. Please flip the crystal "
              "manually, update the current crystal positions and try again.");
    EXPECT_FLOAT_EQ(Demo.DemoTargets[1], before);
    EXPECT_FLOAT_EQ(Demo.DemoTargets[kX], 50.0f);
    EXPECT_EQ(RealTime.CurrentCrystals[3], "PET");
}

// A command-line move runs with no window at all, none is made for it, and a
// move window that came and went hears nothing of it. With the whole stage
// moved by one command, Y alone takes X in, and X stays where it is.
TEST_F(MoveCommandTest, ACommandLineMoveNeedsNoWindowAndMovesTheStageWithOneCommand) {
    delete &MoveWindow();
    Settings.MoveAllStageMotorsHardwarePresent = true;
    Shell.DebugMode = true;
    QPlainTextEdit log;
    AttachLogWindow(&log);
    ASSERT_TRUE(MoveCommandStart("Y=30")) << qPrintable(messagesText());
    EXPECT_TRUE(Move.MoveMotorFlags[kX]);
    EXPECT_FALSE(Move.MoveMotorFlags[kZ]);
    RunMoveToEnd();
    IODumpLog();
    AttachLogWindow(nullptr);
    const QString text = log.toPlainText();
    EXPECT_EQ(text.count("Moving stage motors from"), 1) << qPrintable(text);
    EXPECT_EQ(text.count("Moving motor "), 0) << qPrintable(text);
    EXPECT_NEAR(RealTime.MotorPositions[kY], 30.0f, 1e-3f);
    EXPECT_NEAR(RealTime.MotorPositions[kX], 50.0f, 1e-3f);
    EXPECT_TRUE(QFile::exists(CurrentPositionsFilePath()));
    EXPECT_EQ(MoveWindowIfCreated(), nullptr);
    EXPECT_EQ(StageMapWindowIfCreated(), nullptr);
    EXPECT_EQ(PositionWindowIfCreated(), nullptr);
    EXPECT_TRUE(Dialogs().shownMessages.isEmpty()) << qPrintable(messagesText());
}
