/*
 * Packs a text as a length byte, the text and zero filling, then runs the blocks through an Aes
 * object keyed for that call; Decrypt undoes this and uses the length byte to drop the filling.
 */
#include "library/common/AESEncryptor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "library/common/Aes.h"

namespace tavlin {

namespace {

void SetKeyText(Aes& aes, const std::string& key) {
    uint8_t bytes[Aes::kBlockSize] = {};
    std::memcpy(bytes, key.data(), std::min(key.size(), sizeof(bytes)));
    aes.SetKey(bytes, 128);
}

}  // namespace

void AESEncryptor::Encrypt(const std::string& plain, const std::string& key, std::string& out) {
    if (plain.empty())
        return;
    Aes aes;
    SetKeyText(aes, key);
    std::string buffer(1, char(uint8_t(plain.size() % 256)));
    buffer += plain;
    // Rounds up to whole blocks: 20 characters and the prefix make 21 bytes, which grow to 32,
    // while 15 characters fill one block exactly.
    buffer.resize((buffer.size() + Aes::kBlockSize - 1) / Aes::kBlockSize * Aes::kBlockSize, '\0');
    uint8_t* blocks = reinterpret_cast<uint8_t*>(buffer.data());
    aes.EncryptBlocks(blocks, blocks, buffer.size() / Aes::kBlockSize);
    out += buffer;
}

void AESEncryptor::Decrypt(const std::string& cipher, const std::string& key, std::string& out) {
    out.clear();
    const size_t whole = cipher.size() / Aes::kBlockSize * Aes::kBlockSize;
    if (whole == 0)
        return;
    Aes aes;
    SetKeyText(aes, key);
    std::string buffer = cipher.substr(0, whole);
    uint8_t* blocks = reinterpret_cast<uint8_t*>(buffer.data());
    aes.DecryptBlocks(blocks, blocks, buffer.size() / Aes::kBlockSize);
    const size_t length = uint8_t(buffer[0]);
    // A length the blocks cannot hold, as a wrong key may give, yields everything after the
    // prefix.
    if (length < buffer.size() - 1)
        out.assign(buffer, 1, length);
    else
        out.assign(buffer, 1, std::string::npos);
}

}  // namespace tavlin
