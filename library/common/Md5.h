#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavlin {

// The MD5 message digest of RFC 1321.
class Md5 {
public:
    static constexpr size_t kDigestSize = 16;
    using Digest = std::array<uint8_t, kDigestSize>;

    Md5();

    // Adds bytes; may be called any number of times.
    void Update(const void* data, size_t length);
    // Finishes into digest and wipes the context; start a new object for the next message.
    void Final(uint8_t* digest);

    // Digests one byte range; always true.
    static bool Compute(const void* data, size_t length, uint8_t* digest);

private:
    void Transform(const uint8_t* block);

    uint32_t mState[4];
    uint32_t mCount[2];  // bits, low word first
    uint8_t mBuffer[64];
};

}  // namespace tavlin
