#pragma once

#include <cstdint>

namespace tavlin {

// The AES block cipher of FIPS-197 for single 16-byte blocks with 128-, 192- or 256-bit keys.
// Chaining, padding and the key belong to the caller.
class Aes {
public:
    static constexpr int32_t kBlockSize = 16;

    // 0 on success; 1 when bits is not 128, 192 or 256 (the context is left as it was).
    int32_t SetKey(const uint8_t* key, int32_t bits);
    // Input and output may be the same bytes.
    void EncryptBlock(const uint8_t* input, uint8_t* output) const;
    void DecryptBlock(const uint8_t* input, uint8_t* output) const;

    int32_t GetRounds() const { return mRounds; }

    // Fills the process-wide tables; SetKey calls it, only the first call does the work.
    static void GenerateTables();

private:
    uint32_t mEncryptKeys[64] = {};
    uint32_t mDecryptKeys[64] = {};  // in the order of the equivalent inverse cipher
    int32_t mRounds = 0;
};

}  // namespace tavlin
