/*
 * Captures a rectangle of the composed virtual screen and measures how far it strays from a stored
 * PNG. Both public comparisons take the shot first and then hand it, with the cached reference, to
 * one pixel counter; one returns the bare share, the other turns it into a verdict text that is
 * empty on success. In update mode the text variant writes the shot as the new reference instead
 * of comparing.
 */
#include "tests/tavlin_client/road/ReferencePictures.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <vector>

#include "platform/gdi/ImageCodec.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/win/Display.h"
#include "tests/tavlin_client/Road.h"

namespace tavlin::test {

namespace {

// TAVLIN_SOURCE_DIR has to be set, because the result of getenv goes straight into a std::string.
std::string ReferencePath(const std::string& name) {
    return std::string(std::getenv("TAVLIN_SOURCE_DIR")) + "/tests/tavlin_client/road/pictures/" + name + ".png";
}

// The part of the virtual screen, opaque, and its size.
std::vector<uint32_t> Shoot(const win::RECT& part, win::SIZE& size) {
    const win::SIZE screen = win::GetDisplayBackend().ScreenSize();
    // Clips the part to the screen: on an 800x600 screen, {-10, 5, 30, 25} becomes {0, 5, 30, 25},
    // so size is 30x20 and the first pixel copied is index 5 * 800 + 0 = 4000.
    const win::RECT area{std::max(part.left, 0), std::max(part.top, 0), std::min(part.right, screen.cx),
                         std::min(part.bottom, screen.cy)};
    size = {std::max(area.right - area.left, 0), std::max(area.bottom - area.top, 0)};
    // Callers recognise a part that is wholly off the screen by this empty vector.
    if (size.cx == 0 || size.cy == 0) return {};
    const std::vector<uint32_t> pixels = win::ComposeScreen(screen);
    std::vector<uint32_t> shot(static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy));
    for (int32_t y = 0; y < size.cy; ++y) {
        for (int32_t x = 0; x < size.cx; ++x) {
            shot[static_cast<size_t>(y * size.cx + x)] =
                pixels[static_cast<size_t>((area.top + y) * screen.cx + area.left + x)] | 0xFF000000u;
        }
    }
    return shot;
}

// The decoded reference, read once per process; null when missing or unreadable.
gdi::BitmapPtr Reference(const std::string& name) {
    static std::map<std::string, gdi::BitmapPtr> read;
    const auto found = read.find(name);
    if (found != read.end()) return found->second;
    std::vector<uint8_t> bytes;
    gdi::BitmapPtr bitmap;
    if (gdi::ReadWholeFile(ReferencePath(name), bytes)) bitmap = gdi::DecodeImage(bytes.data(), bytes.size()).bitmap;
    // A null result is cached too, so a reference file that appears later in the same process is
    // not picked up.
    read[name] = bitmap;
    return bitmap;
}

// The share of differing pixels, or a text why none can be given.
double Compare(const std::vector<uint32_t>& shot, win::SIZE size, const gdi::BitmapPtr& reference, int tolerance,
               std::string* why) {
    if (shot.empty()) {
        if (why) *why = "the part is off the screen";
        return 1;
    }
    if (!reference) {
        if (why) *why = "no readable reference";
        // With no comparison possible, the share is 1, as if every pixel differed, which fails any
        // limit below 1.
        return 1;
    }
    if (reference->Width() != size.cx || reference->Height() != size.cy) {
        if (why) {
            std::ostringstream text;
            text << size.cx << "x" << size.cy << " on the screen, " << reference->Width() << "x" << reference->Height()
                 << " in the reference";
            *why = text.str();
        }
        return 1;
    }
    size_t differing = 0;
    for (int32_t y = 0; y < size.cy; ++y) {
        for (int32_t x = 0; x < size.cx; ++x)
            differing += !Near(shot[static_cast<size_t>(y * size.cx + x)], reference->Pixel(x, y), tolerance);
    }
    return static_cast<double>(differing) / static_cast<double>(shot.size());
}

}  // namespace

bool UpdatingReferences() {
    const char* update = std::getenv("TAVLIN_UPDATE_GOLDEN");
    return update && std::string(update) == "1";
}

// Passes no text pointer, so a missing reference, a size mismatch and a complete difference all
// come back as 1.
double ShareDiffering(const std::string& name, const win::RECT& part, int tolerance) {
    win::SIZE size{};
    const std::vector<uint32_t> shot = Shoot(part, size);
    return Compare(shot, size, Reference(name), tolerance, nullptr);
}

std::string CompareWithReference(const std::string& name, const win::RECT& part, double allowedShare,
                                 int tolerance) {
    win::SIZE size{};
    const std::vector<uint32_t> shot = Shoot(part, size);
    if (shot.empty()) return name + ": the part is off the screen";
    // Written before the verdict, so the picture the failure text points to comes from this very
    // shot.
    gdi::WritePixelsPng(PicturePath(name + ".png"), shot, size);
    // Returns before the cached reference is consulted; tolerance and allowedShare play no part
    // here.
    if (UpdatingReferences()) {
        std::filesystem::create_directories(std::filesystem::path(ReferencePath(name)).parent_path());
        return gdi::WritePixelsPng(ReferencePath(name), shot, size) ? std::string()
                                                                     : name + ": cannot write the reference";
    }
    std::string why;
    const double share = Compare(shot, size, Reference(name), tolerance, &why);
    // The limit is inclusive: 6 differing pixels of 600 give 0.01, which passes at 0.01 but at
    // 0.005 is reported as 1 % against 0.5 %.
    if (share <= allowedShare) return {};
    std::ostringstream text;
    text << name << ": ";
    if (!why.empty())
        text << why;
    else
        text << share * 100 << " % of the pixels differ from the reference (at most " << allowedShare * 100
             << " % may)";
    text << "; the screen's part is " << PicturePath(name + ".png") << " (kept when TAVLIN_PICTURE_DIR names a folder)"
         << ", the reference " << ReferencePath(name);
    return text.str();
}

}  // namespace tavlin::test
