#pragma once
#include "realtime/interface_driver.h"

// The table of interface type 8: the Elionix spectrometer, and the EDAX
// stage as its stage controller while EdaxStagePresent is set.
InterfaceDriver ElionixInterfaceDriver();
