#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavlin {

// A big-endian byte stream: integers as 4 bytes, most significant first; a string as its byte
// length in UTF-8's variable-length bit layout (1 to 4 bytes, lengths up to 1,114,111), then its
// bytes. Writing appends; reading walks from the start. A short or malformed read fails the stream
// for good: a string takes the bytes that are left, later reads give 0 and empty strings.
class ByteStream {
public:
    static constexpr uint32_t kMaxStringLength = 1114111;

    ByteStream() = default;
    explicit ByteStream(std::vector<uint8_t> bytes);

    void WriteInt32(int32_t value);
    // A string longer than kMaxStringLength writes nothing and fails the stream.
    void WriteString(const std::string& value);

    // Each returns Good() after the read.
    bool ReadInt32(int32_t& value);
    bool ReadString(std::string& value);

    bool Good() const { return mGood; }
    const std::vector<uint8_t>& Bytes() const { return mBytes; }

private:
    bool ReadLength(uint32_t& length);

    std::vector<uint8_t> mBytes;
    size_t mReadPos = 0;
    bool mGood = true;
};

}  // namespace tavlin
