#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gdi {
class Bitmap;
}

namespace samplegen {

// A picture painted with anti-aliased shapes (16 samples a pixel), colours 0xAARRGGBB blended over
// what is there; coordinates in pixels from the top left.
class Canvas {
public:
    Canvas(int width, int height, uint32_t argb);
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    uint32_t Pixel(int x, int y) const { return mPixels[static_cast<size_t>(y * mWidth + x)]; }

    // Paints where inside(x, y) holds within the box [left, right) x [top, bottom).
    void Fill(float left, float top, float right, float bottom, const std::function<bool(float, float)>& inside,
              uint32_t argb);
    void Ellipse(float cx, float cy, float rx, float ry, uint32_t argb);
    // A stroke of the given width between two points, round at both ends.
    void Line(float x0, float y0, float x1, float y1, float width, uint32_t argb);
    // The part of a ring (radius r, stroke width) between two angles (degrees, 0 to the right, 90 down).
    void Arc(float cx, float cy, float r, float width, float from, float to, uint32_t argb);
    void Rect(float left, float top, float right, float bottom, uint32_t argb);
    // Another canvas placed with its top left at (x, y), pixels copied as they are.
    void Put(const Canvas& other, int x, int y);

    // Uncompressed 32-bit Targa file.
    std::string Tga() const;
    // PNG file with alpha; JPEG file (quality 90, no alpha).
    std::string Png() const;
    std::string Jpeg() const;
    // Uncompressed 32-bit DDS file.
    std::string Dds() const;

private:
    std::shared_ptr<gdi::Bitmap> Bitmap() const;
    void Blend(int x, int y, uint32_t argb, float coverage);
    int mWidth, mHeight;
    std::vector<uint32_t> mPixels;
};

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
