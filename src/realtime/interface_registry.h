#pragma once
// The driver table of every interface type. The drivers install their tables
// when the program starts (interfaces/register_drivers.h); a type whose driver
// is not installed has an empty table, and opening it fails with a message.
// Tests install scriptable tables of their own.

#include "realtime/interface_driver.h"

// Replaces the table of `type` (0..8; other numbers are ignored) and returns
// true. A table that fills an operation its type has no driver call for
// (realtime/operation_matrix.h) is refused: a message titled
// "InstallInterfaceDriver" names the operations, ErrorFlag is set, the
// type's table stays as it was and the result is false.
bool InstallInterfaceDriver(int type, InterfaceDriver driver);
// Empties every table.
void ResetInterfaceDrivers();

// The table of `type`; an empty table for a type outside 0..8.
const InterfaceDriver& InterfaceDriverOf(int type);
// The table of the configured InterfaceType.
const InterfaceDriver& ConfiguredDriver();

// The table that serves `motor` on the configured interface: the stage
// controller's for a stage motor of an interface with one (none without the
// stage), otherwise the interface's own.
const InterfaceDriver* DriverForMotor(int16_t motor);
// The table that serves the combined stage operations.
const InterfaceDriver* DriverForStage();
// The stage controller's table when the configured interface has a separate
// stage controller and it is fitted; null otherwise.
const InterfaceDriver* SeparateStageDriver();
// True when the configured interface counts on a simulated counter of its
// own (the motion controller without a counter board): its driver then puts
// a SimulatedCounter (interfaces/demo/simulated_counter.h) behind its
// counting operations, and has no counters of its own to stop.
bool CountsOnSimulatedCounter();
