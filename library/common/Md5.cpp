#include "library/common/Md5.h"

#include <cstring>

namespace tavlin {
namespace {

inline uint32_t LoadLittle(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void StoreLittle(uint32_t v, uint8_t* p) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline uint32_t RotateLeft(uint32_t v, int n) {
    return (v << n) | (v >> (32 - n));
}

// The four auxiliary functions, in forms with fewer operations than the textbook ones.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) {
    return ((y ^ z) & x) ^ z;
}
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) {
    return ((x ^ y) & z) ^ y;
}
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) {
    return x ^ y ^ z;
}
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) {
    return y ^ (x | ~z);
}

#define TV_MD5_STEP(f, a, b, c, d, x, s, t) (a) = RotateLeft((a) + f((b), (c), (d)) + (x) + (t), (s)) + (b)

}  // namespace

Md5::Md5() : mState{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, mCount{0, 0}, mBuffer{} {}

void Md5::Update(const void* data, size_t length) {
    if (length == 0) return;  // data may then be null
    const auto* input = static_cast<const uint8_t*>(data);
    size_t index = (mCount[0] >> 3) & 0x3F;
    const uint64_t bits = (uint64_t(mCount[1]) << 32 | mCount[0]) + (uint64_t(length) << 3);
    mCount[0] = uint32_t(bits);
    mCount[1] = uint32_t(bits >> 32);

    if (index != 0) {
        const size_t fill = 64 - index;
        if (length < fill) {
            std::memcpy(mBuffer + index, input, length);
            return;
        }
        std::memcpy(mBuffer + index, input, fill);
        Transform(mBuffer);
        input += fill;
        length -= fill;
    }
    for (; length >= 64; input += 64, length -= 64) Transform(input);
    std::memcpy(mBuffer, input, length);
}

void Md5::Final(uint8_t* digest) {
    uint8_t lengthBytes[8];
    StoreLittle(mCount[0], lengthBytes);
    StoreLittle(mCount[1], lengthBytes + 4);

    static const uint8_t kPadding[64] = {0x80};
    const size_t index = (mCount[0] >> 3) & 0x3F;
    Update(kPadding, index < 56 ? 56 - index : 120 - index);
    Update(lengthBytes, 8);

    for (int i = 0; i < 4; ++i) StoreLittle(mState[i], digest + 4 * i);
    // Wipe the context: nothing of the message stays behind.
    volatile uint8_t* wipe = reinterpret_cast<volatile uint8_t*>(this);
    for (size_t i = 0; i < sizeof(*this); ++i) wipe[i] = 0;
}

bool Md5::Compute(const void* data, size_t length, uint8_t* digest) {
    Md5 context;
    context.Update(data, length);
    context.Final(digest);
    return true;
}

void Md5::Transform(const uint8_t* block) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLittle(block + 4 * i);
    uint32_t a = mState[0], b = mState[1], c = mState[2], d = mState[3];

    TV_MD5_STEP(F, a, b, c, d, x[0], 7, 0xd76aa478);
    TV_MD5_STEP(F, d, a, b, c, x[1], 12, 0xe8c7b756);
    TV_MD5_STEP(F, c, d, a, b, x[2], 17, 0x242070db);
    TV_MD5_STEP(F, b, c, d, a, x[3], 22, 0xc1bdceee);
    TV_MD5_STEP(F, a, b, c, d, x[4], 7, 0xf57c0faf);
    TV_MD5_STEP(F, d, a, b, c, x[5], 12, 0x4787c62a);
    TV_MD5_STEP(F, c, d, a, b, x[6], 17, 0xa8304613);
    TV_MD5_STEP(F, b, c, d, a, x[7], 22, 0xfd469501);
    TV_MD5_STEP(F, a, b, c, d, x[8], 7, 0x698098d8);
    TV_MD5_STEP(F, d, a, b, c, x[9], 12, 0x8b44f7af);
    TV_MD5_STEP(F, c, d, a, b, x[10], 17, 0xffff5bb1);
    TV_MD5_STEP(F, b, c, d, a, x[11], 22, 0x895cd7be);
    TV_MD5_STEP(F, a, b, c, d, x[12], 7, 0x6b901122);
    TV_MD5_STEP(F, d, a, b, c, x[13], 12, 0xfd987193);
    TV_MD5_STEP(F, c, d, a, b, x[14], 17, 0xa679438e);
    TV_MD5_STEP(F, b, c, d, a, x[15], 22, 0x49b40821);

    TV_MD5_STEP(G, a, b, c, d, x[1], 5, 0xf61e2562);
    TV_MD5_STEP(G, d, a, b, c, x[6], 9, 0xc040b340);
    TV_MD5_STEP(G, c, d, a, b, x[11], 14, 0x265e5a51);
    TV_MD5_STEP(G, b, c, d, a, x[0], 20, 0xe9b6c7aa);
    TV_MD5_STEP(G, a, b, c, d, x[5], 5, 0xd62f105d);
    TV_MD5_STEP(G, d, a, b, c, x[10], 9, 0x02441453);
    TV_MD5_STEP(G, c, d, a, b, x[15], 14, 0xd8a1e681);
    TV_MD5_STEP(G, b, c, d, a, x[4], 20, 0xe7d3fbc8);
    TV_MD5_STEP(G, a, b, c, d, x[9], 5, 0x21e1cde6);
    TV_MD5_STEP(G, d, a, b, c, x[14], 9, 0xc33707d6);
    TV_MD5_STEP(G, c, d, a, b, x[3], 14, 0xf4d50d87);
    TV_MD5_STEP(G, b, c, d, a, x[8], 20, 0x455a14ed);
    TV_MD5_STEP(G, a, b, c, d, x[13], 5, 0xa9e3e905);
    TV_MD5_STEP(G, d, a, b, c, x[2], 9, 0xfcefa3f8);
    TV_MD5_STEP(G, c, d, a, b, x[7], 14, 0x676f02d9);
    TV_MD5_STEP(G, b, c, d, a, x[12], 20, 0x8d2a4c8a);

    TV_MD5_STEP(H, a, b, c, d, x[5], 4, 0xfffa3942);
    TV_MD5_STEP(H, d, a, b, c, x[8], 11, 0x8771f681);
    TV_MD5_STEP(H, c, d, a, b, x[11], 16, 0x6d9d6122);
    TV_MD5_STEP(H, b, c, d, a, x[14], 23, 0xfde5380c);
    TV_MD5_STEP(H, a, b, c, d, x[1], 4, 0xa4beea44);
    TV_MD5_STEP(H, d, a, b, c, x[4], 11, 0x4bdecfa9);
    TV_MD5_STEP(H, c, d, a, b, x[7], 16, 0xf6bb4b60);
    TV_MD5_STEP(H, b, c, d, a, x[10], 23, 0xbebfbc70);
    TV_MD5_STEP(H, a, b, c, d, x[13], 4, 0x289b7ec6);
    TV_MD5_STEP(H, d, a, b, c, x[0], 11, 0xeaa127fa);
    TV_MD5_STEP(H, c, d, a, b, x[3], 16, 0xd4ef3085);
    TV_MD5_STEP(H, b, c, d, a, x[6], 23, 0x04881d05);
    TV_MD5_STEP(H, a, b, c, d, x[9], 4, 0xd9d4d039);
    TV_MD5_STEP(H, d, a, b, c, x[12], 11, 0xe6db99e5);
    TV_MD5_STEP(H, c, d, a, b, x[15], 16, 0x1fa27cf8);
    TV_MD5_STEP(H, b, c, d, a, x[2], 23, 0xc4ac5665);

    TV_MD5_STEP(I, a, b, c, d, x[0], 6, 0xf4292244);
    TV_MD5_STEP(I, d, a, b, c, x[7], 10, 0x432aff97);
    TV_MD5_STEP(I, c, d, a, b, x[14], 15, 0xab9423a7);
    TV_MD5_STEP(I, b, c, d, a, x[5], 21, 0xfc93a039);
    TV_MD5_STEP(I, a, b, c, d, x[12], 6, 0x655b59c3);
    TV_MD5_STEP(I, d, a, b, c, x[3], 10, 0x8f0ccc92);
    TV_MD5_STEP(I, c, d, a, b, x[10], 15, 0xffeff47d);
    TV_MD5_STEP(I, b, c, d, a, x[1], 21, 0x85845dd1);
    TV_MD5_STEP(I, a, b, c, d, x[8], 6, 0x6fa87e4f);
    TV_MD5_STEP(I, d, a, b, c, x[15], 10, 0xfe2ce6e0);
    TV_MD5_STEP(I, c, d, a, b, x[6], 15, 0xa3014314);
    TV_MD5_STEP(I, b, c, d, a, x[13], 21, 0x4e0811a1);
    TV_MD5_STEP(I, a, b, c, d, x[4], 6, 0xf7537e82);
    TV_MD5_STEP(I, d, a, b, c, x[11], 10, 0xbd3af235);
    TV_MD5_STEP(I, c, d, a, b, x[2], 15, 0x2ad7d2bb);
    TV_MD5_STEP(I, b, c, d, a, x[9], 21, 0xeb86d391);

    mState[0] += a;
    mState[1] += b;
    mState[2] += c;
    mState[3] += d;
}

#undef TV_MD5_STEP

}  // namespace tavlin
