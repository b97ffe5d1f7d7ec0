#pragma once

#include <array>
#include <cstdint>

namespace tavlin {

// A GIF palette as the quantisers fill it and the GIF writer reads it: red of entries 0-255,
// then green, then blue, each 0 to 255.
constexpr uint32_t kPaletteSize = 256;
using ColorTable = std::array<uint32_t, 3 * kPaletteSize>;

inline void SetTableColor(ColorTable& table, uint32_t index, uint32_t red, uint32_t green, uint32_t blue) {
    table[index] = red;
    table[kPaletteSize + index] = green;
    table[2 * kPaletteSize + index] = blue;
}

// Components of a colour value laid out as alpha, red, green, blue from the top byte down.
inline uint32_t RedOf(uint32_t colour) { return (colour >> 16) & 0xFF; }
inline uint32_t GreenOf(uint32_t colour) { return (colour >> 8) & 0xFF; }
inline uint32_t BlueOf(uint32_t colour) { return colour & 0xFF; }
inline uint32_t AlphaOf(uint32_t colour) { return colour >> 24; }

// The child of an octree node of the given level (7 at the root) that holds the colour: bit
// 16+level of red, 8+level of green and level of blue. Bit 0 of each component is never used.
inline uint32_t OctreeChildIndex(uint32_t colour, uint32_t level) {
    return (((colour >> (16 + level)) & 1) << 2) | (((colour >> (8 + level)) & 1) << 1) | ((colour >> level) & 1);
}

}  // namespace tavlin
