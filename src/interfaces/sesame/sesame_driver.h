#pragma once
// The driver table of interface type 3, the SESAME automation on the serial line.

#include "realtime/interface_driver.h"

InterfaceDriver SESAMEInterfaceDriver();
