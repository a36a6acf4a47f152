/*
 * Decides which driver entries each interface type may fill and checks a driver table against
 * that. kOwn, built once by MakeOwnMatrix, holds for every operation the types whose own table may
 * carry it. Type 8 alone also has a stage controller, whose table may carry only the operations in
 * kStageControllerOperations. FillsOperation and ClearOperation map an operation to its
 * InterfaceDriver entry, and OperationsTheTypeLacks combines them with the matrix into the names
 * InstallInterfaceDriver refuses. A new operation needs a case in both switches, a name in kNames
 * and a set() in MakeOwnMatrix.
 */
#include "realtime/operation_matrix.h"

#include <array>
#include <initializer_list>

#include "realtime/interface_types.h"

namespace {

using Op = DriverOperation;
constexpr int kOperations = static_cast<int>(Op::Count);
using Row = std::array<bool, NumberOfInterfaceTypes>;
using Matrix = std::array<Row, kOperations>;

// Turns a list of type numbers into a row with just those types set; the numbers index the row, so
// they must be 0..8.
constexpr Row Types(std::initializer_list<int> types) {
    Row row{};
    for (int type : types) row[type] = true;
    return row;
}

// Every type.
constexpr Row kAll = Types({0, 1, 2, 3, 4, 5, 6, 7, 8});

// What each type's own table may fill. Type 8's stage axes are not in its
// own row: they belong to the stage controller (kStageController).
constexpr Matrix MakeOwnMatrix() {
    // Rows start all false, so an operation with no set() here may be filled by no type's own
    // table.
    Matrix m{};
    // Each set() replaces a whole row, so a later set() of the same operation would win.
    auto set = [&m](Op op, Row row) { m[static_cast<int>(op)] = row; };
    set(Op::InitInterface, kAll);
    set(Op::CloseInterface, kAll);
    set(Op::Readiness, kAll);
    set(Op::StartCounts, kAll);
    set(Op::GetCounts, kAll);
    // type 1 stops its own counters only with a counter board of its own;
    // the dispatcher decides that from CounterTimerType
    set(Op::StopAllCounters, kAll);
    set(Op::MoveMotor, kAll);
    set(Op::MoveStageMotors, Types({0, 7}));
    set(Op::GetMotorStatus, kAll);
    set(Op::GetMotorPosition, kAll);
    set(Op::GetStageMotorPositions, Types({0, 7}));
    set(Op::StopAllMotors, kAll);
    set(Op::FreeAllMotors, Types({1, 8}));
    set(Op::SetOperatingMode, Types({0, 1}));
    set(Op::GetOperatingMode, Types({0, 1}));
    set(Op::GetVelocity, Types({0, 1}));
    set(Op::ChangeCrystal, kAll);
    set(Op::GetCrystalStatus, kAll);
    set(Op::GetCrystalPosition, kAll);
    set(Op::StringClear, Types({3, 4, 6, 7}));
    set(Op::Faraday, kAll);
    set(Op::MoveRowland, Types({8}));
    set(Op::UpdateConversion, Types({0, 8}));
    set(Op::SetPHAParameters, Types({1, 2, 3, 4, 5, 6, 7, 8}));
    set(Op::SetDetector, Types({0, 8}));
    set(Op::FilamentStandby, Types({1, 2, 3, 4, 5, 6, 7, 8}));
    // the SX50 controller is brought round by commands when a position read
    // keeps answering beyond the travel
    set(Op::RecoverPositionRead, Types({6}));
    // the simulated counter: the simulated instrument's, and the one the
    // motion controller owns when it has no counter board
    set(Op::SetSimulatedRates, Types({0, 1}));
    return m;
}

constexpr Matrix kOwn = MakeOwnMatrix();

// The stage controller's table is checked against this list alone, not against kOwn; FreeAllMotors
// is allowed both here and in type 8's own row.
constexpr std::array<Op, 9> kStageControllerOperations = {
    Op::InitInterface,   Op::CloseInterface,         Op::MoveMotor,
    Op::MoveStageMotors, Op::GetMotorStatus,         Op::GetMotorPosition,
    Op::StopAllMotors,   Op::GetStageMotorPositions, Op::FreeAllMotors};

// The only type whose table may carry a StageDriver.
constexpr int kTypeWithStageController = 8;

// Names in DriverOperation order, as they appear in refusal messages; the static_assert below
// checks only their count, so the order is kept by hand.
const char* const kNames[kOperations] = {"InitInterface",    "CloseInterface",
                                         "StartCounts",      "GetCounts",
                                         "StopAllCounters",  "MoveMotor",
                                         "MoveStageMotors",  "GetMotorStatus",
                                         "GetMotorPosition", "GetStageMotorPositions",
                                         "StopAllMotors",    "FreeAllMotors",
                                         "SetOperatingMode", "GetOperatingMode",
                                         "GetVelocity",      "ChangeCrystal",
                                         "GetCrystalStatus", "GetCrystalPosition",
                                         "StringClear",      "Faraday",
                                         "MoveRowland",      "UpdateConversion",
                                         "SetPHAParameters", "SetDetector",
                                         "FilamentStandby",  "RecoverPositionRead",
                                         "Readiness",        "SetSimulatedRates"};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == kOperations);

