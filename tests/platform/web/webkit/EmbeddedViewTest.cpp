#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/ImageCodec.h"
#include "platform/ui/Log.h"
#include "platform/web/HeadlessEngine.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/platform/web/WebTestSupport.h"
#include "tests/platform/web/webkit/WebKitTestSupport.h"

// Xlib's macros clash with GoogleTest's names: included last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace web {
namespace {

constexpr uint32_t kRed = 0xFF0000;

// The screen as the X server shows it (0xRRGGBB per pixel), with its PNG written for a look.
class Screen {
public:
    explicit Screen(const std::string& display) : mDisplay(XOpenDisplay(display.c_str())) {}
    ~Screen() {
        if (mDisplay) XCloseDisplay(mDisplay);
    }
    bool Open() const { return mDisplay != nullptr; }

    void Capture() {
        const int width = DisplayWidth(mDisplay, DefaultScreen(mDisplay));
        const int height = DisplayHeight(mDisplay, DefaultScreen(mDisplay));
        XImage* image = XGetImage(mDisplay, DefaultRootWindow(mDisplay), 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        mWidth = width;
        mPixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                mPixels[static_cast<size_t>(y * width + x)] = static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
        XDestroyImage(image);
    }

    // The share of pixels of the rectangle within `tolerance` of the colour in every channel.
    double Share(const win::RECT& rect, uint32_t colour, int tolerance = 24) const {
        int near = 0;
        for (int y = rect.top; y < rect.bottom; ++y) {
            for (int x = rect.left; x < rect.right; ++x) {
                const uint32_t pixel = mPixels[static_cast<size_t>(y * mWidth + x)];
                bool close = true;
                for (int shift = 0; shift < 24; shift += 8)
                    close = close && std::abs(static_cast<int>((pixel >> shift) & 0xFF) -
                                              static_cast<int>((colour >> shift) & 0xFF)) <= tolerance;
                near += close ? 1 : 0;
            }
        }
        return static_cast<double>(near) / (rect.Width() * rect.Height());
    }

    void WritePng(const std::string& path) const {
        const int height = static_cast<int>(mPixels.size()) / mWidth;
        auto bitmap = gdi::Bitmap::Create(mWidth, height, true);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bitmap->TopRow() + y * bitmap->Pitch());
            for (int x = 0; x < mWidth; ++x) row[x] = 0xFF000000 | mPixels[static_cast<size_t>(y * mWidth + x)];
        }
        std::vector<uint8_t> png;
        if (gdi::EncodeImage(*bitmap, gdi::ImageFormat::Png, png))
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                        static_cast<std::streamsize>(png.size()));
    }

private:
    ::Display* mDisplay;
    int mWidth = 0;
    std::vector<uint32_t> mPixels;
};

class EmbeddedViewTest : public WebTest {
protected:
    void SetUp() override {
        WebTest::SetUp();
        if (const std::string why = WhyNoEngine(); !why.empty()) GTEST_SKIP() << why;
        ::setenv("DISPLAY", SharedDisplay().c_str(), 1);
        ASSERT_TRUE(win::UseDisplayBackend(win::CreateX11Backend(SharedDisplay())));
        win::WNDCLASS plain;
        plain.lpszClassName = "page";
        plain.lpfnWndProc = &win::DefWindowProc;
        win::RegisterClass(plain);
    }
    void TearDown() override {
        ui::SetLogSink({});
        SetSandboxCheck({});
        mEngine.reset();
        EXPECT_TRUE(PumpEngineUntil([] { return EngineProcessCount() == 0; }));
        WebTest::TearDown();
        win::UseDisplayBackend(win::CreateHeadlessBackend(640, 480));  // the X server may end first
    }

    // Runs the program's message loop (which runs the engine's) until `done`.
    static bool LoopUntil(const std::function<bool()>& done) {
        return PumpEngineUntil([&] {
            Pump();
            return done();
        });
    }

    RecordingEvents mEvents;
    std::unique_ptr<Engine> mEngine;
};

