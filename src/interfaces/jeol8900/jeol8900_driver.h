#pragma once
// The driver table of interface type 7, the JEOL 8900 host over rlogin.

#include "realtime/interface_driver.h"

InterfaceDriver Jeol8900InterfaceDriver();