bool ValidType(int type) { return type >= 0 && type < NumberOfInterfaceTypes; }
// Rejects Count itself and any value cast from outside the enumeration.
bool ValidOperation(Op op) {
    return static_cast<int>(op) >= 0 && static_cast<int>(op) < kOperations;
}

}  // namespace

// False for an invalid type or operation, so such input reads as a call the type lacks.
bool OwnTableHasCall(int type, DriverOperation operation) {
    return ValidType(type) && ValidOperation(operation) && kOwn[static_cast<int>(operation)][type];
}

bool StageControllerHasCall(DriverOperation operation) {
    // Does not look at the type; callers pair it with TypeHasStageController.
    for (Op op : kStageControllerOperations)
        if (op == operation) return true;
    return false;
}

bool TypeHasStageController(int type) { return type == kTypeWithStageController; }

// Either table is enough. For type 8, MoveStageMotors is missing from its own row but is in the
// stage list, so the answer is true; for type 2 neither holds, so it is false.
bool TypeHasDriverCall(int type, DriverOperation operation) {
    if (OwnTableHasCall(type, operation)) return true;
    return TypeHasStageController(type) && StageControllerHasCall(operation);
}

QString DriverOperationName(DriverOperation operation) {
    // An out-of-range operation is named "?" instead of indexing past kNames.
    if (!ValidOperation(operation)) return QStringLiteral("?");
    return QString::fromLatin1(kNames[static_cast<int>(operation)]);
}

bool FillsOperation(const InterfaceDriver& d, DriverOperation operation) {
    // An entry counts as filled when its std::function is non-empty; Count and out-of-range values
    // fall through to false.
    switch (operation) {
        case Op::InitInterface:
            return bool(d.InitInterface);
        case Op::CloseInterface:
            return bool(d.CloseInterface);
        case Op::StartCounts:
            return bool(d.StartCounts);
        case Op::GetCounts:
            return bool(d.GetCounts);
        case Op::StopAllCounters:
            return bool(d.StopAllCounters);
        case Op::MoveMotor:
            return bool(d.MoveMotor);
        case Op::MoveStageMotors:
            return bool(d.MoveStageMotors);
        case Op::GetMotorStatus:
            return bool(d.GetMotorStatus);
        case Op::GetMotorPosition:
            return bool(d.GetMotorPosition);
        case Op::GetStageMotorPositions:
            return bool(d.GetStageMotorPositions);
        case Op::StopAllMotors:
            return bool(d.StopAllMotors);
        case Op::FreeAllMotors:
            return bool(d.FreeAllMotors);
        case Op::SetOperatingMode:
            return bool(d.SetOperatingMode);
        case Op::GetOperatingMode:
            return bool(d.GetOperatingMode);
        case Op::GetVelocity:
            return bool(d.GetVelocity);
        case Op::ChangeCrystal:
            return bool(d.ChangeCrystal);
        case Op::GetCrystalStatus:
            return bool(d.GetCrystalStatus);
        case Op::GetCrystalPosition:
            return bool(d.GetCrystalPosition);
        case Op::StringClear:
            return bool(d.StringClear);
        case Op::Faraday:
            return bool(d.Faraday);
        case Op::MoveRowland:
            return bool(d.MoveRowland);
        case Op::UpdateConversion:
            return bool(d.UpdateConversion);
        case Op::SetPHAParameters:
            return bool(d.SetPHAParameters);
        case Op::SetDetector:
            return bool(d.SetDetector);
        case Op::FilamentStandby:
            return bool(d.FilamentStandby);
        case Op::RecoverPositionRead:
            return bool(d.RecoverPositionRead);
        case Op::Readiness:
            return bool(d.Readiness);
        case Op::SetSimulatedRates:
            return bool(d.SetSimulatedRates);
        case Op::Count:
            break;
    }
    return false;
}

