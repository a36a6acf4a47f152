#pragma once
#include "realtime/interface_driver.h"

// The operation table of the Cameca SX100 (interface type 5).
InterfaceDriver SX100InterfaceDriver();
