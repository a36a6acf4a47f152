#pragma once
// The random numbers that make the simulated instrument look alive. Seeded
// from the clock when the interface opens; tests seed it themselves (or turn
// the noise off with Demo.DemoNoiseEnabled) to get repeatable counts.

#include <cstdint>

void DemoSeedRandomFromClock();
void DemoSeedRandom(uint32_t seed);
// A uniform random number in [0, 1).
double DemoRandomUniform();
