/*
 * Packs integers and length-prefixed strings into a growing byte vector and unpacks them in the
 * same order. Nothing in the bytes marks a value's type, so the reader must ask for the types in
 * the order they were written. A failed read moves the position to the end and clears the good
 * flag, which the read methods test first.
 */
#include "library/common/ByteStream.h"

#include <utility>

namespace tavlin {

namespace {

// The number of bytes that follow a lead byte of the length code, or -1 for no lead byte.
int FollowingBytes(uint8_t lead) {
    if (lead < 0x80) return 0;
    if ((lead & 0xE0) == 0xC0) return 1;
    if ((lead & 0xF0) == 0xE0) return 2;
    if ((lead & 0xF8) == 0xF0) return 3;
    return -1;
}

}  // namespace

ByteStream::ByteStream(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}

void ByteStream::WriteInt32(int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) {
        mBytes.push_back(static_cast<uint8_t>(bits >> shift));
    }
}

void ByteStream::WriteString(const std::string& value) {
    // Tested before the first push_back, so a refused string leaves no partial length code behind.
    if (value.size() > kMaxStringLength) {
        mGood = false;
        return;
    }
    const auto n = static_cast<uint32_t>(value.size());
    if (n < 0x80) {
        mBytes.push_back(static_cast<uint8_t>(n));
    } else if (n < 0x800) {
        mBytes.push_back(static_cast<uint8_t>(0xC0 | (n >> 6)));
        mBytes.push_back(static_cast<uint8_t>(0x80 | (n & 0x3F)));
    } else if (n < 0x10000) {
        mBytes.push_back(static_cast<uint8_t>(0xE0 | (n >> 12)));
        mBytes.push_back(static_cast<uint8_t>(0x80 | ((n >> 6) & 0x3F)));
        mBytes.push_back(static_cast<uint8_t>(0x80 | (n & 0x3F)));
    } else {
        mBytes.push_back(static_cast<uint8_t>(0xF0 | (n >> 18)));
        mBytes.push_back(static_cast<uint8_t>(0x80 | ((n >> 12) & 0x3F)));
        mBytes.push_back(static_cast<uint8_t>(0x80 | ((n >> 6) & 0x3F)));
        mBytes.push_back(static_cast<uint8_t>(0x80 | (n & 0x3F)));
    }
    mBytes.insert(mBytes.end(), value.begin(), value.end());
}

bool ByteStream::ReadInt32(int32_t& value) {
    value = 0;
    // The read position never passes the end, so the unsigned subtraction cannot wrap.
    if (!mGood || mBytes.size() - mReadPos < 4) {
        mReadPos = mBytes.size();
        mGood = false;
        return false;
    }
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        bits = (bits << 8) | mBytes[mReadPos++];
    }
    value = static_cast<int32_t>(bits);
    return true;
}

bool ByteStream::ReadLength(uint32_t& length) {
    if (mReadPos >= mBytes.size()) {
        return false;
    }
    const uint8_t lead = mBytes[mReadPos++];
    const int following = FollowingBytes(lead);
    if (following < 0) {
        return false;
    }
    // The mask strips the marker bits of the lead byte: 0x1F, 0x0F or 0x07 for 1, 2 or 3 following
    // bytes. Length 300 is written as C4 AC; here C4 gives 4, then 4 * 64 + 0x2C is 300.
    length = following == 0 ? lead : lead & (0x3F >> following);
    for (int i = 0; i < following; ++i) {
        if (mReadPos >= mBytes.size() || (mBytes[mReadPos] & 0xC0) != 0x80) {
            return false;
        }
        length = (length << 6) | (mBytes[mReadPos++] & 0x3F);
    }
    // Three following bytes can carry up to 2,097,151, so the limit needs its own test.
    return length <= kMaxStringLength;
}

bool ByteStream::ReadString(std::string& value) {
    value.clear();
    uint32_t length = 0;
    if (!mGood || !ReadLength(length)) {
        mReadPos = mBytes.size();
        mGood = false;
        return false;
    }
    const size_t available = mBytes.size() - mReadPos;
    // If 10 bytes are announced and 4 are left, the value gets those 4 and the stream fails.
    const size_t taken = length < available ? length : available;
    value.assign(mBytes.begin() + static_cast<std::ptrdiff_t>(mReadPos),
                 mBytes.begin() + static_cast<std::ptrdiff_t>(mReadPos + taken));
    mReadPos += taken;
    mGood = taken == length;
    return mGood;
}

}  // namespace tavlin
