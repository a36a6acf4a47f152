#pragma once
// The simulated SX50 as the program puts it in place for "simulated" in
// [Libraries]: its spectrometers and stage axes start where the current
// positions file says they stand, with the crystals it names.

#include <memory>

#include "interfaces/libraries/time_model.h"
#include "interfaces/sx50/simulated_sx50.h"

std::unique_ptr<SimulatedSX50> MakeSimulatedSX50(TimeModel::Source now);
