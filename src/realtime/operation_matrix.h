#pragma once
// Which interface type has a driver call for which operation, as one table:
// the rest of the instrument layer asks here instead of guessing from which
// entries a driver left empty. A type without the call makes none: the
// operation only does its own checks and bookkeeping.
//
// Interface type 8 drives its stage axes through a separate stage controller
// (InterfaceDriver::StageDriver); that controller has a row of its own, and
// the type's row lists what the type reaches through either table.

#include <QString>
#include <QStringList>

#include "realtime/interface_driver.h"

// True when interface type `type` (0..8) has a driver call for `operation`,
// on its own table or on its stage controller's.
bool TypeHasDriverCall(int type, DriverOperation operation);

// True when the type's own table may fill `operation`.
bool OwnTableHasCall(int type, DriverOperation operation);

// True when a separate stage controller may fill `operation`.
bool StageControllerHasCall(DriverOperation operation);

// True when interface type `type` may have a separate stage controller.
bool TypeHasStageController(int type);

// The operation's name as the driver procedures carry it ("MoveMotor").
QString DriverOperationName(DriverOperation operation);

// Whether `driver` fills the entry of `operation`.
bool FillsOperation(const InterfaceDriver& driver, DriverOperation operation);

// Empties the entry of `operation` in `driver`.
void ClearOperation(InterfaceDriver& driver, DriverOperation operation);

// The entries `driver` fills that interface type `type` has no call for
// (names as above); empty when the table fits its type. Includes those of
// its stage controller's table, each named "StageDriver." + operation.
QStringList OperationsTheTypeLacks(int type, const InterfaceDriver& driver);
