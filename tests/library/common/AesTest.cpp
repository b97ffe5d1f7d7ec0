/*
 * Checks the block cipher against the published FIPS-197 examples for all three key sizes, then by
 * enciphering and deciphering generated blocks. Other key lengths must be refused. A key has to be
 * set before a block is processed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "library/common/Aes.h"

namespace tavlin {
namespace {

std::vector<uint8_t> FromHex(const std::string& hex) {
    // Two digits make one byte, and an odd last digit is dropped: "0a1" gives only 0x0a.
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The key and the cipher text are hex strings, and bits is the key length.
struct Vector {
    int32_t bits;
    const char* key;
    const char* cipher;
};

// FIPS-197 appendix C: the plaintext 00112233445566778899aabbccddeeff under three keys.
const char* const kPlain = "00112233445566778899aabbccddeeff";
const Vector kFips197[] = {
    {128, "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {192, "000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {256, "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
     "8ea2b7ca516745bfeafc49904b496089"},
};

TEST(AesTest, Fips197VectorsBothWays) {
    for (const Vector& v : kFips197) {
        Aes aes;
        // The key bytes are a temporary that ends with this statement, so later calls cannot
        // depend on the caller's buffer.
        ASSERT_EQ(aes.SetKey(FromHex(v.key).data(), v.bits), 0);
        // Gives 10, 12 and 14 rounds for 128, 192 and 256 bits.
        EXPECT_EQ(aes.GetRounds(), v.bits / 32 + 6);
        std::vector<uint8_t> block = FromHex(kPlain);
        // Input and output are the same buffer, so this also covers working in place.
        aes.EncryptBlock(block.data(), block.data());
        EXPECT_EQ(block, FromHex(v.cipher)) << v.bits;
        aes.DecryptBlock(block.data(), block.data());
        EXPECT_EQ(block, FromHex(kPlain)) << v.bits;
    }
}

TEST(AesTest, AppendixBExample) {
    Aes aes;
    ASSERT_EQ(aes.SetKey(FromHex("2b7e151628aed2a6abf7158809cf4f3c").data(), 128), 0);
    uint8_t out[16];
    aes.EncryptBlock(FromHex("3243f6a8885a308d313198a2e0370734").data(), out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 16), FromHex("3925841d02dc09fbdc118597196a0b32"));
}

TEST(AesTest, RefusesOtherKeyLengths) {
    // 64 bytes are enough for even the 512 bit request.
    const std::vector<uint8_t> key(64, 1);
    for (int32_t bits : {0, 64, 127, 512}) {
        Aes aes;
        EXPECT_EQ(aes.SetKey(key.data(), bits), 1) << bits;
        EXPECT_EQ(aes.GetRounds(), 0);
    }
}

TEST(AesTest, DecipherGivesTheInputBack) {
    Aes aes;
    std::vector<uint8_t> key(32);
    for (size_t i = 0; i < key.size(); ++i) key[i] = uint8_t(i * 37 + 5);
    for (int32_t bits : {128, 192, 256}) {
        // The same object takes a new key on each pass, so nothing of the previous schedule may
        // survive.
        ASSERT_EQ(aes.SetKey(key.data(), bits), 0);
        for (int n = 0; n < 50; ++n) {
            uint8_t block[16], cipher[16], back[16];
            for (int i = 0; i < 16; ++i) block[i] = uint8_t(n * 13 + i * 7);
            aes.EncryptBlock(block, cipher);
            aes.DecryptBlock(cipher, back);
            EXPECT_EQ(std::vector<uint8_t>(back, back + 16), std::vector<uint8_t>(block, block + 16));
        }
    }
}

}  // namespace
}  // namespace tavlin