void ClearOperation(InterfaceDriver& d, DriverOperation operation) {
    // Empties the one entry of `operation`; Count and out-of-range values leave the table as it
    // was.
    switch (operation) {
        case Op::InitInterface:
            d.InitInterface = nullptr;
            break;
        case Op::CloseInterface:
            d.CloseInterface = nullptr;
            break;
        case Op::StartCounts:
            d.StartCounts = nullptr;
            break;
        case Op::GetCounts:
            d.GetCounts = nullptr;
            break;
        case Op::StopAllCounters:
            d.StopAllCounters = nullptr;
            break;
        case Op::MoveMotor:
            d.MoveMotor = nullptr;
            break;
        case Op::MoveStageMotors:
            d.MoveStageMotors = nullptr;
            break;
        case Op::GetMotorStatus:
            d.GetMotorStatus = nullptr;
            break;
        case Op::GetMotorPosition:
            d.GetMotorPosition = nullptr;
            break;
        case Op::GetStageMotorPositions:
            d.GetStageMotorPositions = nullptr;
            break;
        case Op::StopAllMotors:
            d.StopAllMotors = nullptr;
            break;
        case Op::FreeAllMotors:
            d.FreeAllMotors = nullptr;
            break;
        case Op::SetOperatingMode:
            d.SetOperatingMode = nullptr;
            break;
        case Op::GetOperatingMode:
            d.GetOperatingMode = nullptr;
            break;
        case Op::GetVelocity:
            d.GetVelocity = nullptr;
            break;
        case Op::ChangeCrystal:
            d.ChangeCrystal = nullptr;
            break;
        case Op::GetCrystalStatus:
            d.GetCrystalStatus = nullptr;
            break;
        case Op::GetCrystalPosition:
            d.GetCrystalPosition = nullptr;
            break;
        case Op::StringClear:
            d.StringClear = nullptr;
            break;
        case Op::Faraday:
            d.Faraday = nullptr;
            break;
        case Op::MoveRowland:
            d.MoveRowland = nullptr;
            break;
        case Op::UpdateConversion:
            d.UpdateConversion = nullptr;
            break;
        case Op::SetPHAParameters:
            d.SetPHAParameters = nullptr;
            break;
        case Op::SetDetector:
            d.SetDetector = nullptr;
            break;
        case Op::FilamentStandby:
            d.FilamentStandby = nullptr;
            break;
        case Op::RecoverPositionRead:
            d.RecoverPositionRead = nullptr;
            break;
        case Op::Readiness:
            d.Readiness = nullptr;
            break;
        case Op::SetSimulatedRates:
            d.SetSimulatedRates = nullptr;
            break;
        case Op::Count:
            break;
    }
}

QStringList OperationsTheTypeLacks(int type, const InterfaceDriver& driver) {
    QStringList lacking;
    // First come the entries of the type's own table that its own row does not allow: a type 2
    // table that fills MoveRowland gives "MoveRowland". For type 8, stage axes filled in its own
    // table are listed too, since they belong in StageDriver.
    for (int i = 0; i < kOperations; ++i) {
        const Op op = static_cast<Op>(i);
        if (FillsOperation(driver, op) && !OwnTableHasCall(type, op))
            lacking << DriverOperationName(op);
    }
    if (driver.StageDriver) {
        // A StageDriver on any type but 8 is named once as a whole, and its entries are not
        // examined.
        if (!TypeHasStageController(type)) {
            lacking << QStringLiteral("StageDriver");
        } else {
            // For type 8, each stage-table entry outside kStageControllerOperations is listed with
            // a "StageDriver." prefix, as in "StageDriver.StartCounts".
            for (int i = 0; i < kOperations; ++i) {
                const Op op = static_cast<Op>(i);
                if (FillsOperation(*driver.StageDriver, op) && !StageControllerHasCall(op))
                    lacking << "StageDriver." + DriverOperationName(op);
            }
        }
    }
    // An empty list means the table may be installed.
    return lacking;
}
