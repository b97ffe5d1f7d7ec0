// The face swap's image adjust window painting a 4000 x 3000 photo behind its mask (headless, into a
// memory picture of the window's 200 x 200) at its smallest, default and largest scale, against
// libgd's gdImageCopyResampled over the same source and destination rectangles with the same mask
// blended on, as the reference in the same run. The program prints the paint/reference time ratio
// of each scale.
#include <benchmark/benchmark.h>
#include <gd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "library/client/resource/Model2dLoader.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/studio/window/ImageAdjustWnd.h"
#include "library/common/ApplicationBase.h"
#include "library/common/EventDispatcher.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/ImageCodec.h"
#include "platform/gdi/WindowDc.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/client/resource/ResourceTestSupport.h"

namespace {

// Generates a photo and a mask, writes them as PNG files for the window to load, and turns the
// same bitmaps into libgd images, so both sides draw from the same pixels. One Studio, built on
// first use, holds the window, the images and both targets; its ok flag decides whether the two
// benchmarks run or skip. An index from 0 to 2 selects the scale and its name. The entry point
// registers a paint and reference pair for each index, runs them all, then divides the medians.
constexpr int32_t kPhotoWidth = 4000, kPhotoHeight = 3000, kSide = 200;

// A smooth photo-like picture: light gradients with a soft disc.
gdi::BitmapPtr Photo() {
    gdi::BitmapPtr photo = gdi::Bitmap::Create(kPhotoWidth, kPhotoHeight, true);
    for (int32_t y = 0; y < kPhotoHeight; ++y) {
        uint32_t* row = photo->Row(y);
        for (int32_t x = 0; x < kPhotoWidth; ++x) {
            const int32_t dx = x - kPhotoWidth / 2, dy = y - kPhotoHeight / 2;
            // The largest sum, at a corner, is 2000 * 2000 + 1500 * 1500 = 6250000, well inside
            // int32_t.
            const bool face = dx * dx + dy * dy < 900 * 900;
            // Each gradient has to stay within a byte, or it would spill into the next channel
            // when packed: r runs from 40 to 199, g from 90 to 209 and b from 200 down to 101.
            const uint32_t r = face ? 0xF0 : 40 + x * 160 / kPhotoWidth, g = face ? 0xC8 : 90 + y * 120 / kPhotoHeight,
                           b = face ? 0xA0 : 200 - (x + y) * 100 / (kPhotoWidth + kPhotoHeight);
            row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    return photo;
}

// The face mask: opaque around an oval hole where the face shows.
gdi::BitmapPtr Mask() {
    gdi::BitmapPtr mask = gdi::Bitmap::Create(kSide, kSide, true);
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            // Scaled so that the oval's edge lies at distance 1, with half axes of 70 and 90
            // pixels. At (100, 100) the sum is 0, inside the hole; at (30, 100) dx is -1 and the
            // sum is 1, already mask.
            const double dx = (x - kSide / 2.0) / 70, dy = (y - kSide / 2.0) / 90;
            // Pixels are either fully clear or fully opaque, with no partial alpha at the edge.
            // The opaque colour equals the background the reference fills in.
            mask->SetPixel(x, y, dx * dx + dy * dy < 1 ? 0x00000000u : 0xFFEBBF93u);
        }
    }
    return mask;
}

bool WritePng(const gdi::Bitmap& bitmap, const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!gdi::EncodeImage(bitmap, gdi::ImageFormat::Png, bytes)) return false;
    // The mask goes into res/image, which may not exist yet under the temporary folder. This
    // overload throws on failure instead of making the function return false.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; its result also
    // counts, since buffered bytes may fail only when flushed.
    return std::fclose(file) == 0 && written;
}

