#pragma once
#include "realtime/interface_driver.h"

// The operation table of the simulated instrument.
InterfaceDriver DemoInterfaceDriver();
