#include "library/client/export/PcmMix.h"

#include <algorithm>
#include <cstring>

#include "library/common/ByteBuff.h"
#include "library/common/VectorBuff.h"

namespace tavlin {

namespace {

int32_t ReadSample(VectorBuff& cache) {
    if (cache.mReadPos == cache.mBuff.size()) return 0;
    uint8_t bytes[2] = {0, 0};
    cache.Read(bytes, 2);
    return static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
}

}  // namespace

void MixPcm16(VectorBuff& first, VectorBuff& second, ByteBuff& block) {
    const uint32_t samples = block.GetSize() / 2;
    std::memset(block.GetData(), 0, block.GetSize());
    for (uint32_t i = 0; i < samples; ++i) {
        const int32_t sum = std::clamp(ReadSample(first) + ReadSample(second), -32768, 32767);
        const uint8_t bytes[2] = {static_cast<uint8_t>(sum & 0xFF), static_cast<uint8_t>((sum >> 8) & 0xFF)};
        block.Write(bytes, 2);
    }
}

}  // namespace tavlin
