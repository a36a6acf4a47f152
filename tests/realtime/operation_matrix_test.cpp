// Which interface type has a driver call for which operation, the refusal of
// a driver that fills an operation its type lacks, and the dispatcher asking
// the table before it calls.

#include "realtime/operation_matrix.h"

#include <gtest/gtest.h>

#include "instrument_fixture.h"
#include "interfaces/register_drivers.h"
#include "realtime/dispatch.h"

namespace {

using Op = DriverOperation;

// One operation together with the interface types, numbered 0 to 8, that are expected to provide
// it on their own driver table; every type not listed must lack it.
struct Row {
    Op operation;
    QList<int> types;  // the types with a call on their own table
};

// The operations some types lack, with the types that have them.
const Row kRows[] = {
    {Op::MoveStageMotors, {0, 7}},
    {Op::GetStageMotorPositions, {0, 7}},
    {Op::FreeAllMotors, {1, 8}},
    {Op::SetOperatingMode, {0, 1}},
    {Op::GetOperatingMode, {0, 1}},
    {Op::GetVelocity, {0, 1}},
    {Op::StringClear, {3, 4, 6, 7}},
    {Op::MoveRowland, {8}},
    {Op::UpdateConversion, {0, 8}},
    {Op::SetPHAParameters, {1, 2, 3, 4, 5, 6, 7, 8}},
    {Op::SetDetector, {0, 8}},
    {Op::FilamentStandby, {1, 2, 3, 4, 5, 6, 7, 8}},
    {Op::StartCounts, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    {Op::ChangeCrystal, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
};

}  // namespace

// Checks each row against every type from 0 to 8, so the row for MoveRowland, for example, expects
// true for type 8 and false for types 0 through 7. The rows for StartCounts and ChangeCrystal list
// all nine types, so for those operations every type must have the call.
TEST(OperationMatrix, EachTypeHasTheCallsOfItsInstrument) {
    for (const Row& row : kRows) {
        for (int type = 0; type <= 8; ++type) {
            // The 14 rows across 9 types make 126 checks, so the trace names the operation and the
            // type to show which of them failed.
            SCOPED_TRACE(QString("%1 on type %2")
                             .arg(DriverOperationName(row.operation))
                             .arg(type)
                             .toStdString());
            EXPECT_EQ(OwnTableHasCall(type, row.operation), row.types.contains(type));
        }
    }
}

// Type 8 has no stage motor calls on its own table, yet TypeHasDriverCall reports them because its
// stage controller has them. Type 2 has neither, so it stays false.
TEST(OperationMatrix, TheElionixStageAxesAreReachedOnlyThroughItsStageController) {
    for (Op op : {Op::MoveStageMotors, Op::GetStageMotorPositions}) {
        EXPECT_FALSE(OwnTableHasCall(8, op));
        EXPECT_TRUE(StageControllerHasCall(op));
        EXPECT_TRUE(TypeHasDriverCall(8, op));
        EXPECT_FALSE(TypeHasDriverCall(2, op));
    }
    // The stage controller holds only stage calls, so counting and Faraday are absent from it.
    EXPECT_FALSE(StageControllerHasCall(Op::StartCounts));
    EXPECT_FALSE(StageControllerHasCall(Op::Faraday));
    // Types outside 0 to 8 have no call at all, even for InitInterface.
    EXPECT_FALSE(TypeHasDriverCall(9, Op::InitInterface));
    EXPECT_FALSE(TypeHasDriverCall(-1, Op::InitInterface));
}

TEST_F(InstrumentTest, ADriverFillingAnOperationItsTypeLacksIsRefusedWithAMessage) {
    // a working table first, which the refused one must not replace
    ASSERT_TRUE(InstallInterfaceDriver(2, fake->tableFor(2)));
    // Starts from a valid type-2 table so that the two added calls are its only fault. Per kRows,
    // type 2 lacks both MoveStageMotors and StringClear.
    InterfaceDriver wrong = fake->tableFor(2);
    wrong.MoveStageMotors = [](int16_t, float, float, float, float) {};
    wrong.StringClear = [] {};
    EXPECT_FALSE(InstallInterfaceDriver(2, wrong));
    EXPECT_TRUE(Shell.ErrorFlag);
    ASSERT_EQ(messageCount(), 1);
    EXPECT_EQ(lastMessage().title, "InstallInterfaceDriver");
    EXPECT_EQ(lastMessage().buttons, MsgBox::Exclamation);
    EXPECT_TRUE(lastMessage().text.contains("interface type 2 (Jeol 8900 (Socket))"));
    EXPECT_TRUE(lastMessage().text.contains("MoveStageMotors, StringClear"));
    // An empty MoveStageMotors shows that the refused table was not installed over the working
    // one.
    EXPECT_FALSE(InterfaceDriverOf(2).MoveStageMotors);
    EXPECT_TRUE(InterfaceDriverOf(2).MoveMotor) << "the earlier table stays";
}

// A StageDriver is refused on type 2. On type 8, a stage table that also fills StartCounts is
// refused, and the message names the call as StageDriver.StartCounts. A stage table that holds
// only stage calls is accepted.
TEST_F(InstrumentTest, AStageControllerIsRefusedOnATypeWithoutOneAndMustHoldOnlyStageCalls) {
    InterfaceDriver socket = fake->tableFor(2);
    socket.StageDriver = std::make_shared<InterfaceDriver>(fake->stageTable("Edax"));
    EXPECT_FALSE(InstallInterfaceDriver(2, socket));
    EXPECT_TRUE(lastMessage().text.contains("fills StageDriver,"));

    InterfaceDriver elionix = fake->tableFor(8);
    InterfaceDriver stage = fake->stageTable("Edax");
    stage.StartCounts = [](int16_t, float&, int32_t, int16_t, const SampleSetup&) {};
    elionix.StageDriver = std::make_shared<InterfaceDriver>(stage);
    EXPECT_FALSE(InstallInterfaceDriver(8, elionix));
    EXPECT_TRUE(lastMessage().text.contains("StageDriver.StartCounts"));

    elionix.StageDriver = std::make_shared<InterfaceDriver>(fake->stageTable("Edax"));
    // Clears the earlier refusal messages, so a count of zero afterwards belongs to the accepted
    // install alone.
    Dialogs().shownMessages.clear();
    EXPECT_TRUE(InstallInterfaceDriver(8, elionix));
    EXPECT_EQ(messageCount(), 0);
}

TEST_F(InstrumentTest, TheProgramsOwnDriversFitTheirTypes) {
    // The real registration passes through the same checks, so any driver that fills a call its
    // type lacks would show up here as a message.
    RegisterInterfaceDrivers();
    EXPECT_EQ(messageCount(), 0);
    EXPECT_TRUE(InterfaceDriverOf(0).InitInterface);
}

// CallDriver checks the table for the current Settings.InterfaceType before it calls. Type 2 lacks
// StringClear, so the lambda does not run. Type 7 has it, so the lambda runs once.
TEST_F(InstrumentTest, TheDispatcherMakesNoCallATypeLacks) {
    int calls = 0;
    auto clear = [&calls] { ++calls; };
    Settings.InterfaceType = 2;
    realtime::CallDriver(DriverOperation::StringClear, clear);
    EXPECT_EQ(calls, 0);
    Settings.InterfaceType = 7;
    realtime::CallDriver(DriverOperation::StringClear, clear);
    EXPECT_EQ(calls, 1);
    Settings.InterfaceType = 2;
    auto velocity = [] { return 5.0f; };
    // Type 2 lacks GetVelocity, which only types 0 and 1 have, so the dispatcher returns 0.0f
    // instead of the lambda's 5.0f.
    EXPECT_EQ(realtime::CallDriver(DriverOperation::GetVelocity, velocity), 0.0f);
}
