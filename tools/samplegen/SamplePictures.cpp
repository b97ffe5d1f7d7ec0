#include "tools/samplegen/SamplePictures.h"

#include <cmath>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/TgaCodec.h"

namespace samplegen {

namespace {

void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

uint32_t Shade(uint32_t argb, int step, int steps) {
    uint32_t out = argb & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = (argb >> shift) & 0xFF;
        out |= (c * static_cast<uint32_t>(steps / 2 + step) / static_cast<uint32_t>(steps)) << shift;
    }
    return out;
}

}  // namespace

std::string FlatTga(int width, int height, uint32_t argb) {
    auto bitmap = gdi::Bitmap::Create(width, height, true);
    bitmap->Fill(argb);
    std::vector<uint8_t> bytes;
    gdi::EncodeTga(*bitmap, false, bytes);
    return std::string(bytes.begin(), bytes.end());
}

std::string StripDds(int frameWidth, int height, int frames, uint32_t argb) {
    const int width = frameWidth * frames;
    std::string out = "DDS ";
    Put32(out, 124);                              // header size
    Put32(out, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);   // caps, height, width, pitch, pixel format
    Put32(out, static_cast<uint32_t>(height));
    Put32(out, static_cast<uint32_t>(width));
    Put32(out, static_cast<uint32_t>(width * 4));  // pitch
    Put32(out, 0);                                 // depth
    Put32(out, 0);                                 // mip levels
    for (int i = 0; i < 11; ++i) Put32(out, 0);
    Put32(out, 32);                                // pixel format size
    Put32(out, 0x41);                              // RGB with alpha
    Put32(out, 0);
    Put32(out, 32);
    Put32(out, 0x00FF0000);
    Put32(out, 0x0000FF00);
    Put32(out, 0x000000FF);
    Put32(out, 0xFF000000);
    Put32(out, 0x1000);                            // texture
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) Put32(out, Shade(argb, x / frameWidth, frames));
    }
    return out;
}

std::string ToneWav(int sampleRate, int samples, int frequency) {
    std::string data;
    for (int i = 0; i < samples; ++i) {
        const double v = std::sin(2.0 * 3.14159265358979 * frequency * i / sampleRate);
        Put16(data, static_cast<uint32_t>(static_cast<int16_t>(std::lround(v * 8000.0))) & 0xFFFF);
    }
    std::string out = "RIFF";
    Put32(out, static_cast<uint32_t>(36 + data.size()));
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, 1);  // mono
    Put32(out, static_cast<uint32_t>(sampleRate));
    Put32(out, static_cast<uint32_t>(sampleRate * 2));
    Put16(out, 2);
    Put16(out, 16);
    out += "data";
    Put32(out, static_cast<uint32_t>(data.size()));
    return out + data;
}

}  // namespace samplegen
