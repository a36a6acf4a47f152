#pragma once
// Timed counts on the scalers. A count is started with a preset time and a
// maximum number of counts and polled until it is done; the result stays in
// ScalerCounts / ScalerCountTimes until the next count on that scaler.

#include <cstdint>

#include "realtime/sample_setup.h"

// The count-time limits of the configured interface type, seconds.
float MinCountTime();
float MaxCountTime();

// A driver may count for a slightly different time than asked (a board that
// takes 4 significant digits); that time is logged and, when the caller asks
// for it, handed back in `countTimeUsed`.
void RealTimeStartCounts(int16_t scaler, float countTime, int32_t maxCounts, int16_t channel,
                         const SampleSetup& sample, float* countTimeUsed = nullptr);
// How long past its count time a count may go unfinished before it is
// reported: generous, since it only ends the wait for a device that never
// says the count is done (a count that reaches its maximum counts ends
// sooner, never later).
inline constexpr double kCountOverdueMarginSeconds = 60.0;

// `done` is true once the count has finished; a finished count answers at
// once, without asking the interface. Every count ends: one that the
// interface has not reported done by its count time plus
// kCountOverdueMarginSeconds takes the beam off the sample and fails with a
// message naming the scaler; the polls after it fail without another
// message until the next count starts on that scaler.
void RealTimeGetCounts(int16_t scaler, int16_t channel, bool& done);
void RealTimeStopAllCounters();

// The count rates of channel `channel` on an interface that counts on a
// simulated counter (counts per second at the nominal beam current); the
// strip chart and the rate meter set them before they count. Nothing happens
// on an instrument that counts real x-rays.
void RealTimeSetSimulatedRates(int16_t channel, float peakRate, float backgroundRate);
