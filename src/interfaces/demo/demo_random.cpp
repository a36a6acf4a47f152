/*
 * Keeps one Mersenne Twister shared by all demo code; seeding it restarts its sequence, and each
 * draw maps 32 bits into [0, 1).
 */
#include "interfaces/demo/demo_random.h"

#include <chrono>
#include <random>

namespace {

std::mt19937& Generator() {
    static std::mt19937 generator(5489u);
    return generator;
}

}  // namespace

void DemoSeedRandomFromClock() {
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    // XORs the tick count's high 32 bits into its low ones before truncating, so every tick bit
    // affects the seed.
    Generator().seed(static_cast<uint32_t>(ticks ^ (ticks >> 32)));
}

void DemoSeedRandom(uint32_t seed) { Generator().seed(seed); }

double DemoRandomUniform() {
    // 32 random bits over 2^32: never 1
    return static_cast<double>(Generator()()) / 4294967296.0;
}
