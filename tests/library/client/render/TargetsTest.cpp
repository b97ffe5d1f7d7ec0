/*
 * Draws frames into the render targets (bitmap, window, movie and gif) and checks the pixels,
 * sizes and buffers that come out. A RenderHelper points at the target and a DirectRenderItem
 * takes it through one frame: begin, drawing if there is any, reduction to normal size, present,
 * end. For the exports, a MovieTransfer passes the frames on to a recorder that notes their bytes
 * and addresses; for windows the headless screen is read back. Saving a BMP and the order in which
 * a RenderTask draws are checked on their own.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

#include "library/client/export/EncodecBase.h"
#include "library/client/export/EncodecFactory.h"
#include "library/client/export/MovieTransfer.h"
#include "library/client/render/BitmapWrapper.h"
#include "library/client/render/OutputMovieWrapper.h"
#include "library/client/render/RenderItem.h"
#include "library/client/render/RenderTask.h"
#include "library/client/render/WindowWrapper.h"
#include "library/common/ByteBuff.h"
#include "library/common/ClientOptions.h"
#include "library/common/IniConfig.h"
#include "tests/library/client/render/RenderTestSupport.h"
#include "tests/support/TempFolder.h"

namespace tavlin::test {
namespace {

class TargetFixture : public ::testing::Test {
protected:
    // Not done in a constructor, as a fatal assertion needs a function that can return.
    // Constructors of derived fixtures therefore run before there is a device.
    void SetUp() override { ASSERT_TRUE(mEngine.CreateDevice()); }

    // One frame of a scene through a direct item, with nothing drawn: the clear colour only.
    static bool DrawEmptyFrame(RenderWrapper& wrapper) {
        RenderHelper helper;
        helper.wrapper = &wrapper;
        std::unique_ptr<DirectRenderItem> item(DirectRenderItem::Create());
        item->mHelper = &helper;
        item->OneFrameBegin();
        item->MultiSampleToNormalSample();
        item->PresentBegin();
        // Kept until after OneFrameEnd, so the frame is closed also when presenting fails. The
        // result of PresentBegin is dropped, as it is false for a direct item even when the frame
        // goes well.
        const bool presented = item->PresentEnd();
        item->OneFrameEnd();
        return presented;
    }

    ScriptGuard mScript;
    SystemIni mIni{"[DebugOption]\nIsMultiSample=1\n"};
    LogCapture mLog{LogLevel::Error};
    RenderApplication mApp;
    // Bound to the engine inside mApp, so it must stay declared after it.
    RenderEngine& mEngine = *mApp.engine;
};

TEST_F(TargetFixture, BitmapFrameHoldsTheClearColour) {
    for (const char* multiSample : {"1", "0"}) {
        gSysCfg->SetString("DebugOption", "IsMultiSample", multiSample);
        BitmapWrapper bitmap(40, 30);
        EXPECT_TRUE(DrawEmptyFrame(bitmap));
        EXPECT_EQ(bitmap.IsMultiSample(), multiSample[0] == '1');
        ASSERT_TRUE(bitmap.GetImagePtr());
        const uint8_t* pixels = bitmap.GetImagePtr();
        // First and last pixel: the last starts at (29 * 40 + 39) * 4 = 4796 of 4800 bytes. The
        // bytes lie blue, green, red, alpha, so FF F1 CE FF is the colour 0xFFCEF1FF.
        for (size_t at : {size_t{0}, size_t{(29 * 40 + 39) * 4}}) {
            EXPECT_EQ(pixels[at], 0xFF) << multiSample;
            EXPECT_EQ(pixels[at + 1], 0xF1);
            EXPECT_EQ(pixels[at + 2], 0xCE);
            EXPECT_EQ(pixels[at + 3], 0xFF);
        }
        // Every texture went back to the pool (target, doubled, read-back); the second frame made none.
        EXPECT_EQ(mEngine.PooledTextureCount(), 3u);
    }
}

TEST_F(TargetFixture, MultiSamplePassUsesTheDoubledViewport) {
    BitmapWrapper bitmap(128, 64);
    bitmap.AcquireTexture();
    ASSERT_TRUE(bitmap.MultiSampleBegin());
    d3d::D3DVIEWPORT9 viewport;
    mEngine.Device()->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 256u);
    EXPECT_EQ(viewport.Height, 128u);
    EXPECT_TRUE(bitmap.MultiSampleEnd());
    EXPECT_FALSE(bitmap.MultiSampleEnd());  // no scene is open any more
    bitmap.ReleaseTexture();
}

TEST_F(TargetFixture, EndWithoutBeginAndReductionBeforeBegin) {
    BitmapWrapper bitmap(32, 32);
    EXPECT_FALSE(bitmap.MultiSampleEnd());
    // Reducing with nothing drawn is no error, unlike ending a pass that was not begun. Points are
    // doubled even before a frame, while the render size stays the normal one.
    EXPECT_TRUE(bitmap.MultiSampleToNormalSample());
    EXPECT_EQ(bitmap.ToMultiSamplePoint({3, 4}), (d3d::POINT{6, 8}));
    EXPECT_EQ(bitmap.GetRenderSize(), (SIZE{32, 32}));
}

TEST_F(TargetFixture, TheFramesBitmapIsACopyOfItsPicture) {
    BitmapWrapper bitmap(40, 30);
    EXPECT_EQ(bitmap.CreateHBitmap(), nullptr);  // no frame yet
    ASSERT_TRUE(DrawEmptyFrame(bitmap));
    bitmap.GetImagePtr()[(29 * 40 + 39) * 4] = 0x12;  // the last pixel's blue
    const gdi::BitmapPtr copy = bitmap.CreateHBitmap();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Width(), 40);
    EXPECT_EQ(copy->Height(), 30);
    EXPECT_EQ(copy->Row(0)[0], 0xFFCEF1FFu);
    // Blue is the lowest byte of a row value, so the 0x12 written into the picture turns
    // 0xFFCEF1FF into 0xFFCEF112.
    EXPECT_EQ(copy->Row(29)[39], 0xFFCEF112u);
    bitmap.GetImagePtr()[0] = 0;
    EXPECT_EQ(copy->Row(0)[0], 0xFFCEF1FFu);  // a copy, not a view
}

TEST_F(TargetFixture, CachedImageBelongsToTheCaller) {
    BitmapWrapper bitmap(16, 16);
    DrawEmptyFrame(bitmap);
    std::unique_ptr<CImage> first = bitmap.CacheImage();
    ASSERT_TRUE(first);
    EXPECT_EQ(bitmap.GetImagePtr(), nullptr);
    DrawEmptyFrame(bitmap);
    // The image in first is still alive here, so its address cannot be reused and a different
    // pointer proves a new image.
    EXPECT_NE(bitmap.GetImage(), first.get());
}

TEST(SaveImageToBmpFileTest, WritesABmpThatReadsBackPixelForPixel) {
    const TempFolder temp("tavlin-bmp");
    ASSERT_FALSE(temp.Path().empty());
    const std::string folder = temp.Dir();
    const std::string path = folder + "/picture.bmp";
    std::ofstream(path) << "an older file";
    CImage image;
    ASSERT_TRUE(image.Create(5, -3, 32, CImage::createAlphaChannel));
    // Red grows by 50 per column and green by 80 per row, so no two pixels match and a flipped or
    // shifted picture shows. The largest values, 4 * 50 = 200 and 2 * 80 = 160, still fit a byte.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            *reinterpret_cast<uint32_t*>(image.GetPixelAddress(x, y)) = 0xFF000000u | (x * 50) << 16 | (y * 80) << 8 | 7;
    ASSERT_TRUE(SaveImageToBmpFile(image, path));
    std::ifstream file(path, std::ios::binary);
    char magic[2] = {};
    file.read(magic, 2);
    EXPECT_EQ(std::string(magic, 2), "BM");
    CImage loaded;
    ASSERT_TRUE(loaded.Load(path));
    ASSERT_EQ(loaded.GetWidth(), 5);
    ASSERT_EQ(loaded.GetHeight(), 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(*reinterpret_cast<uint32_t*>(loaded.GetPixelAddress(x, y)) & 0xFFFFFF,
                      *reinterpret_cast<uint32_t*>(image.GetPixelAddress(x, y)) & 0xFFFFFF)
                << x << "," << y;
    // A path in a folder that does not exist must be reported as a failure.
    EXPECT_FALSE(SaveImageToBmpFile(image, folder + "/missing/picture.bmp"));
}

TEST_F(TargetFixture, DirectItemPresentBeginIsAlwaysFalse) {
    BitmapWrapper bitmap(16, 16);
    RenderHelper helper;
    helper.wrapper = &bitmap;
    DirectRenderItem item;
    item.mHelper = &helper;
    item.OneFrameBegin();
    EXPECT_FALSE(item.PresentBegin());
    item.OneFrameEnd();
}

// Keeps a copy of every video frame it is given and where its pixels lay; says it reads them later
// when told so.
class FrameRecorder : public EncodecBase {
public:
    // Writes into vectors owned by the test, which must outlive the recorder. The flag is copied,
    // so it stays as it was when the encoder was created.
    FrameRecorder(std::vector<std::vector<uint8_t>>& frames, std::vector<const uint8_t*>& places, bool keeps)
        : mFrames(frames), mPlaces(places), mKeeps(keeps) {}
    bool Init(const EncodecParam& param) override { return EncodecBase::Init(param); }
    bool Start() override { return true; }
    bool End() override { return true; }
    bool Close() override { return true; }
    bool WriteVideoFrame(ByteBuff& frame) override {
        // The bytes are copied because the same buffer may hold the next frame. The address is
        // noted only to be compared, never read through.
        mFrames.emplace_back(frame.GetData(), frame.GetData() + frame.GetSize());
        mPlaces.push_back(frame.GetData());
        return true;
    }
    bool KeepsFramePixels() const override { return mKeeps; }

private:
    std::vector<std::vector<uint8_t>>& mFrames;
    std::vector<const uint8_t*>& mPlaces;
    bool mKeeps;
};

class RecorderFactory : public EncodecFactory {
public:
    RecorderFactory(std::vector<std::vector<uint8_t>>& frames, std::vector<const uint8_t*>& places,
                    const bool& keeps)
        : mFrames(frames), mPlaces(places), mKeeps(keeps) {}
    std::unique_ptr<EncodecBase> Create(RenderFormat::Enum) override {
        return std::make_unique<FrameRecorder>(mFrames, mPlaces, mKeeps);
    }

private:
    std::vector<std::vector<uint8_t>>& mFrames;
    std::vector<const uint8_t*>& mPlaces;
    // A reference, so a change to the fixture's mKeeps reaches the encoders created afterwards.
    const bool& mKeeps;
};

class ExportFixture : public TargetFixture {
protected:
    // The members refer to each other, so their declaration order counts: store, options, factory,
    // transfer, with the frame vectors and mKeeps ahead of the factory.
    ExportFixture()
        : mStore("/nonexistent/system.ini"),
          mOptions(mStore),
          mFactory(mFrames, mPlaces, mKeeps),
          mTransfer(mFactory, mOptions) {
        Begin(mTransfer);
    }
    void Begin(MovieTransfer& transfer) {
        VideoFormat video{40, 30, 10, 6};
        AudioFormat audio{2, 44100, 16};
        transfer.Create(&video, &audio, 8, "out");
        transfer.Start();
    }

    std::vector<std::vector<uint8_t>> mFrames;
    std::vector<const uint8_t*> mPlaces;
    bool mKeeps = true;
    IniConfig mStore;
    ClientOptions mOptions;
    RecorderFactory mFactory;
    MovieTransfer mTransfer;
};

// Frames stay until the export closes only for an encoder that reads them later; for the others
// every frame is drawn into the same image.
TEST_F(ExportFixture, MovieFramesAreWholePicturesKeptOnlyForAnEncoderThatReadsThemLater) {
    for (const bool keeps : {true, false}) {
        SCOPED_TRACE(keeps);
        // Set before Begin, which starts the transfer that gets its encoder from the factory.
        mKeeps = keeps;
        mFrames.clear();
        mPlaces.clear();
        MovieTransfer transfer(mFactory, mOptions);
        Begin(transfer);
        OutputMovieWrapper movie(40, 30);
        movie.SetMovieTransfer(&transfer);
        for (int i = 0; i < 5; ++i) EXPECT_TRUE(DrawEmptyFrame(movie));
        ASSERT_EQ(mFrames.size(), 5u);
        EXPECT_EQ(mFrames[4].size(), 40u * 30u * 4u);
        EXPECT_EQ(mFrames[4][2], 0xCE);
        EXPECT_EQ(movie.FrameImageCount(), keeps ? 5u : 0u);
        // Kept images exist at the same time and so have five different addresses; a reused image
        // shows one address five times.
        EXPECT_EQ(std::set<const uint8_t*>(mPlaces.begin(), mPlaces.end()).size(), keeps ? 5u : 1u);
        movie.CloseExport();
        EXPECT_EQ(movie.FrameImageCount(), 0u);
        transfer.Close();
    }
}

TEST_F(ExportFixture, WithoutTransferFramesAreDropped) {
    // The fixture's mTransfer is running but not handed to the movie, so the frame has nowhere to
    // go: presenting fails and an error is logged.
    OutputMovieWrapper movie(40, 30);
    EXPECT_FALSE(DrawEmptyFrame(movie));
    EXPECT_EQ(movie.FrameImageCount(), 0u);
    EXPECT_TRUE(mLog.Has(LogLevel::Error, "frame dropped"));
}

TEST_F(ExportFixture, GifFramesAreTheClipRectangle) {
    OutputGifWrapper gif(200, 100, RECT{10, 20, 110, 70});
    gif.SetMovieTransfer(&mTransfer);
    EXPECT_TRUE(DrawEmptyFrame(gif));
    ASSERT_EQ(mFrames.size(), 1u);
    // (110 - 10) * (70 - 20) * 4 = 20000 bytes, so index 19999 is the alpha of the last pixel.
    EXPECT_EQ(mFrames[0].size(), 20000u);
    EXPECT_EQ(mFrames[0][19999], 0xFF);
    // No image is kept although mKeeps is true here, unlike for a movie.
    EXPECT_EQ(gif.FrameImageCount(), 0u);
}

TEST_F(ExportFixture, GifClipRectangleStaysInsideThePicture) {
    // The rectangle reaches past the 40 by 30 picture. Cut off there, it runs from 30 to 40 and
    // from 20 to 30, which leaves 10 by 10 pixels.
    OutputGifWrapper gif(40, 30, RECT{30, 20, 60, 50});
    gif.SetMovieTransfer(&mTransfer);
    EXPECT_TRUE(DrawEmptyFrame(gif));
    ASSERT_EQ(mFrames.size(), 1u);
    EXPECT_EQ(mFrames[0].size(), 10u * 10u * 4u);
}

// Draws a textured quad into a window target on every render.
class QuadScene : public IRenderable {
public:
    QuadScene(RenderEngine& engine, WindowWrapper& window) : mEngine(engine), mWindow(window) {
        mTexture = engine.GetMemTex(SIZE{32, 32});
        TextureRef target = engine.GetTex(SIZE{32, 32}, 0, d3d::D3DPOOL_MANAGED);
        SurfaceRef surface = engine.GetSurface(target);
        for (d3d::UINT y = 0; y < 32; ++y)
            for (d3d::UINT x = 0; x < 32; ++x) surface->Row32(y)[x] = 0xFF20C040;
        mTexture = target;
    }
    void Render(uint32_t, uint32_t) override {
        RenderHelper helper;
        helper.wrapper = &mWindow;
        DirectRenderItem item;
        item.mHelper = &helper;
        item.OneFrameBegin();
        // Drawing between this and MultiSampleRenderEnd goes to the doubled picture, 160 by 160
        // for the 80 by 80 window, so the quad from 40 to 120 shows at 20 to 60 of the window.
        item.MultiSampleRenderBegin();
        struct Vertex {
            float x, y, z, rhw, u, v;
        };
        // A quad over the middle of the doubled picture.
        const Vertex quad[4] = {{40, 40, 0.5f, 1, 0, 0}, {120, 40, 0.5f, 1, 1, 0}, {120, 120, 0.5f, 1, 1, 1},
                                {40, 120, 0.5f, 1, 0, 1}};
        d3d::IDirect3DDevice9* device = mEngine.Device();
        // The vertices carry no normals, so lighting goes off. Their XYZRHW positions are already
        // in pixels, and no view or projection matrix applies to them.
        device->SetRenderState(d3d::D3DRS_LIGHTING, d3d::FALSE);
        device->SetTexture(0, mTexture.Get());
        device->SetFVF(d3d::D3DFVF_XYZRHW | d3d::D3DFVF_TEX1);
        device->DrawPrimitiveUP(d3d::D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex));
        device->SetTexture(0, nullptr);
        item.MultiSampleRenderEnd();
        item.MultiSampleToNormalSample();
        item.PresentBegin();
        presented = item.PresentEnd();
        item.OneFrameEnd();
    }
    bool presented = false;

private:
    RenderEngine& mEngine;
    WindowWrapper& mWindow;
    TextureRef mTexture;
};

TEST_F(TargetFixture, HeadlessWindowShowsATexturedQuad) {
    win::HWND view = win::CreateWindowEx(0, "render_test_window", "view", win::WS_POPUP | win::WS_VISIBLE, 100, 50, 80,
                                         80, nullptr, 0, nullptr);
    ASSERT_TRUE(view);
    WindowWrapper window(SIZE{80, 80}, nullptr);
    window.SetWnd(view);
    QuadScene scene(mEngine, window);
    RenderTask task;
    task.AddRenderable(&scene);
    task.Execute(1, 0, 0, 0);
    EXPECT_TRUE(scene.presented);
    const std::vector<uint32_t> screen = win::ComposeScreen(SIZE{400, 300});
    // The window lies at 100, 50 on a screen 400 wide, so its point 40, 40 is at (50 + 40) * 400 +
    // 140. Its point 2, 2 lies outside the quad, which starts at 20.
    EXPECT_EQ(screen[(50 + 40) * 400 + 100 + 40] & 0xFFFFFF, 0x20C040u);  // inside the quad
    EXPECT_EQ(screen[(50 + 2) * 400 + 100 + 2] & 0xFFFFFF, 0xCEF1FFu);    // the clear colour around it
    EXPECT_EQ(screen[10 * 400 + 10] & 0xFFFFFF, 0u);                      // the desktop
    win::DestroyWindow(view);
}

TEST_F(TargetFixture, TwoWindowsOfOneSizeShareASwapChain) {
    const uint32_t colours[2] = {0xFF102030, 0xFF405060};
    win::HWND views[2];
    std::vector<std::unique_ptr<WindowWrapper>> windows;
    for (int i = 0; i < 2; ++i) {
        views[i] = win::CreateWindowEx(0, "render_test_window", "view", win::WS_POPUP | win::WS_VISIBLE, 10 + 50 * i, 10,
                                       32, 32, nullptr, 0, nullptr);
        windows.push_back(std::make_unique<WindowWrapper>(SIZE{32, 32}, nullptr));
        windows[i]->SetWnd(views[i]);
        windows[i]->SetClearColor(colours[i]);
        EXPECT_TRUE(DrawEmptyFrame(*windows[i]));
    }
    EXPECT_EQ(mEngine.GetSwapChain(SIZE{32, 32}), mEngine.GetSwapChain(SIZE{32, 32}));
    // Read after both windows were drawn, so the second frame through a shared swap chain must not
    // have touched the picture of the first.
    for (int i = 0; i < 2; ++i) {
        win::WindowImage image;
        ASSERT_TRUE(win::GetWindowImage(views[i], &image));
        EXPECT_EQ(image.pixels[16 * 32 + 16], colours[i]);
        win::DestroyWindow(views[i]);
    }
}

// Records the order in which it was drawn.
class OrderedRenderable : public IRenderable {
public:
    explicit OrderedRenderable(std::vector<const IRenderable*>& order) : mOrder(order) {}
    void Render(uint32_t, uint32_t) override { mOrder.push_back(this); }

private:
    std::vector<const IRenderable*>& mOrder;
};

TEST(RenderTaskTest, DrawsInAddressOrderWhileRunning) {
    TestApplication app;
    std::vector<const IRenderable*> order;
    // Copies of one prototype, which write to the same order through their reference. A vector
    // stores them side by side, so element 0 has the lower address.
    std::vector<OrderedRenderable> renderables(2, OrderedRenderable(order));
    RenderTask task;
    task.AddRenderable(&renderables[1]);
    task.AddRenderable(&renderables[0]);
    task.AddRenderable(&renderables[0]);
    task.Execute(1, 0, 0, 0);
    // Added in reverse and element 0 twice, yet drawn lowest address first and once each.
    EXPECT_EQ(order, (std::vector<const IRenderable*>{&renderables[0], &renderables[1]}));
    app.running = false;
    task.Execute(1, 0, 0, 0);
    EXPECT_EQ(order.size(), 2u);
}

}  // namespace
}  // namespace tavlin::test
