#pragma once

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace tavlin {

// "10 27 00 00" as bytes.
inline std::string Hex(const std::string& text) {
    std::string bytes;
    std::istringstream in(text);
    std::string pair;
    while (in >> pair) {
        bytes.push_back(static_cast<char>(std::strtol(pair.c_str(), nullptr, 16)));
    }
    return bytes;
}

// Builds a body by hand, the way the server lays it out: little-endian, each value aligned to its
// width from the body start, padding zero.
class WireBuilder {
public:
    WireBuilder& U16(uint16_t value) {
        Align(2);
        Put(value, 2);
        return *this;
    }
    WireBuilder& I32(int32_t value) {
        Align(4);
        Put(static_cast<uint32_t>(value), 4);
        return *this;
    }
    WireBuilder& Str(const std::string& text) {
        U16(static_cast<uint16_t>(text.size()));
        mBytes += text;
        return *this;
    }
    WireBuilder& Count(int16_t count) { return U16(static_cast<uint16_t>(count)); }
    // A default item record (44 zero bytes of integers, eight empty strings) with id and templateId.
    WireBuilder& Item(int32_t id, int32_t templateId) {
        I32(id).I32(templateId);
        for (int i = 0; i < 9; ++i) I32(0);
        for (int i = 0; i < 8; ++i) Str("");
        return *this;
    }
    const std::string& Bytes() const { return mBytes; }

private:
    void Align(size_t width) {
        while (mBytes.size() % width != 0) mBytes.push_back('\0');
    }
    void Put(uint32_t value, int width) {
        for (int i = 0; i < width; ++i) mBytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }

    std::string mBytes;
};

}  // namespace tavlin
