#include "platform/skin/SkinLibrary.h"

#include <filesystem>
#include <system_error>

#include "platform/gdi/Image.h"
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
        path.replace_extension();
        if (!fs::is_directory(path, ec)) return false;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mFolder = path.string();
    mControlPictures.clear();
    return true;
}

gdi::BitmapPtr SkinLibrary::LoadFilePicture(int32_t elementId) const {
    if (mFolder.empty()) return nullptr;
    for (const char* ext : {".png", ".bmp", ".jpg", ".gif", ".dds"}) {
        const fs::path file = fs::path(mFolder) / (std::to_string(elementId) + ext);
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) continue;
        gdi::Image image;
        if (image.Load(file.string())) return image.Detach();
    }
    return nullptr;
}

gdi::BitmapPtr SkinLibrary::ControlPicture(int32_t elementId) {
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mControlPictures.find(elementId);
    if (it == mControlPictures.end()) it = mControlPictures.emplace(elementId, LoadFilePicture(elementId)).first;
    return it->second;
}

gdi::BitmapPtr SkinLibrary::LoadPicture(int32_t elementId) const {
    if (gdi::BitmapPtr picture = LoadFilePicture(elementId)) return picture;
    auto plain = gdi::Bitmap::Create(1, 1, true);
    if (plain) plain->Fill(gdi::PixelOf(mPlainColor) | 0xFF000000u);
    return plain;
}

int32_t SkinLibrary::CreateBackground(int32_t backgroundId) {
    if (backgroundId < kBackgroundIdOffset) return 0;
    std::lock_guard<std::mutex> lock(mMutex);
    auto picture = LoadPicture(backgroundId - kBackgroundIdOffset);
    if (!picture) return 0;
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
    mWindows[hwnd] = WindowSkin{0, 0, 0, 0, true};
    return true;
}

std::optional<WindowSkin> SkinLibrary::GetWindowSkin(win::HWND hwnd) const {
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mWindows.find(hwnd);
    if (it == mWindows.end()) return std::nullopt;
    return it->second;
}

void SkinLibrary::ExitSkin() {
    std::lock_guard<std::mutex> lock(mMutex);
    mBackgrounds.clear();
    mWindows.clear();
    mControlPictures.clear();
}

size_t SkinLibrary::BackgroundCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mBackgrounds.size();
}

}  // namespace skin
