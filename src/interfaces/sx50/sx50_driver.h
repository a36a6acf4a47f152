#pragma once
#include "realtime/interface_driver.h"

// The operation table of the Cameca SX50/SX51 (interface type 6).
InterfaceDriver SX50InterfaceDriver();
