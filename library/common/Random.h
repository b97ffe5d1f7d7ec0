#pragma once

#include <cstdint>

namespace tavlin {

// The program's pseudo-random generator: seed' = (seed * 16807) mod 32768 + 1.
class Random {
public:
    // Seeded from the calendar time and the processor clock; the seed lies in 1..32767.
    Random();
    explicit Random(int32_t seed) : mSeed(seed) {}

    // (seed * multiplier) mod modulus, in 0..32767; the seed becomes that value plus 1.
    int32_t NextInt();
    // NextInt / 32768.0, in [0, 1).
    double NextReal();
    // An integer in [0, n) for positive n.
    int32_t Next(int32_t n);

private:
    int32_t mModulus = 32768;
    int32_t mMultiplier = 16807;
    int32_t mSeed;
};

}  // namespace tavlin