TEST_F(EmbeddedViewTest, PageViewShowsThePageInItsWindowAndFollowsIt) {
    // The box starts blue; the page's script turns it red.
    WritePage("box.html",
              "<body style='margin:0;background:#ffffff'>"
              "<div id='box' style='width:100px;height:60px;background:#0000ff'></div>"
              "<p style='font-size:20px'>text on the page</p>"
              "<script>document.getElementById('box').style.background = '#ff0000';</script></body>");
    win::HWND top = win::CreateWindowEx(0, "page", "page", win::WS_POPUP | win::WS_VISIBLE, 10, 10, 300, 220,
                                        nullptr, 0, nullptr);
    win::HWND view = win::CreateWindowEx(0, "page", "", win::WS_CHILD | win::WS_VISIBLE, 20, 20, 240, 160, top, 1,
                                         nullptr);
    mEngine = CreateEngine(EngineSettings{});
    ASSERT_EQ(dynamic_cast<HeadlessEngine*>(mEngine.get()), nullptr) << "the engine of an X display";
    mEngine->SetEvents(&mEvents);
    mEngine->AttachWindow(view);
    mEngine->Navigate(PageUrl("box.html"));

    Screen screen(SharedDisplay());
    ASSERT_TRUE(screen.Open());
    // The box at the view's place (screen 30,30) and, after a move and a resize, at its new place.
    const win::RECT box{32, 32, 128, 88};
    ASSERT_TRUE(LoopUntil([&] {
        screen.Capture();
        return screen.Share(box, kRed) > 0.95;
    })) << "the page's box did not appear red in the view";
    EXPECT_EQ(mEvents.lines.back(), "document " + PageUrl("box.html"));
    EXPECT_LT(screen.Share(win::RECT{30, 95, 250, 120}, 0xFFFFFF), 0.97) << "no text below the box";
    screen.WritePng(::testing::TempDir() + "tavlin-embedded-view.png");

    win::SetWindowPos(view, nullptr, 150, 100, 140, 100, win::SWP_NOZORDER);
    const win::RECT moved{162, 112, 258, 168};
    EXPECT_TRUE(LoopUntil([&] {
        screen.Capture();
        return screen.Share(moved, kRed) > 0.95 && screen.Share(box, kRed) < 0.05;
    })) << "the view did not follow its window";

    win::ShowWindow(view, win::SW_HIDE);
    EXPECT_TRUE(LoopUntil([&] {
        screen.Capture();
        return screen.Share(moved, kRed) < 0.05;
    })) << "the hidden view still shows";
    win::DestroyWindow(top);
}

TEST_F(EmbeddedViewTest, WithoutItsSandboxAPageViewGetsTheHeadlessEngine) {
    std::vector<std::string> log;
    ui::SetLogSink([&](ui::LogLevel, const std::string& text) { log.push_back(text); });
    SetSandboxCheck([] { return std::string("no namespaces here"); });
    mEngine = CreateEngine(EngineSettings{});
    EXPECT_NE(dynamic_cast<HeadlessEngine*>(mEngine.get()), nullptr);
    mEngine = CreateEngine(EngineSettings{});
    EXPECT_EQ(log, (std::vector<std::string>{
                       "pages are shown without script: the engine's sandbox cannot start: no namespaces here"}));
    EXPECT_EQ(EngineProcessCount(), 0);
}

TEST_F(EmbeddedViewTest, AHiddenViewDrawsItsPageIntoAPicture) {
    win::HWND top = win::CreateWindowEx(0, "page", "page", win::WS_POPUP, 0, 0, 200, 100, nullptr, 0, nullptr);
    win::HWND view = win::CreateWindowEx(0, "page", "", win::WS_CHILD, 0, 0, 120, 80, top, 1, nullptr);
    mEngine = CreateEngine(EngineSettings{});
    mEngine->SetEvents(&mEvents);
    mEngine->AttachWindow(view);
    mEngine->LoadHtml("<body style='margin:0'><div style='width:60px;height:40px;background:#ff0000'></div></body>",
                      "http://127.0.0.1:9/picture");
    ASSERT_TRUE(LoopUntil([&] { return mEvents.lines.size() == 2; }));
    auto picture = gdi::Bitmap::Create(120, 80, true);
    gdi::Dc dc(picture);
    mEngine->Paint(dc, win::RECT{0, 0, 120, 80});
    EXPECT_EQ(picture->Pixel(10, 10), 0xFFFF0000u) << "the page's box, opaque";
    EXPECT_EQ(picture->Pixel(100, 70) >> 24, 0u) << "transparent where the page has no background";
    win::DestroyWindow(top);
}

}  // namespace
}  // namespace web