// The window with its photo and mask loaded, on the headless screen, and libgd's copies of both.
class Studio : public tavlin::ApplicationBase {
public:
    Studio() {
        SetInstance(this);
        win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));
        gdi::InstallWindowDcHooks();
        resources->SetLoader(tavlin::LoaderKind::Image,
                             std::make_unique<tavlin::ImageLoader>(resources->GetPromisee(), *resources));
        resources->Init();
        const gdi::BitmapPtr photo = Photo();
        const gdi::BitmapPtr mask = Mask();
        // The photo is loaded by its full path but the mask by a relative one, so the mask has to
        // lie at res/image below the program folder.
        ok = WritePng(*photo, program.Path() + "photo.png") && WritePng(*mask, program.Path() + "res/image/mask.png");
        parent.CreateEx(0, "", "", win::WS_POPUP | win::WS_VISIBLE, {0, 0, 400, 300}, nullptr, 0);
        ok = ok && window.Create({10, 10, 10 + kSide, 10 + kSide}, &parent);
        window.LoadPhotoImage(program.Path() + "photo.png", "");
        window.LoadMaskImage("res/image/mask.png", "");
        // The mask can arrive some ticks after the request. The limit of 200 ticks keeps a failed
        // load from hanging the program; ok then turns false below.
        for (int tick = 0; tick < 200 && !window.GetMask(); ++tick) services.Tick();
        ok = ok && window.GetPhoto() && window.GetMask();
        target = gdi::Bitmap::Create(kSide, kSide, true);
        dc.SelectBitmap(target);
        // The local bitmaps end with the constructor; the libgd copies live on as raw pointers
        // until the destructor frees them.
        gdPhoto = ToGd(*photo);
        gdMask = ToGd(*mask);
        gdTarget = gdImageCreateTrueColor(kSide, kSide);
    }
    // Windows go before the resource manager's Exit, the child before its parent, and the instance
    // is cleared last, so it stays set during the whole teardown.
    ~Studio() override {
        gdImageDestroy(gdPhoto);
        gdImageDestroy(gdMask);
        gdImageDestroy(gdTarget);
        window.DestroyWindow();
        parent.DestroyWindow();
        resources->Exit();
        SetInstance(nullptr);
    }
    tavlin::EventDispatcher* GetEventDispatcher() override { return &dispatcher; }
    tavlin::ResourceManager* GetResourceManager() override { return resources.get(); }
    void Start(int, const char* const*) override {}
    void Stop() override {}
    bool IsRunning() override { return true; }
    int32_t NewSeqId() override { return 1; }

    static gdImagePtr ToGd(const gdi::Bitmap& bitmap) {
        gdImagePtr image = gdImageCreateTrueColor(bitmap.Width(), bitmap.Height());
        gdImageSaveAlpha(image, 1);
        for (int32_t y = 0; y < bitmap.Height(); ++y) {
            for (int32_t x = 0; x < bitmap.Width(); ++x) {
                const uint32_t p = bitmap.Pixel(x, y);
                // libgd's alpha is inverted and has 7 bits: 255 becomes 127 - 127 = 0, opaque, and
                // 0 becomes 127, clear. Writing tpixels directly stores the value as it is, where
                // gdImageSetPixel would blend it.
                image->tpixels[y][x] = gdTrueColorAlpha((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF,
                                                        gdAlphaMax - static_cast<int>((p >> 24) >> 1));
            }
        }
        return image;
    }

    // Declaration order matters here: services takes the folder's path, and resources is created
    // from services.
    tavlin::test::TempFolder program;
    tavlin::test::TestServices services{program.Path()};
    std::shared_ptr<tavlin::ResourceManager> resources =
        tavlin::ResourceManager::Create(services, tavlin::ResourceSettings{false, false, 5, 40});
    tavlin::EventDispatcher dispatcher;
    ui::Wnd parent;
    tavlin::ImageAdjustWnd window;
    gdi::BitmapPtr target;
    gdi::Dc dc;
    gdImagePtr gdPhoto = nullptr, gdMask = nullptr, gdTarget = nullptr;
    bool ok = false;
};

// Both benchmarks call this ahead of their timed loops, so generating and loading the pictures is
// not measured.
Studio& TheStudio() {
    static Studio studio;
    return studio;
}

