#pragma once

#include <cstdint>
#include <string>

#include "library/GifEncoder/ColorTable.h"
#include "library/GifEncoder/GifImage.h"

namespace tavlin {

// Writes animated GIF89a data into a growing byte string: one header, any number of frames,
// one trailer. Keeps no state between calls.
class GifOut {
public:
    // Logical screen of the first frame's size; a table becomes the global colour table; a
    // loop count of 0 or more adds the looping extension. Returns true.
    bool WriteHeader(const GifImage& first, std::string& out, const ColorTable* table, int32_t loopCount);
    // One frame from its index array (mIndexBytes when set, else mIndices): graphic control extension (a negative delay becomes 100,
    // a negative disposal 1), image descriptor, the table as local colour table, LZW data.
    void Add(const GifImage& frame, std::string& out, const ColorTable* table, int32_t delay, int32_t disposal);
    void WriteTrailer(std::string& out);
};

}  // namespace tavlin
