/*
 * Holds Md5::Compute to known message and digest pairs, then uses it as the yardstick for the
 * rest. Its result is the expected value for digests fed in pieces and for keys computed from
 * files on disk. Digests are compared as lower-case hex text, so a failure prints both values in
 * readable form. The tests of a key's text form touch no files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/common/FileKey.h"
#include "library/common/Md5.h"
#include "tests/support/TempFolder.h"

namespace tavlin {
namespace {

// Each byte gives two digits, zero-padded (15 becomes "0f"); the third char of pair holds the
// terminator that snprintf writes.
std::string Hex(const uint8_t* digest) {
    std::string text;
    char pair[3];
    for (size_t i = 0; i < Md5::kDigestSize; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        text += pair;
    }
    return text;
}

struct Vector {
    const char* message;
    const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
const Vector kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5Test, Rfc1321Vectors) {
    for (const Vector& v : kRfc1321) {
        uint8_t digest[16];
        EXPECT_TRUE(Md5::Compute(v.message, std::strlen(v.message), digest));
        EXPECT_EQ(Hex(digest), v.digest) << v.message;
    }
}

// A null pointer is accepted as long as the length is zero, and gives the digest of the empty
// message.
TEST(Md5Test, NoBytesMayComeWithoutAPointer) {
    uint8_t digest[16];
    EXPECT_TRUE(Md5::Compute(nullptr, 0, digest));
    EXPECT_EQ(Hex(digest), kRfc1321[0].digest);
}

TEST(Md5Test, PiecewiseUpdatesGiveTheOneShotDigest) {
    const std::string message(1000, 'x');
    uint8_t whole[16];
    Md5::Compute(message.data(), message.size(), whole);
    // The steps lie on both sides of MD5's 64-byte block, so pieces end before, at and past a
    // block boundary. Step 333 leaves a last piece of one byte (1000 - 999), which std::min cuts
    // to size.
    for (size_t step : {1u, 7u, 63u, 64u, 65u, 333u}) {
        Md5 md5;
        for (size_t at = 0; at < message.size(); at += step)
            md5.Update(message.data() + at, std::min(step, message.size() - at));
        uint8_t pieces[16];
        md5.Final(pieces);
        EXPECT_EQ(Hex(pieces), Hex(whole)) << step;
    }
}

class MD5FileKeyTest : public ::testing::Test {
protected:
    std::string WriteFile(const std::string& content) {
        // The temporary stream closes at the end of this statement, before a reader gets the path.
        // Opening truncates the file, so successive cases can share one path.
        std::ofstream(mPath, std::ios::binary) << content;
        return mPath.string();
    }
    test::TempFolder mTemp{"tavlin_md5"};
    std::filesystem::path mPath = mTemp.File("file.bin");
};

TEST_F(MD5FileKeyTest, ComputesFromFilesOfEverySize) {
    struct Case {
        std::string content;
    } cases[] = {{""}, {"abc"}, {std::string(131072, 'q')}, {std::string(131072 * 2 + 5, 'r')}};
    for (const Case& c : cases) {
        MD5FileKey key;
        key.Compute(WriteFile(c.content));
        uint8_t digest[16];
        Md5::Compute(c.content.data(), c.content.size(), digest);
        EXPECT_EQ(key.ToString(), Hex(digest)) << c.content.size();
    }
    MD5FileKey empty;
    empty.Compute(WriteFile(""));
    EXPECT_EQ(empty.ToString(), "d41d8cd98f00b204e9800998ecf8427e");
}

// A failed read leaves the key as it was: 32 zeros for a fresh key, else the digest set before.
TEST_F(MD5FileKeyTest, MissingFileKeepsThePreviousDigest) {
    MD5FileKey key;
    key.Compute("/nonexistent/tavlin/file");
    EXPECT_EQ(key.ToString(), std::string(32, '0'));
    key.FromString("900150983cd24fb0d6963f7d28e17f72");
    key.Compute("/nonexistent/tavlin/file");
    EXPECT_EQ(key.ToString(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(MD5FileKeyTextTest, FromStringAcceptsExactly32Digits) {
    MD5FileKey key;
    key.FromString("0F0102030405060708090a0b0c0d0e0f");
    EXPECT_EQ(key.ToString(), "0f0102030405060708090a0b0c0d0e0f");
    // Both wrong lengths are ignored, so the key still holds the value set first.
    key.FromString(std::string(31, 'a'));
    key.FromString(std::string(33, 'a'));
    EXPECT_EQ(key.ToString(), "0f0102030405060708090a0b0c0d0e0f");
}

TEST(MD5FileKeyTextTest, EqualsComparesDigestsOfTheSameKind) {
    MD5FileKey a, b;
    a.FromString("900150983cd24fb0d6963f7d28e17f72");
    b.FromString("900150983CD24FB0D6963F7D28E17F72");
    EXPECT_TRUE(a.Equals(b));
    b.FromString("900150983cd24fb0d6963f7d28e17f73");
    EXPECT_FALSE(a.Equals(b));
    FileKey other;
    EXPECT_FALSE(a.Equals(other));
    EXPECT_FALSE(other.Equals(a));
    EXPECT_EQ(other.ToString(), "");
}

}  // namespace
}  // namespace tavlin
