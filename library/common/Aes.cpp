/*
 * Runs AES on separate blocks through OpenSSL's EVP interface. SetKey builds one context for each
 * direction, and EncryptBlocks and DecryptBlocks pass theirs to Run; before a key is set they
 * leave the output untouched. Copying an object duplicates its contexts, so two objects never
 * share cipher state.
 */
#include "library/common/Aes.h"

#include <climits>
#include <cstdlib>

#include <openssl/evp.h>

namespace tavlin {

struct Aes::Contexts {
    EVP_CIPHER_CTX* encrypt = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* decrypt = EVP_CIPHER_CTX_new();
    ~Contexts() {
        EVP_CIPHER_CTX_free(encrypt);
        EVP_CIPHER_CTX_free(decrypt);
    }
};

namespace {

// OpenSSL fails here only without memory or without its default provider: nothing to go on with.
void Require(int result) {
    if (result != 1) std::abort();
}

const EVP_CIPHER* Cipher(int32_t bits) {
    switch (bits) {
        case 128:
            return EVP_aes_128_ecb();
        case 192:
            return EVP_aes_192_ecb();
        case 256:
            return EVP_aes_256_ecb();
    }
    return nullptr;
}

void Run(EVP_CIPHER_CTX* context, const uint8_t* input, uint8_t* output, size_t count) {
    // EVP_CipherUpdate takes its length as an int, so long inputs go in pieces of at most
    // 134217727 blocks, or 2147483632 bytes. ECB blocks do not depend on each other, so splitting
    // leaves the result unchanged.
    constexpr size_t kMostBlocks = INT_MAX / Aes::kBlockSize;
    while (count > 0) {
        const size_t blocks = count < kMostBlocks ? count : kMostBlocks;
        int written = 0;
        Require(
            EVP_CipherUpdate(context, output, &written, input, static_cast<int>(blocks * Aes::kBlockSize)));
        input += blocks * Aes::kBlockSize;
        output += blocks * Aes::kBlockSize;
        count -= blocks;
    }
}

}  // namespace

Aes::Aes() = default;

Aes::Aes(const Aes& other) {
    *this = other;
}

Aes& Aes::operator=(const Aes& other) {
    if (this == &other) return *this;
    if (!other.mContexts) {
        mContexts.reset();
    } else {
        auto contexts = std::make_unique<Contexts>();
        Require(contexts->encrypt && contexts->decrypt);
        Require(EVP_CIPHER_CTX_copy(contexts->encrypt, other.mContexts->encrypt));
        Require(EVP_CIPHER_CTX_copy(contexts->decrypt, other.mContexts->decrypt));
        mContexts = std::move(contexts);
    }
    mRounds = other.mRounds;
    return *this;
}

// Defaulted here because unique_ptr needs the complete Contexts type to delete it.
Aes::~Aes() = default;

int32_t Aes::SetKey(const uint8_t* key, int32_t bits) {
    const EVP_CIPHER* cipher = Cipher(bits);
    if (!cipher) return 1;
    auto contexts = std::make_unique<Contexts>();
    Require(contexts->encrypt && contexts->decrypt);
    Require(EVP_CipherInit_ex(contexts->encrypt, cipher, nullptr, key, nullptr, 1));
    Require(EVP_CipherInit_ex(contexts->decrypt, cipher, nullptr, key, nullptr, 0));
    // With padding on, OpenSSL would hold back the last decrypted block until a final call, which
    // Run never makes.
    Require(EVP_CIPHER_CTX_set_padding(contexts->encrypt, 0));
    Require(EVP_CIPHER_CTX_set_padding(contexts->decrypt, 0));
    mContexts = std::move(contexts);
    // Gives 10 rounds for 128 bits, 12 for 192 and 14 for 256.
    mRounds = bits / 32 + 6;
    return 0;
}

void Aes::EncryptBlocks(const uint8_t* input, uint8_t* output, size_t count) const {
    if (mContexts) Run(mContexts->encrypt, input, output, count);
}

void Aes::DecryptBlocks(const uint8_t* input, uint8_t* output, size_t count) const {
    if (mContexts) Run(mContexts->decrypt, input, output, count);
}

}  // namespace tavlin
