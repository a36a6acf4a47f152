#pragma once

#include "realtime/interface_driver.h"

// The driver table of interface type 1, the DCX motion controllers.
InterfaceDriver DcxInterfaceDriver();
