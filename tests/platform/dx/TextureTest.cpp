/*
 * Runs the texture, surface and font helpers against a device with a 64 x 32 back buffer. Pictures
 * are written to a temporary folder, loaded through the helpers, and compared by pixel, size,
 * format or mip count; the surface test goes the other way and reads its saved file back as an
 * image. The fixture creates the device before a test and checks its reference count afterwards,
 * so a test has to release what it creates.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/d3d/Script.h"
#include "platform/dx/Font.h"
#include "platform/dx/Texture.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Image.h"
#include "platform/gdi/TgaCodec.h"
#include "tests/support/TempFolder.h"

namespace dx {
namespace {

using namespace d3d;

class D3dxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetScript();
        mD3d = Direct3DCreate9(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS parameters;
        parameters.BackBufferWidth = 64;
        parameters.BackBufferHeight = 32;
        parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
        ASSERT_EQ(mD3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &parameters,
                                     &mDevice),
                  S_OK);
    }
    void TearDown() override {
        // A texture, surface or font that a test forgot, and that still holds the device, makes
        // this count nonzero.
        EXPECT_EQ(mDevice->Release(), 0u);
        mD3d->Release();
    }

    // A 3 x 5 picture: opaque red except a translucent blue pixel at (1, 2) and a magenta one at (2, 4).
    std::string WritePicture() {
        gdi::Image image;
        EXPECT_TRUE(image.Create(3, 5, 32));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 3; ++x) image.GetBitmap()->SetPixel(x, y, 0xFFFF0000);
        image.GetBitmap()->SetPixel(1, 2, 0x800000FF);
        image.GetBitmap()->SetPixel(2, 4, 0xFFFF00FF);
        // Set before saving, as the tests expect the translucency of pixel (1, 2) to survive in
        // the file.
        image.SetHasAlphaChannel(true);
        const std::string path = (mFolder / "picture.png").string();
        EXPECT_TRUE(image.Save(path));
        return path;
    }

    IDirect3D9* mD3d = nullptr;
    IDirect3DDevice9* mDevice = nullptr;
    // Must stay above mFolder: members are initialised in the order of declaration, and mFolder
    // takes its path from here.
    tavlin::test::TempFolder mTemp{"d3dx_test"};
    std::filesystem::path mFolder = mTemp.Path();
};

TEST_F(D3dxTest, CheckTextureRequirementsFillsDefaults) {
    // Zero levels asks for the full chain, whose length follows the larger side: 256, 128 and so
    // on down to 1 are nine levels. A height of 100 is kept and not rounded to a power of two.
    UINT w = D3DX_DEFAULT, h = 100, levels = 0;
    D3DFORMAT format = D3DFMT_FROM_FILE;
    ASSERT_EQ(D3DXCheckTextureRequirements(mDevice, &w, &h, &levels, 0, &format, D3DPOOL_MANAGED), S_OK);
    EXPECT_EQ(w, 256u);
    EXPECT_EQ(h, 100u);
    EXPECT_EQ(levels, 9u);  // 256 down to 1
    EXPECT_EQ(format, D3DFMT_A8R8G8B8);
    // A width above the device's limit is cut down to it, an explicit level count stays, and the
    // height and format may be null.
    w = 9000;
    levels = 1;
    D3DXCheckTextureRequirements(mDevice, &w, nullptr, &levels, 0, nullptr, D3DPOOL_MANAGED);
    EXPECT_EQ(w, SoftwareCaps().MaxTextureWidth);
    EXPECT_EQ(levels, 1u);
}

TEST_F(D3dxTest, TextureFromFileRoundsUpToPowersOfTwo) {
    const std::string path = WritePicture();
    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info;
    ASSERT_EQ(D3DXCreateTextureFromFileExA(mDevice, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_FROM_FILE,
                                           D3DPOOL_DEFAULT, D3DX_DEFAULT, D3DX_FILTER_LINEAR, 0, &info, nullptr,
                                           &texture),
              S_OK);
    // The info describes the picture in the file, 3 x 5, while the texture below has the rounded
    // size, 4 x 8.
    EXPECT_EQ(info.Width, 3u);
    EXPECT_EQ(info.Height, 5u);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 8u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(texture->GetLevelCount(), 1u);
    texture->Release();
}

TEST_F(D3dxTest, TextureFromFileKeepsPixelsAtTheirSizeAndAppliesTheColourKey) {
    const std::string path = WritePicture();
    IDirect3DTexture9* texture = nullptr;
    // D3DX_DEFAULT_NONPOW2 keeps the size of the file, so with no filter the pixels are copied one
    // to one and can be compared exactly. The colour key is the opaque magenta of pixel (2, 4).
    ASSERT_EQ(D3DXCreateTextureFromFileExA(mDevice, path.c_str(), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2,
                                           D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                           D3DX_DEFAULT, 0xFFFF00FF, nullptr, nullptr, &texture),
              S_OK);
    // Each level halves the sides, rounding down but not below 1.
    EXPECT_EQ(texture->GetLevelCount(), 3u);  // 3x5, 1x2, 1x1
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
    EXPECT_EQ(locked.Pitch, 12);
    const auto pixel = [&](int x, int y) {
        // Pitch counts bytes, so the row is found on a byte pointer before x counts whole pixels.
        // The lambda reads locked memory and must not be called after UnlockRect.
        return reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x];
    };
    EXPECT_EQ(pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(pixel(1, 2) & 0xFFFFFF, 0x0000FFu);
    EXPECT_NEAR(double(pixel(1, 2) >> 24), 0x80, 2);  // PNG through libgd keeps 7 bits of alpha
    EXPECT_EQ(pixel(2, 4), 0x00000000u);  // the colour key
    texture->UnlockRect(0);
    texture->Release();
}

TEST_F(D3dxTest, TargaFilesAreReadByTheirName) {
    auto bitmap = gdi::Bitmap::Create(2, 2, true);
    bitmap->SetPixel(0, 0, 0xFF102030);
    bitmap->SetPixel(1, 0, 0x80405060);
    bitmap->SetPixel(0, 1, 0x00000000);
    bitmap->SetPixel(1, 1, 0xFFFFFFFF);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(gdi::EncodeTga(*bitmap, true, bytes));
    // The format has no signature at its start, so the loader has the name to go by; the
    // upper-case extension checks that case does not matter.
    const std::string path = (mFolder / "picture.TGA").string();
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the loader opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info;
    ASSERT_EQ(D3DXCreateTextureFromFileExA(mDevice, path.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_FROM_FILE,
                                           D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &texture),
              S_OK);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY);
    const auto* row0 = static_cast<const uint32_t*>(locked.pBits);
    const auto* row1 = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + locked.Pitch);
    // Four different pixels also show a flipped or mirrored picture. The 2 x 2 size is already a
    // power of two, so nothing is resampled.
    EXPECT_EQ(row0[0], 0xFF102030u);
    EXPECT_EQ(row0[1], 0x80405060u);
    EXPECT_EQ(row1[0], 0x00000000u);
    EXPECT_EQ(row1[1], 0xFFFFFFFFu);
    texture->UnlockRect(0);
    texture->Release();
}

TEST_F(D3dxTest, UnreadableFileFails) {
    // A non-null marker that is never dereferenced: the check below passes only if the failing
    // call writes null.
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(D3DXCreateTextureFromFileA(mDevice, (mFolder / "missing.png").c_str(), &texture), D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);
}

TEST_F(D3dxTest, SavedSurfaceReadsBackTheSamePixels) {
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(mDevice->CreateOffscreenPlainSurface(4, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &surface, nullptr), S_OK);
    const uint32_t pixels[8] = {0xFF000000, 0xFFFFFFFF, 0xFF102030, 0x80405060,
                                0x00000000, 0xFF00FF00, 0xFFFF0000, 0xFF0000FF};
    D3DLOCKED_RECT locked;
    surface->LockRect(&locked, nullptr, 0);
    // Copied row by row, 16 bytes each, because the pitch may be larger than the four pixels of a
    // row.
    for (int y = 0; y < 2; ++y) std::memcpy(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, pixels + 4 * y, 16);
    surface->UnlockRect();
    const std::string path = (mFolder / "saved.png").string();
    ASSERT_EQ(D3DXSaveSurfaceToFile(path.c_str(), D3DXIFF_PNG, surface, nullptr, nullptr), S_OK);
    // Uses the same path on purpose or not, the refused format must leave the PNG intact, since it
    // is loaded below.
    EXPECT_EQ(D3DXSaveSurfaceToFile(path.c_str(), D3DXIFF_DDS, surface, nullptr, nullptr), D3DERR_INVALIDCALL);
    surface->Release();

    gdi::Image image;
    ASSERT_TRUE(image.Load(path));
    ASSERT_EQ(image.GetWidth(), 4);
    for (int i = 0; i < 8; ++i) {
        const uint32_t p = image.GetBitmap()->Pixel(i % 4, i / 4);
        // A fully transparent pixel is held to its alpha alone; its colour is not compared.
        if ((pixels[i] >> 24) == 0)
            EXPECT_EQ(p >> 24, 0u) << i;
        else
            EXPECT_EQ(p & 0xFFFFFF, pixels[i] & 0xFFFFFF) << i;
        EXPECT_NEAR(double(p >> 24), double(pixels[i] >> 24), 2) << i;  // 7-bit alpha of the codec
    }
}

TEST_F(D3dxTest, FontDrawsInsideItsRectangleOnly) {
    D3DXFONT_DESCA desc;
    desc.Height = 16;
    desc.Weight = 500;
    desc.CharSet = 1;
    std::strcpy(desc.FaceName, "WenQuanYi Micro Hei");
    ID3DXFont* font = nullptr;
    ASSERT_EQ(D3DXCreateFontIndirect(mDevice, &desc, &font), S_OK);
    // A black background makes each pixel with any colour part of the text.
    mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);

    RECT measured{0, 0, 0, 0};
    // With DT_CALCRECT the call measures the text and writes the size into the rectangle; -1 means
    // the string ends at its terminator.
    EXPECT_GT(font->DrawTextA(nullptr, "Hi", -1, &measured, 0x400 /* DT_CALCRECT */, 0xFFFFFFFF), 0);
    EXPECT_GT(measured.right, 0);

    RECT rect{10, 4, 40, 28};
    EXPECT_GT(font->DrawTextA(nullptr, "Hi", -1, &rect, 0x1 | 0x4 | 0x20, 0xFFFFFF00), 0);  // centred, one line
    IDirect3DSurface9* target = nullptr;
    mDevice->GetRenderTarget(0, &target);
    int inside = 0, outside = 0;
    for (UINT y = 0; y < target->Height(); ++y) {
        for (UINT x = 0; x < target->Width(); ++x) {
            if ((target->Row32(y)[x] & 0xFFFFFF) == 0) continue;
            // Right and bottom are exclusive, so column 40 and row 28 already count as outside.
            // The rectangle leaves a margin on all four sides of the target where spilled pixels
            // would show.
            const bool in = int32_t(x) >= rect.left && int32_t(x) < rect.right && int32_t(y) >= rect.top &&
                            int32_t(y) < rect.bottom;
            (in ? inside : outside)++;
            // Blending yellow over black at glyph edges dims red and green but cannot add blue.
            EXPECT_EQ(target->Row32(y)[x] & 0xFF, 0u) << "yellow text has no blue";
        }
    }
    target->Release();
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0);
    font->Release();
}

}  // namespace
}  // namespace dx
