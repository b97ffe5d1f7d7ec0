/*
 * Each draw replaces mSeed, and NextReal and Next are scalings of the same NextInt remainder.
 */
#include "library/common/Random.h"

#include <cmath>
#include <ctime>

namespace tavlin {

Random::Random() {
    const uint32_t mixed = static_cast<uint32_t>(std::time(nullptr)) * static_cast<uint32_t>(std::clock());
    mSeed = static_cast<int32_t>(mixed % 32767u) + 1;
}

int32_t Random::NextInt() {
    // The 64-bit product keeps a large seed given by hand from overflowing. Seed 1 returns 16807
    // and leaves 16808.
    int64_t r = (static_cast<int64_t>(mSeed) * mMultiplier) % mModulus;
    if (r < 0) r += mModulus;  // only a negative seed given by hand gets here
    mSeed = static_cast<int32_t>(r) + 1;
    return static_cast<int32_t>(r);
}

double Random::NextReal() {
    return NextInt() / 32768.0;
}

int32_t Random::Next(int32_t n) {
    return static_cast<int32_t>(std::floor(NextReal() * n));
}

}  // namespace tavlin
