#pragma once

#include <cstdint>
#include <string>

namespace samplegen {

// A flat-coloured picture (0xAARRGGBB) as an uncompressed 32-bit Targa file.
std::string FlatTga(int width, int height, uint32_t argb);
// A strip of frames of equal width side by side, each frame a shade of the colour, as an
// uncompressed 32-bit DDS file.
std::string StripDds(int frameWidth, int height, int frames, uint32_t argb);
// The export watermark: a light rounded badge with a play mark and the service's name in
// anti-aliased strokes, as an uncompressed 32-bit Targa file.
std::string WatermarkTga(int width, int height);
// A short 16-bit mono PCM WAV tone.
std::string ToneWav(int sampleRate, int samples, int frequency);

}  // namespace samplegen
