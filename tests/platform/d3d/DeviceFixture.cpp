/*
 * Gives drawing tests a windowless Direct3D device, reads its render target back as pixel words
 * and compares the picture with a stored one. A test calls CreateDevice first, draws, then calls
 * ReadBack or ExpectGolden. The script that steers the device is reset before and after each test,
 * so settings don't carry over.
 */
#include "tests/platform/d3d/DeviceFixture.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace d3d::test {
namespace {

std::string GoldenPath(const std::string& name) {
    const char* root = std::getenv("TAVLIN_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/fixtures/d3d/" + name + ".pam";
}

// PAM with RGB_ALPHA tuples: readable by common image tools for checking by eye.
void WritePam(const std::string& path, const std::vector<uint32_t>& pixels, UINT width, UINT height) {
    std::ofstream out(path, std::ios::binary);
    out << "P7\nWIDTH " << width << "\nHEIGHT " << height << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (uint32_t p : pixels) {
        // Pixel words carry alpha in the top byte while the file wants red first: 0x80102030 is
        // written as 10 20 30 80.
        const char rgba[4] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p),
                              static_cast<char>(p >> 24)};
        out.write(rgba, 4);
    }
}

// Returns false for a missing file, a header without its end line, a zero size or too few pixel
// bytes; the output may then be partly filled.
bool ReadPam(const std::string& path, std::vector<uint32_t>& pixels, UINT& width, UINT& height) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    width = height = 0;
    // Reading the end line also consumes its newline, so the stream stands on the first pixel
    // byte. Other header keys are skipped, so the pixels are taken as four one-byte channels.
    while (std::getline(in, line) && line != "ENDHDR") {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "WIDTH") words >> width;
        if (key == "HEIGHT") words >> height;
    }
    if (!in || width == 0 || height == 0) return false;
    pixels.resize(size_t(width) * height);
    for (uint32_t& p : pixels) {
        unsigned char rgba[4];
        if (!in.read(reinterpret_cast<char*>(rgba), 4)) return false;
        p = uint32_t(rgba[3]) << 24 | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | rgba[2];
    }
    return true;
}

}  // namespace

std::vector<Simd> SimdLevelsOffered() {
    std::vector<Simd> levels;
    // Relies on the levels being declared in rising order. The plain level comes first, and the
    // picture tests use that first entry as their reference.
    for (Simd level : {Simd::kOff, Simd::kSse2, Simd::kAvx2})
        if (level <= BestSimd()) levels.push_back(level);
    return levels;
}

std::string SimdName(Simd level) {
    switch (level) {
        case Simd::kOff: return "Off";
        case Simd::kSse2: return "Sse2";
        default: return "Avx2";
    }
}

void DeviceTest::SetUp() { ResetScript(); }

void DeviceTest::TearDown() {
    if (mDevice) {
        // Release returns the references left, so a texture or buffer that a test forgot to
        // release fails that test here.
        EXPECT_EQ(mDevice->Release(), 0u) << "objects still hold the device";
    }
    if (mD3d) mD3d->Release();
    ResetScript();
}

void DeviceTest::CreateDevice(UINT width, UINT height) {
    mD3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(mD3d, nullptr);
    D3DPRESENT_PARAMETERS parameters;
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
    parameters.Windowed = TRUE;
    parameters.SwapEffect = D3DSWAPEFFECT_COPY;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D16;
    ASSERT_EQ(mD3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                 D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &parameters, &mDevice),
              S_OK);
    // Stored only once the device exists; ExpectGolden takes them as the picture's size.
    mWidth = width;
    mHeight = height;
}

std::vector<uint32_t> DeviceTest::ReadBack() {
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* copy = nullptr;
    EXPECT_EQ(mDevice->GetRenderTarget(0, &target), S_OK);
    D3DSURFACE_DESC desc;
    target->GetDesc(&desc);
    // The size comes from the target itself, since a test may have set one that differs from the
    // back buffer.
    EXPECT_EQ(mDevice->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                                   nullptr),
              S_OK);
    EXPECT_EQ(mDevice->GetRenderTargetData(target, copy), S_OK);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
    std::vector<uint32_t> pixels(size_t(desc.Width) * desc.Height);
    // Copied row by row because the pitch may be wider than the row's pixels.
    for (UINT y = 0; y < desc.Height; ++y)
        std::memcpy(&pixels[size_t(y) * desc.Width], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                    desc.Width * 4);
    copy->UnlockRect();
    copy->Release();
    target->Release();
    return pixels;
}

void DeviceTest::ExpectGolden(const std::string& name, int tolerance) {
    const std::vector<uint32_t> actual = ReadBack();
    const std::string path = GoldenPath(name);
    if (std::getenv("TAVLIN_UPDATE_GOLDEN")) {
        WritePam(path, actual, mWidth, mHeight);
        // In update mode nothing is compared.
        return;
    }
    std::vector<uint32_t> expected;
    UINT width = 0, height = 0;
    ASSERT_TRUE(ReadPam(path, expected, width, height)) << path;
    ASSERT_EQ(width, mWidth);
    ASSERT_EQ(height, mHeight);
    int mismatches = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = (actual[i] >> shift) & 0xFF, e = (expected[i] >> shift) & 0xFF;
            // With a tolerance of 2, 0x40 against 0x42 passes and against 0x43 fails.
            if (std::abs(a - e) > tolerance) {
                // Only the first five wrong pixels are printed, but all are counted, each once
                // because of the break.
                if (++mismatches <= 5)
                    ADD_FAILURE() << name << ": pixel (" << i % mWidth << ", " << i / mWidth << ") is " << std::hex
                                  << actual[i] << ", expected " << expected[i];
                break;
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << name;
}

}  // namespace d3d::test
