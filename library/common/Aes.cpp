#include "library/common/Aes.h"

#include <mutex>

namespace tavlin {
namespace {

struct Tables {
    uint8_t forwardSbox[256];
    uint8_t reverseSbox[256];
    uint32_t roundConstants[10];
    uint32_t forward[4][256];
    uint32_t reverse[4][256];
    uint32_t inverseMix[4][256];  // reverse round tables over the S-box: InvMixColumns of a key word
};

Tables gTables;
std::once_flag gTablesOnce;

inline uint32_t RotateRight(uint32_t v, int n) {
    return (v >> n) | (v << ((32 - n) & 31));
}

inline uint32_t LoadBig(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void StoreBig(uint32_t v, uint8_t* p) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

inline uint8_t Byte(uint32_t word, int index) {
    return uint8_t(word >> (24 - 8 * index));
}

// The table-driven rounds of either direction: output column i takes byte k of input column
// i + k * Shift (1 forward, 3 backward), the last round through the S-box alone.
template <int Shift>
void RunRounds(const uint32_t (&t)[4][256], const uint8_t* sbox, const uint32_t* rk, int rounds,
               const uint8_t* input, uint8_t* output) {
    uint32_t s[4] = {LoadBig(input) ^ rk[0], LoadBig(input + 4) ^ rk[1], LoadBig(input + 8) ^ rk[2],
                     LoadBig(input + 12) ^ rk[3]};
    auto column = [&](int i) {
        return t[0][Byte(s[i], 0)] ^ t[1][Byte(s[(i + Shift) % 4], 1)] ^
               t[2][Byte(s[(i + 2 * Shift) % 4], 2)] ^ t[3][Byte(s[(i + 3 * Shift) % 4], 3)];
    };
    auto last = [&](int i) {
        return uint32_t(sbox[Byte(s[i], 0)]) << 24 | uint32_t(sbox[Byte(s[(i + Shift) % 4], 1)]) << 16 |
               uint32_t(sbox[Byte(s[(i + 2 * Shift) % 4], 2)]) << 8 | sbox[Byte(s[(i + 3 * Shift) % 4], 3)];
    };
    for (int round = 1; round < rounds; ++round) {
        rk += 4;
        const uint32_t t0 = column(0) ^ rk[0], t1 = column(1) ^ rk[1], t2 = column(2) ^ rk[2],
                       t3 = column(3) ^ rk[3];
        s[0] = t0, s[1] = t1, s[2] = t2, s[3] = t3;
    }
    rk += 4;
    StoreBig(last(0) ^ rk[0], output);
    StoreBig(last(1) ^ rk[1], output + 4);
    StoreBig(last(2) ^ rk[2], output + 8);
    StoreBig(last(3) ^ rk[3], output + 12);
}

uint8_t XTime(uint8_t x) {
    return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1B : 0x00));
}

void FillTables() {
    Tables& t = gTables;
    // Powers and logarithms of the generator 3 in GF(2^8).
    uint8_t pow[256];
    uint8_t log[256] = {};
    uint8_t x = 1;
    for (int i = 0; i < 256; ++i) {
        pow[i] = x;
        log[x] = uint8_t(i);
        x = uint8_t(x ^ XTime(x));
    }
    auto multiply = [&](uint8_t a, uint8_t b) -> uint8_t {
        return (a && b) ? pow[(log[a] + log[b]) % 255] : 0;
    };

    x = 1;
    for (uint32_t& rc : t.roundConstants) {
        rc = uint32_t(x) << 24;
        x = XTime(x);
    }

    t.forwardSbox[0] = 0x63;
    t.reverseSbox[0x63] = 0;
    for (int i = 1; i < 256; ++i) {
        uint8_t inverse = pow[255 - log[i]];
        uint8_t s = inverse;
        for (int k = 0; k < 4; ++k) {
            inverse = uint8_t((inverse << 1) | (inverse >> 7));
            s ^= inverse;
        }
        s ^= 0x63;
        t.forwardSbox[i] = s;
        t.reverseSbox[s] = uint8_t(i);
    }

    for (int i = 0; i < 256; ++i) {
        const uint8_t s = t.forwardSbox[i];
        const uint32_t f =
            uint32_t(multiply(2, s)) << 24 | uint32_t(s) << 16 | uint32_t(s) << 8 | multiply(3, s);
        const uint8_t r = t.reverseSbox[i];
        const uint32_t v = uint32_t(multiply(14, r)) << 24 | uint32_t(multiply(9, r)) << 16 |
                           uint32_t(multiply(13, r)) << 8 | multiply(11, r);
        for (int k = 0; k < 4; ++k) {
            t.forward[k][i] = RotateRight(f, 8 * k);
            t.reverse[k][i] = RotateRight(v, 8 * k);
        }
    }
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 256; ++i) t.inverseMix[k][i] = t.reverse[k][t.forwardSbox[i]];
    }
}

uint32_t SubWord(uint32_t w) {
    const uint8_t* s = gTables.forwardSbox;
    return uint32_t(s[Byte(w, 0)]) << 24 | uint32_t(s[Byte(w, 1)]) << 16 | uint32_t(s[Byte(w, 2)]) << 8 |
           s[Byte(w, 3)];
}

uint32_t InverseMixColumn(uint32_t w) {
    const auto& m = gTables.inverseMix;
    return m[0][Byte(w, 0)] ^ m[1][Byte(w, 1)] ^ m[2][Byte(w, 2)] ^ m[3][Byte(w, 3)];
}

}  // namespace

void Aes::GenerateTables() {
    std::call_once(gTablesOnce, FillTables);
}

int32_t Aes::SetKey(const uint8_t* key, int32_t bits) {
    if (bits != 128 && bits != 192 && bits != 256) return 1;
    GenerateTables();
    const int nk = bits / 32;
    mRounds = nk + 6;
    const int words = 4 * (mRounds + 1);
    uint32_t* w = mEncryptKeys;
    for (int i = 0; i < nk; ++i) w[i] = LoadBig(key + 4 * i);
    for (int i = nk; i < words; ++i) {
        uint32_t temp = w[i - 1];
        if (i % nk == 0) {
            temp = SubWord(RotateRight(temp, 24)) ^ gTables.roundConstants[i / nk - 1];
        } else if (nk > 6 && i % nk == 4) {
            temp = SubWord(temp);
        }
        w[i] = w[i - nk] ^ temp;
    }

    uint32_t* d = mDecryptKeys;
    for (int j = 0; j < 4; ++j) d[j] = w[4 * mRounds + j];
    for (int round = 1; round < mRounds; ++round) {
        for (int j = 0; j < 4; ++j) d[4 * round + j] = InverseMixColumn(w[4 * (mRounds - round) + j]);
    }
    for (int j = 0; j < 4; ++j) d[4 * mRounds + j] = w[j];
    return 0;
}

void Aes::EncryptBlock(const uint8_t* input, uint8_t* output) const {
    RunRounds<1>(gTables.forward, gTables.forwardSbox, mEncryptKeys, mRounds, input, output);
}

void Aes::DecryptBlock(const uint8_t* input, uint8_t* output) const {
    RunRounds<3>(gTables.reverse, gTables.reverseSbox, mDecryptKeys, mRounds, input, output);
}

}  // namespace tavlin
