#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tavlin {

// The MD5 message digest of RFC 1321, computed by OpenSSL.
class Md5 {
public:
    static constexpr size_t kDigestSize = 16;
    using Digest = std::array<uint8_t, kDigestSize>;

    Md5();
    Md5(const Md5& other);
    Md5& operator=(const Md5& other);
    ~Md5();

    // Adds bytes; may be called any number of times.
    void Update(const void* data, size_t length);
    // Finishes into digest and wipes the context; start a new object for the next message.
    void Final(uint8_t* digest);

    // Digests one byte range; always true.
    static bool Compute(const void* data, size_t length, uint8_t* digest);

private:
    struct Context;
    std::unique_ptr<Context> mContext;
};

}  // namespace tavlin
