/*
 * Serves skin pictures from a folder by element id, hands out backgrounds as integer handles and
 * records the skin asked for each window. Picture lookups go through a cache that also remembers
 * misses and counts decoded bytes against a budget. One mutex guards the maps and the byte count.
 * Picture, LoadPicture and LoadFilePicture expect it to be held already, since a thread cannot
 * lock a std::mutex twice.
 */
#include "platform/skin/SkinLibrary.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/gdi/ImageCodec.h"
#include "platform/win/Window.h"

namespace skin {

namespace fs = std::filesystem;

SkinLibrary& SkinLibrary::Instance() {
    static SkinLibrary library;
    return library;
}

bool SkinLibrary::LoadSkin(const std::string& folderOrFile) {
    std::error_code ec;
    fs::path path(folderOrFile);
    if (!fs::is_directory(path, ec)) {
        // A skin file is not opened: "a/blue.skn" merely leads to the folder "a/blue".
        path.replace_extension();
        if (!fs::is_directory(path, ec)) return false;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mFolder = path.string();
    // Cached pictures belong to the old folder. Backgrounds already created keep theirs through
    // their own pointers.
    mPictures.clear();
    mPictureBytes = 0;
    return true;
}

gdi::BitmapPtr SkinLibrary::LoadFilePicture(int32_t elementId) const {
    // This test also keeps the subtraction below from wrapping after the budget was lowered under
    // what is already kept.
    if (mFolder.empty() || mPictureBytes >= mPictureBudget) return nullptr;
    // Refused from its header, before decoding, when it would pass the budget.
    const uint64_t room = (mPictureBudget - mPictureBytes) / sizeof(uint32_t);
    // The order decides which file wins; one that cannot be read or decoded gives way to the next
    // extension.
    for (const char* ext : {".png", ".bmp", ".jpg", ".gif", ".dds"}) {
        const fs::path file = fs::path(mFolder) / (std::to_string(elementId) + ext);
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) continue;
        std::vector<uint8_t> bytes;
        if (!gdi::ReadWholeFile(file.string(), bytes)) continue;
        gdi::DecodedImage decoded = gdi::DecodeImage(bytes.data(), bytes.size(), std::min(room, gdi::kDefaultMaxPixels));
        if (decoded.bitmap) return std::move(decoded.bitmap);
    }
    return nullptr;
}

gdi::BitmapPtr SkinLibrary::Picture(int32_t elementId) {
    auto it = mPictures.find(elementId);
    if (it != mPictures.end()) return it->second;
    gdi::BitmapPtr picture = LoadFilePicture(elementId);
    if (picture) mPictureBytes += size_t(picture->Width()) * size_t(picture->Height()) * sizeof(uint32_t);
    // Null is stored too, so a missing picture costs the disk search only once until the cache is
    // cleared.
    mPictures.emplace(elementId, picture);
    return picture;
}

gdi::BitmapPtr SkinLibrary::ControlPicture(int32_t elementId) {
    std::lock_guard<std::mutex> lock(mMutex);
    return Picture(elementId);
}

// The 1 x 1 bitmap is made anew on each call and is neither cached nor counted, so a changed plain
// colour shows in later backgrounds.
gdi::BitmapPtr SkinLibrary::LoadPicture(int32_t elementId) {
    if (gdi::BitmapPtr picture = Picture(elementId)) return picture;
    auto plain = gdi::Bitmap::Create(1, 1, true);
    // PixelOf gives alpha 0, so full alpha is added here.
    if (plain) plain->Fill(gdi::PixelOf(mPlainColor) | 0xFF000000u);
    return plain;
}

int32_t SkinLibrary::CreateBackground(int32_t backgroundId) {
    if (backgroundId < kBackgroundIdOffset) return 0;
    std::lock_guard<std::mutex> lock(mMutex);
    auto picture = LoadPicture(backgroundId - kBackgroundIdOffset);
    if (!picture) return 0;
    // Handles start at 1, which leaves 0 free to mean failure.
    const int32_t handle = mNextHandle++;
    mBackgrounds.emplace(handle, std::move(picture));
    return handle;
}

void SkinLibrary::ReleaseBackground(int32_t handle) {
    std::lock_guard<std::mutex> lock(mMutex);
    mBackgrounds.erase(handle);
}

bool SkinLibrary::DrawBackground(int32_t handle, gdi::Dc& dc, const gdi::Rect* rect) {
    gdi::BitmapPtr picture;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto it = mBackgrounds.find(handle);
        if (it == mBackgrounds.end() || rect == nullptr) return false;
        // The copied pointer keeps the picture alive if another thread releases the handle during
        // the drawing, which runs without the lock.
        picture = it->second;
    }
    if (rect->IsEmpty()) return true;
    gdi::Dc source(picture);
    const int32_t mode = dc.SetStretchBltMode(gdi::HALFTONE);
    const bool ok = dc.StretchBlt(rect->left, rect->top, rect->Width(), rect->Height(), source, 0, 0,
                                  picture->Width(), picture->Height(), gdi::SRCCOPY);
    dc.SetStretchBltMode(mode);
    return ok;
}

bool SkinLibrary::SetWindowSkin(win::HWND hwnd, int32_t type, int32_t id, int32_t flag) {
    if (!win::IsWindow(hwnd)) return false;
    std::lock_guard<std::mutex> lock(mMutex);
    WindowSkin& skin = mWindows[hwnd];
    skin.type = type;
    skin.id = id;
    skin.flag = flag;
    // A new skin lifts an earlier exclusion, while frameButtonId keeps its value.
    skin.excluded = false;
    return true;
}

bool SkinLibrary::SetFrameButtonSkin(win::HWND hwnd, int32_t, int32_t id, int32_t) {
    if (!win::IsWindow(hwnd)) return false;
    std::lock_guard<std::mutex> lock(mMutex);
    mWindows[hwnd].frameButtonId = id;
    return true;
}

bool SkinLibrary::RemoveWindowSkin(win::HWND hwnd) {
    if (!win::IsWindow(hwnd)) return false;
    std::lock_guard<std::mutex> lock(mMutex);
    // The entry is marked rather than erased, so GetWindowSkin can tell a removed skin from one
    // that was not set.
    mWindows[hwnd] = WindowSkin{0, 0, 0, 0, true};
    return true;
}

std::optional<WindowSkin> SkinLibrary::GetWindowSkin(win::HWND hwnd) const {
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mWindows.find(hwnd);
    if (it == mWindows.end()) return std::nullopt;
    return it->second;
}

// mFolder stays, so pictures can be loaded again, and mNextHandle stays, so an old handle does not
// match a new background.
void SkinLibrary::ExitSkin() {
    std::lock_guard<std::mutex> lock(mMutex);
    mBackgrounds.clear();
    mWindows.clear();
    mPictures.clear();
    mPictureBytes = 0;
}

void SkinLibrary::SetPictureBudget(size_t bytes) {
    std::lock_guard<std::mutex> lock(mMutex);
    mPictureBudget = bytes;
}

size_t SkinLibrary::PictureBytes() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mPictureBytes;
}

size_t SkinLibrary::BackgroundCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mBackgrounds.size();
}

}  // namespace skin
