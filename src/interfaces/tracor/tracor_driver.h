#pragma once
#include "realtime/interface_driver.h"

// The operation table of the TRACOR TN-5600 controller (interface type 4).
InterfaceDriver TracorInterfaceDriver();