float ScaleOf(int which) {
    const tavlin::ImageAdjustWnd& window = TheStudio().window;
    return which == 0 ? window.GetMinScale() : which == 1 ? 1.0f : window.GetMaxScale();
}
// The order must match the indices ScaleOf takes.
const char* const kScaleNames[] = {"min", "default", "max"};

void Paint(benchmark::State& state, int which) {
    Studio& studio = TheStudio();
    if (!studio.ok) {
        state.SkipWithError("the photo or the mask did not load");
        return;
    }
    // The window is shared by all scales, so each run sets its own scale and centres the offsets
    // at 0 again.
    studio.window.mSx = studio.window.mSy = ScaleOf(which);
    studio.window.mOx = studio.window.mOy = 0;
    for (auto _ : state) {
        studio.window.DrawImages(studio.dc);
        benchmark::DoNotOptimize(studio.target->Pixel(kSide / 2, kSide / 2));
    }
}

// The reference: the background, the resampled photo over the same rectangles, the mask on top.
void Resampled(benchmark::State& state, int which) {
    Studio& studio = TheStudio();
    if (!studio.ok) {
        state.SkipWithError("the photo or the mask did not load");
        return;
    }
    const float scale = ScaleOf(which);
    gdi::Rect source, dest;
    // Computed once, outside the timed loop, with zero offsets and equal scales as in Paint.
    const bool shows = tavlin::ImageAdjustWnd::PhotoRects({kSide, kSide}, {kPhotoWidth, kPhotoHeight}, 0, 0, scale,
                                                          scale, source, dest);
    const int background = gdTrueColor(0xEB, 0xBF, 0x93);
    for (auto _ : state) {
        // With blending off, the fill and the photo simply replace the last iteration's pixels.
        gdImageAlphaBlending(studio.gdTarget, 0);
        gdImageFilledRectangle(studio.gdTarget, 0, 0, kSide - 1, kSide - 1, background);
        if (shows) {
            gdImageCopyResampled(studio.gdTarget, studio.gdPhoto, dest.left, dest.top, source.left, source.top,
                                 dest.Width(), dest.Height(), source.Width(), source.Height());
        }
        // Blending must be on for the mask: otherwise its clear pixels would overwrite the photo
        // in the hole instead of letting it show.
        gdImageAlphaBlending(studio.gdTarget, 1);
        gdImageCopy(studio.gdTarget, studio.gdMask, 0, 0, 0, 0, kSide, kSide);
        benchmark::DoNotOptimize(gdImageTrueColorPixel(studio.gdTarget, kSide / 2, kSide / 2));
    }
}

}  // namespace

int main(int argc, char** argv) {
    bench::PinToOneCore();
    benchmark::Initialize(&argc, argv);
    for (int which = 0; which < 3; ++which) {
        // The lambdas capture the index by value because they run only after this loop has ended.
        bench::RegisterInterleaved(std::string(kScaleNames[which]) + "/",
                                   {{"paint", [which](benchmark::State& s) { Paint(s, which); }},
                                    {"gdImageCopyResampled", [which](benchmark::State& s) { Resampled(s, which); }}},
                                   5, 200);
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names come from the array itself, so comparing pointers is enough below to get the index
    // back.
    for (const char* name : kScaleNames) {
        const double paint = reporter.MedianCpuTime(std::string(name) + "/paint");
        const double reference = reporter.MedianCpuTime(std::string(name) + "/gdImageCopyResampled");
        // Both medians must be positive, which also keeps the division from having a zero divisor.
        if (paint > 0.0 && reference > 0.0)
            std::printf("scale %s (%.2f): paint %.3f ms, gdImageCopyResampled %.3f ms, paint/reference %.2f\n", name,
                        ScaleOf(name == kScaleNames[0] ? 0 : name == kScaleNames[1] ? 1 : 2), paint, reference,
                        paint / reference);
    }
    benchmark::Shutdown();
    return 0;
}
