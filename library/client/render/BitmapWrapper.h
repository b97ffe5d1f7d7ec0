#pragma once

#include <memory>
#include <string>

#include "library/client/render/DxReset.h"
#include "library/client/render/RenderWrapper.h"

namespace tavlin {

// The off-screen target: each frame is drawn into pooled render textures and read back into a 32-bit
// top-down image (bytes blue, green, red, alpha; rows of width × 4 bytes).
class BitmapWrapper : public RenderWrapper, public DxResetBase {
public:
    BitmapWrapper(int width, int height, const RECT* rect = nullptr);
    ~BitmapWrapper() override;

    const SIZE* GetSize() override { return &mSize; }
    bool AfterReset() override { return true; }
    bool BeforeReset() override;

    // The frame's image; the caller owns it from now on, the next frame takes a new one.
    std::unique_ptr<CImage> CacheImage();
    uint8_t* GetImagePtr();
    CImage* GetImage() { return mImage.get(); }
    // A copy of the picture as a bitmap of the target's size; null without a picture.
    gdi::BitmapPtr CreateHBitmap();

protected:
    bool CreateTexture() override;
    bool DestroyTexture() override;
    bool OnMultiSampleBegin() override;
    bool OnNormalSampleBegin() override { return mTextures.SetNormalTarget(); }
    bool OnMultiSampleToNormalSample() override;
    bool OnPresentBegin() override;
    // The frame's image when none is held: the target's size.
    virtual std::unique_ptr<CImage> MakeImage(RenderEngine& engine) { return engine.CreateTopDownImage(mSize); }

    SIZE mSize;
    std::unique_ptr<CImage> mImage;
    PassTextures mTextures;
    RenderTexture* mBackTex = nullptr;
};

// A debugging aid: writes the picture as a BMP file, replacing one of that name; false when the
// file cannot be written.
bool SaveImageToBmpFile(const CImage& image, const std::string& fileName);

}  // namespace tavlin
