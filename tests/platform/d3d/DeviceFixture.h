#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/d3d/Device.h"
#include "platform/d3d/Script.h"
#include "platform/d3d/SpanShader.h"

namespace d3d::test {

// A device with a back buffer of the given size and a D16 depth buffer, on no window.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void CreateDevice(UINT width, UINT height);
    // The current render target as BGRA words, rows top-down.
    std::vector<uint32_t> ReadBack();
    // A texture filled by a function of (x, y) giving 0xAARRGGBB.
    template <typename F>
    IDirect3DTexture9* MakeTexture(UINT width, UINT height, F pixel, D3DPOOL pool = D3DPOOL_MANAGED) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(mDevice->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, pool, &texture, nullptr), S_OK);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
        for (UINT y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < width; ++x) row[x] = pixel(x, y);
        }
        texture->UnlockRect(0);
        return texture;
    }
    // Compares with tests/fixtures/d3d/<name>.pam (each channel within tolerance);
    // TAVLIN_UPDATE_GOLDEN=1 writes the file instead.
    void ExpectGolden(const std::string& name, int tolerance = 2);

    IDirect3D9* mD3d = nullptr;
    IDirect3DDevice9* mDevice = nullptr;
    UINT mWidth = 0, mHeight = 0;
};

// kOff up to BestSimd(), and their names for test names.
std::vector<Simd> SimdLevelsOffered();
std::string SimdName(Simd level);

}  // namespace d3d::test
