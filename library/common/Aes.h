#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tavlin {

// The AES block cipher of FIPS-197 for 16-byte blocks with 128-, 192- or 256-bit keys, computed by
// OpenSSL. Chaining, padding and the key belong to the caller. One object is used by one thread at a
// time.
class Aes {
public:
    static constexpr int32_t kBlockSize = 16;

    Aes();
    Aes(const Aes& other);
    Aes& operator=(const Aes& other);
    ~Aes();

    // 0 on success; 1 when bits is not 128, 192 or 256 (the context is left as it was).
    int32_t SetKey(const uint8_t* key, int32_t bits);
    // Input and output may be the same bytes.
    void EncryptBlock(const uint8_t* input, uint8_t* output) const { EncryptBlocks(input, output, 1); }
    void DecryptBlock(const uint8_t* input, uint8_t* output) const { DecryptBlocks(input, output, 1); }
    // `count` blocks each on its own; input and output may be the same bytes.
    void EncryptBlocks(const uint8_t* input, uint8_t* output, size_t count) const;
    void DecryptBlocks(const uint8_t* input, uint8_t* output, size_t count) const;

    int32_t GetRounds() const { return mRounds; }

private:
    struct Contexts;
    std::unique_ptr<Contexts> mContexts;  // null until a key is set
    int32_t mRounds = 0;
};

}  // namespace tavlin
