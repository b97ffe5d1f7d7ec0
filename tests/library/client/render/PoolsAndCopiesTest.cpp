/*
 * Checks what the engine keeps and copies. Textures, depth surfaces and images given back go to
 * pools that answer later requests of a matching size, while swap chains, fonts and stretching
 * quads are held in caches. The copy tests read surfaces filled with numbered pixels, so that a
 * wrong row or pitch shows as a wrong number. The kernel tests need no engine and check exact
 * values for blocks of a few pixels. The last tests cover the scaling of fonts and text to the
 * target.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "library/client/render/PixelKernels.h"
#include "library/client/render/RenderEngine.h"
#include "library/client/render/RenderTexture.h"
#include "platform/gdi/Image.h"
#include "tests/library/client/render/RenderTestSupport.h"

namespace tavlin::test {
namespace {

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mEngine.CreateDevice()); }

    // A system-memory surface of the size whose pixel (x, y) is y * 1000 + x.
    SurfaceRef NumberedSurface(SIZE size, TextureRef& texture) {
        // The texture can be larger than asked for: 100 x 60 becomes 128 x 64, and the loops
        // number the padding too. While x stays below 1000 a number names one pixel: 59099 is x =
        // 99, y = 59.
        texture = mEngine.GetMemTex(size);
        SurfaceRef surface = mEngine.GetSurface(texture);
        for (d3d::UINT y = 0; y < surface->Height(); ++y)
            for (d3d::UINT x = 0; x < surface->Width(); ++x) surface->Row32(y)[x] = y * 1000 + x;
        return surface;
    }

    ScriptGuard mScript;
    SystemIni mIni;
    LogCapture mLog;
    RenderApplication mApp;
    RenderEngine& mEngine = *mApp.engine;
};

TEST_F(EngineFixture, RenderTexturesComeBackFromThePools) {
    RenderTexture* first = mEngine.CreateRenderTexture(SIZE{100, 60});
    ASSERT_TRUE(first);
    // Bare addresses are enough, as the pooled objects stay alive between the two requests. 100 x
    // 60 and 120 x 50 both round up to 128 x 64, so the second request gets the same pair.
    d3d::IDirect3DTexture9* texture = first->GetTexture().Get();
    d3d::IDirect3DSurface9* depth = first->GetDepthSurf().Get();
    mEngine.ReleaseRenderTexture(first);
    EXPECT_EQ(mEngine.PooledTextureCount(), 1u);
    RenderTexture* second = mEngine.CreateRenderTexture(SIZE{120, 50});  // same 128 x 64 texture
    EXPECT_EQ(second->GetTexture().Get(), texture);
    EXPECT_EQ(second->GetDepthSurf().Get(), depth);
    EXPECT_EQ(mEngine.PooledTextureCount(), 0u);
    mEngine.ReleaseRenderTexture(second);
}

TEST_F(EngineFixture, ATextureOfAnotherFormatIsNeverTakenFromThePool) {
    TextureRef other;
    mEngine.Device()->CreateTexture(128, 64, 1, d3d::D3DUSAGE_RENDERTARGET, d3d::D3DFMT_X8R8G8B8, d3d::D3DPOOL_DEFAULT,
                                    &other, nullptr);
    mEngine.RecycleTex(other);
    // other is still held here, so a new texture cannot get its address by chance. The pool keeps
    // the texture that did not match.
    EXPECT_NE(mEngine.GetTargetTex(SIZE{100, 60}).Get(), other.Get());
    EXPECT_EQ(mEngine.PooledTextureCount(), 1u);
}

TEST_F(EngineFixture, ImagesKeepTheirOrientationAndPixels) {
    std::unique_ptr<CImage> bottomUp = mEngine.CreateImage(SIZE{320, 240});
    std::unique_ptr<CImage> topDown = mEngine.CreateTopDownImage(SIZE{-320, 240});
    ASSERT_TRUE(bottomUp && topDown);
    // A negative pitch means that the rows lie in memory from the bottom up. The sign of the width
    // asked for is dropped: -320 gives 320.
    EXPECT_LT(bottomUp->GetPitch(), 0);
    EXPECT_GT(topDown->GetPitch(), 0);
    EXPECT_EQ(topDown->GetWidth(), 320);
    topDown->GetBits()[0] = 0x5A;
    CImage* kept = topDown.get();
    mEngine.RecycleImage(topDown);
    mEngine.RecycleImage(bottomUp);
    EXPECT_EQ(topDown, nullptr);
    // With both images in the pool, a height of -240 brings back the top-down one and leaves the
    // other. Its marker byte is still there, so a recycled image comes with old pixels.
    std::unique_ptr<CImage> again = mEngine.CreateImage(SIZE{320, -240});
    EXPECT_EQ(again.get(), kept);
    EXPECT_EQ(again->GetBits()[0], 0x5A);
    EXPECT_EQ(mEngine.PooledImageCount(), 1u);
}

// The running application's engine with the option's pool limit, its log captured.
struct LimitedPools {
    explicit LimitedPools(int32_t limit)
        : ini("[ConstOption]\nRENDER_POOL_LIMIT=" + std::to_string(limit) + "\n") {}
    // The option file is declared before app, so the limit is in place when the application and
    // its engine are built.
    ScriptGuard script;
    SystemIni ini;
    LogCapture log;
    RenderApplication app;
};

// A pool keeps at most RENDER_POOL_LIMIT free objects; one more given back is freed, logged.
TEST(EnginePoolLimitTest, AFullPoolFreesWhatIsGivenBack) {
    LimitedPools pools(2);
    const LogCapture& log = pools.log;
    RenderEngine& engine = *pools.app.engine;
    ASSERT_TRUE(engine.CreateDevice());
    std::vector<RenderTexture*> textures;
    std::vector<std::unique_ptr<CImage>> images;
    // Three sizes against a limit of two: the objects of 32 and 64 are kept and those of 128 are
    // freed when given back.
    for (int32_t side : {32, 64, 128}) {
        textures.push_back(engine.CreateRenderTexture(SIZE{side, side}));
        images.push_back(engine.CreateImage(SIZE{side, side}));
        ASSERT_TRUE(textures.back() && images.back());
    }
    for (RenderTexture*& texture : textures) engine.ReleaseRenderTexture(texture);
    for (std::unique_ptr<CImage>& image : images) engine.RecycleImage(image);
    EXPECT_EQ(engine.PooledTextureCount(), 2u);
    EXPECT_EQ(engine.PooledDepthSurfaceCount(), 2u);
    EXPECT_EQ(engine.PooledImageCount(), 2u);
    // Freed without a line at the levels a member's client logs.
    EXPECT_FALSE(log.Has(LogLevel::Notice, "pool full, object freed"));
    EXPECT_FALSE(log.Has(LogLevel::Info, "pool full, object freed"));
    EXPECT_TRUE(log.Has(LogLevel::Debug, "pool full, object freed"));
    // A request for the freed size creates anew.
    RenderTexture* again = engine.CreateRenderTexture(SIZE{128, 128});
    ASSERT_TRUE(again);
    engine.ReleaseRenderTexture(again);
}

// A pool stays full while figures change size every frame: of thousands of frees, each pool logs its
// first and then one line a thousand, with the count, even at the most talkative level.
TEST(EnginePoolLimitTest, ManyFreesFromAFullPoolLogAFewLines) {
    LimitedPools pools(1);
    RenderEngine& engine = *pools.app.engine;
    ASSERT_TRUE(engine.CreateDevice());
    constexpr int32_t kFrees = 2500;
    // Each round gives back two of each kind to pools of one, so the first is kept and the second
    // freed. Only the first round creates both; later ones take one from the pool. 2501 rounds
    // make 2501 frees in each pool, enough to reach the 2001st but not the 3001st.
    for (int32_t i = 0; i <= kFrees; ++i) {
        RenderTexture* texture = engine.CreateRenderTexture(SIZE{16, 16});
        std::unique_ptr<CImage> image = engine.CreateImage(SIZE{16, 16});
        ASSERT_TRUE(texture && image);
        // A second of each, given back while the first is in the pool.
        RenderTexture* other = engine.CreateRenderTexture(SIZE{16, 16});
        std::unique_ptr<CImage> otherImage = engine.CreateImage(SIZE{16, 16});
        ASSERT_TRUE(other && otherImage);
        engine.ReleaseRenderTexture(texture);
        engine.RecycleImage(image);
        engine.ReleaseRenderTexture(other);
        engine.RecycleImage(otherImage);
    }
    std::vector<std::string> lines;
    for (const LogCapture::Line& line : pools.log.Lines())
        if (line.text.find("pool full, object freed") != std::string::npos) lines.push_back(line.text);
    // Three pools, each at its 1st, 1001st and 2001st free.
    ASSERT_EQ(lines.size(), 9u);
    // The space after the number keeps freed=1 from matching freed=1001.
    EXPECT_NE(lines[0].find("freed=1 "), std::string::npos) << lines[0];
    EXPECT_NE(lines.back().find("freed=2001 "), std::string::npos) << lines.back();
    EXPECT_EQ(engine.PooledTextureCount(), 1u);
    EXPECT_EQ(engine.PooledImageCount(), 1u);
}

TEST_F(EngineFixture, OneSwapChainPerSize) {
    SwapChainRef first = mEngine.GetSwapChain(SIZE{64, 48});
    ASSERT_TRUE(first);
    EXPECT_EQ(mEngine.GetSwapChain(SIZE{64, 48}), first);
    EXPECT_FALSE(mEngine.GetSwapChain(SIZE{32, 48}) == first);
}

TEST_F(EngineFixture, ReadBackFitTable) {
    TextureRef texture;
    SurfaceRef surface = NumberedSurface(SIZE{100, 60}, texture);  // a 128 x 64 surface
    std::vector<uint8_t> buffer(100 * 60 * 4);
    // The 28 pixels of padding in each surface row are left out, so pixel (99, 59) lands at index
    // 59 * 100 + 99 = 5999 of the buffer.
    EXPECT_EQ(mEngine.CopyDataFromSurfaceToBuff(surface, buffer, 100, 60, 4), d3d::S_OK);
    uint32_t pixel = 0;
    std::memcpy(&pixel, &buffer[(59 * 100 + 99) * 4], 4);
    EXPECT_EQ(pixel, 59099u);
    auto bitmap = gdi::Bitmap::Create(100, 60, true);
    // Unlike the plain copy, the bitmap and fast copies refuse a surface with padding; here 128 x
    // 64 does not match 100 x 60.
    EXPECT_EQ(mEngine.CopyDataFromSurfaceToBitmap(surface, bitmap.get(), 100, 60, 4), d3d::E_FAIL);
    EXPECT_EQ(mEngine.CopyDataFromSurfaceToBuffFast(surface, buffer, 100, 60, 4), d3d::E_FAIL);
    // The buffer has room for 65 rows but the surface has only 64, so the request fails. The pitch
    // in the log is 128 * 4 = 512, and the failed call must leave the surface unlocked.
    std::vector<uint8_t> tall(100 * 65 * 4);
    EXPECT_EQ(mEngine.CopyDataFromSurfaceToBuff(surface, tall, 100, 65, 4), d3d::E_FAIL);
    EXPECT_TRUE(mLog.Has(LogLevel::Debug, "No fit size + memRect.Pitch=512 width=100 height=65 colorFormatLength=4 "));
    EXPECT_FALSE(surface->IsLocked());
}

TEST_F(EngineFixture, ExactFitCopiesAndSmallDestinations) {
    TextureRef texture;
    SurfaceRef surface = NumberedSurface(SIZE{64, 32}, texture);
    std::vector<uint8_t> buffer(64 * 32 * 4);
    // The surface has exactly this size, with no padding, so the fast and the bitmap copy succeed.
    EXPECT_EQ(mEngine.CopyDataFromSurfaceToBuffFast(surface, buffer, 64, 32, 4), d3d::S_OK);
    auto bitmap = gdi::Bitmap::Create(64, 32, true);
    EXPECT_EQ(mEngine.CopyDataFromSurfaceToBitmap(surface, bitmap.get(), 64, 32, 4), d3d::S_OK);
    EXPECT_EQ(bitmap->Pixel(63, 31), 31063u);
    // One row short: the surface fits, so it is the size of the destination that makes both copies
    // fail.
    std::vector<uint8_t> small(64 * 31 * 4);
    EXPECT_EQ(mEngine.CopyDataFromSurfaceToBuff(surface, small, 64, 32, 4), d3d::E_FAIL);
    EXPECT_EQ(mEngine.CopyDataFromSurfaceToBuffFast(surface, small, 64, 32, 4), d3d::E_FAIL);
}

TEST_F(EngineFixture, BottomUpImagesAreRefusedBeforeLocking) {
    TextureRef texture;
    SurfaceRef surface = NumberedSurface(SIZE{32, 32}, texture);
    std::unique_ptr<CImage> image = mEngine.CreateImage(SIZE{32, 32});
    // The image has a negative pitch, which the copy refuses; a top-down image of the same size is
    // accepted.
    EXPECT_EQ(mEngine.CopyDataFromSurfaceToCImage(surface, image.get(), 32, 32, 4), d3d::E_FAIL);
    EXPECT_TRUE(mLog.Has(LogLevel::Error, "cant copy with pitch < 0"));
    std::unique_ptr<CImage> topDown = mEngine.CreateTopDownImage(SIZE{32, 32});
    EXPECT_EQ(mEngine.CopyDataFromSurfaceToCImage(surface, topDown.get(), 32, 32, 4), d3d::S_OK);
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(topDown->GetPixelAddress(5, 7)), 7005u);
}

TEST(PixelKernelTest, ReductionsWithAndWithoutKey) {
    const uint32_t key = 0xFF000000;
    // One 2 x 2 block: two keyed pixels.
    const uint32_t from[4] = {key, 0x80402010, key, 0x00804020};
    uint32_t to = 0;
    // Two of the four pixels match the key, so alpha becomes 0x80, counted from the keyed pixels
    // and not taken from the pixels' own alpha. The colours of the other two are summed and
    // divided by four, not two, so they come out already weighted by coverage: red is (0x40 +
    // 0x80) / 4 = 0x30, and the result is 0x8030180C.
    ScaleTransparenceBuffToBuff(from, 2, &to, 1, 1, key);
    EXPECT_EQ(to, 0x80000000u | ((0x40 + 0x80) >> 2) << 16 | ((0x20 + 0x40) >> 2) << 8 | ((0x10 + 0x20) >> 2));
    // This form takes no key and averages the alpha bytes as they are: 0x27E / 4 = 0x9F.
    ScaleTransparenceBuffToBuffSimd(from, 2, &to, 1, 1);
    EXPECT_EQ(to >> 24, (0xFFu + 0x80 + 0xFF + 0x00) >> 2);
    const uint32_t keys[] = {0, 1, 3, 4};
    // Each keyed pixel takes 64 from 256, and the full 256 is held at 255: one gives 192, three
    // give 64, four give 0.
    const uint32_t alphas[] = {255, 192, 64, 0};
    for (int i = 0; i < 4; ++i) {
        uint32_t block[4] = {1, 1, 1, 1};
        for (uint32_t k = 0; k < keys[i]; ++k) block[k] = key;
        ScaleTransparenceBuffToBuff(block, 2, &to, 1, 1, key);
        EXPECT_EQ(to >> 24, alphas[i]) << keys[i];
    }
}

TEST(PixelKernelTest, SmoothingOfAKeyedPixel) {
    const uint32_t c = 0xFF306090;
    // Corners and centre keyed (black), edge neighbours of colour c.
    const uint32_t from[9] = {0, c, 0, c, 0, c, 0, c, 0};
    uint32_t to[9] = {};
    CopyTransparenceBuffToBuff(from, to, 3, 3, 0);
    // A keyed centre between four coloured edge neighbours takes their colour at about half alpha,
    // which softens the outline.
    EXPECT_EQ(to[4], 127u << 24 | (c & 0xFFFFFF));
    EXPECT_EQ(to[0], 0u);  // the border is not written
    const uint32_t plain[9] = {0, 0, 0, 0, c, 0, 0, 0, 0};
    CopyTransparenceBuffToBuff(plain, to, 3, 3, 0);
    // A pixel that is not the key is copied as it is, even with keyed pixels all round.
    EXPECT_EQ(to[4], c);
    const uint32_t allKeyed[9] = {};
    CopyTransparenceBuffToBuff(allKeyed, to, 3, 3, 0);
    // to[4] still held the opaque c from the call before, so a zero alpha shows that the pixel was
    // written.
    EXPECT_EQ(to[4] >> 24, 0u);
}

TEST_F(EngineFixture, StretchQuadCoordinatesAndCache) {
    RenderTexture* source = mEngine.CreateRenderTexture(SIZE{100, 60});
    RenderTexture* target = mEngine.CreateRenderTexture(SIZE{100, 60});
    ASSERT_TRUE(source && target);
    ASSERT_EQ(mEngine.StretchRect(source->GetTexture(), source->GetRect(), target->GetTexture(), RECT{0, 0, 50, 30},
                                  d3d::D3DTEXF_LINEAR),
              d3d::S_OK);
    const StretchCacheEntry* entry = mEngine.FindStretchEntry(source->GetRect(), RECT{0, 0, 50, 30});
    ASSERT_TRUE(entry);
    const auto* vertices = reinterpret_cast<const Vertex2d*>(entry->mVb->Data());
    // The quad reads only the used part of the 128 x 64 texture: u ends at 100 / 128 = 0.78125 and
    // v at 60 / 64 = 0.9375.
    EXPECT_FLOAT_EQ(vertices[1].u, 0.78125f);
    EXPECT_FLOAT_EQ(vertices[2].v, 0.9375f);
    EXPECT_FLOAT_EQ(vertices[2].x, 50.0f);
    d3d::DWORD filter = 0;
    mEngine.Device()->GetSamplerState(0, d3d::D3DSAMP_MINFILTER, &filter);
    EXPECT_EQ(filter, d3d::D3DTEXF_LINEAR);
    mEngine.StretchRect(source->GetTexture(), source->GetRect(), target->GetTexture(), RECT{0, 0, 50, 30},
                        d3d::D3DTEXF_LINEAR);
    EXPECT_EQ(mEngine.StretchCacheSize(), 1u);
    // Source and target rectangles are now the same size, so the linear filter asked for gives way
    // to none and pixels are not blended.
    mEngine.StretchRect(source->GetTexture(), source->GetRect(), target->GetTexture(), source->GetRect(),
                        d3d::D3DTEXF_LINEAR);
    mEngine.Device()->GetSamplerState(0, d3d::D3DSAMP_MINFILTER, &filter);
    EXPECT_EQ(filter, d3d::D3DTEXF_NONE);
    mEngine.Device()->GetSamplerState(0, d3d::D3DSAMP_ADDRESSU, &filter);
    EXPECT_EQ(filter, d3d::D3DTADDRESS_WRAP);
    mEngine.ReleaseRenderTexture(source);
    mEngine.ReleaseRenderTexture(target);
}

TEST_F(EngineFixture, FontsAreScaledAndCachedPerDescription) {
    const DxFontKey key{"", SIZE{256, 256}, SIZE{512, 512}, 12, 0};
    FontRef font = mEngine.GetDxFont(key);
    ASSERT_TRUE(font);
    dx::D3DXFONT_DESCA desc;
    font->GetDescA(&desc);
    // The height follows the scale from 256 to 512: 12 * 512 / 256 = 24.
    EXPECT_EQ(desc.Height, 24);
    EXPECT_EQ(desc.Weight, 500u);
    EXPECT_EQ(mEngine.GetDxFont(key).Get(), font.Get());
    mEngine.GetDxFont(DxFontKey{"", SIZE{256, 256}, SIZE{256, 256}, 12, 0});
    EXPECT_EQ(mEngine.FontCount(), 2u);
}

// The caches let go of what they hold (the device's reset); fonts and swap chains also one by one.
TEST_F(EngineFixture, ReleasingTheCachesLetsGoOfWhatTheyHold) {
    RenderTexture* texture = mEngine.CreateRenderTexture(SIZE{100, 60});
    ASSERT_TRUE(texture);
    mEngine.ReleaseRenderTexture(texture);
    const SwapChainRef chain = mEngine.GetSwapChain(SIZE{64, 48});
    const gdi::BitmapPtr bitmap = mEngine.GetBitmap(32, 32);
    const DxFontKey key{"", SIZE{256, 256}, SIZE{256, 256}, 12, 0};
    const FontRef font = mEngine.GetDxFont(key);
    ASSERT_TRUE(chain && bitmap && font);
    // chain, bitmap and font hold the old objects to the end of the test, so a new object cannot
    // reuse an old address and pass for it.
    EXPECT_EQ(mEngine.ReleaseCaches(), d3d::S_OK);
    EXPECT_EQ(mEngine.PooledTextureCount(), 0u);
    EXPECT_NE(mEngine.GetBitmap(32, 32), bitmap);
    EXPECT_FALSE(mEngine.GetSwapChain(SIZE{64, 48}) == chain);
    EXPECT_EQ(mEngine.FontCount(), 1u);  // fonts are not a cache of the device's memory

    const SwapChainRef second = mEngine.GetSwapChain(SIZE{64, 48});
    mEngine.ReleaseSwapChains();
    EXPECT_FALSE(mEngine.GetSwapChain(SIZE{64, 48}) == second);
    mEngine.ReleaseDxFonts();
    EXPECT_EQ(mEngine.FontCount(), 0u);
    EXPECT_NE(mEngine.GetDxFont(key).Get(), font.Get());
}

TEST_F(EngineFixture, TextRectangleIsScaledToTheTarget) {
    RenderTexture* target = mEngine.CreateRenderTexture(SIZE{512, 512});
    ASSERT_TRUE(target);
    target->SetRenderTarget();
    SurfaceRef surface = mEngine.GetSurface(target->GetTexture());
    mEngine.BeginDraw();
    mEngine.ClearColor(0xFF000000);
    // The rectangle doubles with the target, from 10..110 to 20..220 across and from 20..40 to
    // 40..80 down. The long row of letters does not fit in 200 pixels, so it tries both the
    // clipping and the single line.
    const HRESULT hr = mEngine.DrawTextA("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", RECT{10, 20, 110, 40},
                                         SIZE{256, 256}, SIZE{512, 512}, 12, 0, 0, 0xFFFFFFFF, "");
    mEngine.EndDraw();
    EXPECT_EQ(hr, d3d::S_OK);
    // Ink only inside {20, 40, 220, 80}, and on one line although the text is wider.
    bool inside = false;
    bool outside = false;
    // The area scanned reaches past the rectangle on every side, so ink that leaks out or wraps
    // onto a second line is seen.
    for (d3d::UINT y = 0; y < 128; ++y) {
        for (d3d::UINT x = 0; x < 300; ++x) {
            if ((surface->Row32(y)[x] & 0xFFFFFF) == 0) continue;
            (x >= 20 && x < 220 && y >= 40 && y < 80 ? inside : outside) = true;
        }
    }
    // Without this check an empty drawing would pass.
    EXPECT_TRUE(inside);
    EXPECT_FALSE(outside);
    mEngine.ReleaseRenderTexture(target);
}

}  // namespace
}  // namespace tavlin::test
