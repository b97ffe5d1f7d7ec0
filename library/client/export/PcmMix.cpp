/*
 * Sums two cached streams into a block through a small stack buffer; each sample read moves its
 * cache's read position on, so a later call goes on where this one stopped.
 */
#include "library/client/export/PcmMix.h"

#include <algorithm>
#include <cstring>

#include "library/common/ByteBuff.h"
#include "library/common/VectorBuff.h"

namespace tavlin {

namespace {

int32_t ReadSample(VectorBuff& cache) {
    const size_t size = cache.mBuff.size();
    if (static_cast<size_t>(cache.mReadPos) + 2 <= size) {
        const uint8_t* bytes = cache.mBuff.data() + cache.mReadPos;
        cache.mReadPos += 2;
        return static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
    }
    if (cache.mReadPos == size) return 0;
    uint8_t bytes[2] = {0, 0};
    cache.Read(bytes, 2);
    return static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
}

}  // namespace

void MixPcm16(VectorBuff& first, VectorBuff& second, ByteBuff& block) {
    const uint32_t samples = block.GetSize() / 2;
    std::memset(block.GetData(), 0, block.GetSize());
    // Mixed a piece at a time, each piece written whole.
    uint8_t mixed[1024];
    for (uint32_t done = 0; done < samples;) {
        // A piece is at most 512 samples: 1200 samples go out as 512, 512 and 176.
        const uint32_t count = std::min<uint32_t>(samples - done, sizeof mixed / 2);
        for (uint32_t i = 0; i < count; ++i) {
            // Added in 32 bits before clipping: 30000 + 10000 = 40000 becomes 32767 instead of
            // wrapping to a negative value.
            const int32_t sum = std::clamp(ReadSample(first) + ReadSample(second), -32768, 32767);
            mixed[2 * i] = static_cast<uint8_t>(sum & 0xFF);
            mixed[2 * i + 1] = static_cast<uint8_t>((sum >> 8) & 0xFF);
        }
        block.Write(mixed, count * 2);
        done += count;
    }
}

}  // namespace tavlin
