#include <gtest/gtest.h>

#include <string>

#include "library/common/AESEncryptor.h"

namespace tavlin {
namespace {

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

struct Case {
    const char* plain;
    const char* key;
    const char* cipher;  // hex
};

// Expected bytes from an independent AES-128-ECB over (length byte, text, zero filler).
const Case kCases[] = {
    {"abc", "0123456789abcdef", "79ca71c70ba037bce26f0a810c3b4b63"},
    // Only the first 16 key characters count; two blocks for 16 characters.
    {"passwordpassword", "741085509dc274f2ffffffffffffffff",
     "03a3c2b046852c790521bc977cdb03c0f3de115a3db93a0560c1f8dca9978620"},
    // A short key text is filled with zeros.
    {"x", "k", "6247a7dc357d669b261e4508f1621b76"},
    {"", "0123456789abcdef", ""},
};

TEST(AESEncryptorTest, EnciphersToKnownBytesAndBack) {
    AESEncryptor cipher;
    for (const Case& c : kCases) {
        std::string out = "kept";
        cipher.Encrypt(c.plain, c.key, out);
        EXPECT_EQ(out, "kept" + FromHex(c.cipher)) << c.plain;
        std::string plain = "old";
        cipher.Decrypt(FromHex(c.cipher), c.key, plain);
        EXPECT_EQ(plain, c.plain);
    }
}

TEST(AESEncryptorTest, TrailingPieceIgnoredAndLengthBounded) {
    AESEncryptor cipher;
    std::string out;
    cipher.Encrypt("abc", "0123456789abcdef", out);
    std::string plain;
    cipher.Decrypt(out + "/", "0123456789abcdef", plain);
    EXPECT_EQ(plain, "abc");
    cipher.Decrypt("short", "0123456789abcdef", plain);
    EXPECT_EQ(plain, "");
    // A wrong key gives meaningless bytes, never more than the blocks hold.
    cipher.Decrypt(out, "fedcba9876543210", plain);
    EXPECT_LE(plain.size(), 15u);
}

TEST(AESEncryptorTest, LongTextsComeBackCut) {
    AESEncryptor cipher;
    const std::string text(256, 'a');
    std::string out;
    cipher.Encrypt(text, "key", out);
    EXPECT_EQ(out.size(), 272u);
    std::string plain;
    cipher.Decrypt(out, "key", plain);
    EXPECT_NE(plain, text);
}

}  // namespace
}  // namespace tavlin
