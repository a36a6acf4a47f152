#pragma once
// The instrument operations: the rest of the program reaches the instrument
// only through these. Each checks its arguments, calls the driver of the
// configured interface type and keeps the shared instrument state
// (realtime/realtime_state.h) up to date. Every operation clears ErrorFlag on
// entry; a refusal or failure takes the beam off the sample first, shows one
// message titled with the operation's name and leaves ErrorFlag set.

#include "realtime/process_flags.h"
#include "realtime/realtime_beam.h"
#include "realtime/realtime_counting.h"
#include "realtime/realtime_detector.h"
#include "realtime/realtime_interface.h"
#include "realtime/realtime_motion.h"
#include "realtime/realtime_state.h"
