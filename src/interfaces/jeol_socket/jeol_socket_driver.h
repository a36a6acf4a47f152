#pragma once
// The operation table of interface type 2, the JEOL socket host.

#include "realtime/interface_driver.h"

InterfaceDriver JeolSocketInterfaceDriver();
