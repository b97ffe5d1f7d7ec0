#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"
#include "platform/win/Types.h"

namespace skin {

// Background ids are skin element ids plus this offset.
constexpr int32_t kBackgroundIdOffset = 10000;

// How a window was asked to look.
struct WindowSkin {
    int32_t type = 0;
    int32_t id = 0;
    int32_t flag = 0;
    int32_t frameButtonId = 0;  // 0: frame buttons not skinned
    bool excluded = false;      // RemoveWindowSkin: the window draws itself
};

// The skin renderer. Backgrounds are pictures of the skin folder named after the skin element id
// ("<id>.png", ".bmp", ".jpg", ".gif" or ".dds"); an element without a picture is an opaque plain colour.
// Window skins are recorded for the window toolkit, which draws controls from them; window frames
// (frame skins 101 and 102, frame buttons 227) stay recorded only: the desktop draws the frames.
// Decoded pictures are kept once per element until the skin changes, within a memory budget: a
// picture that would pass it is not decoded, and its element shows as one without a picture.
class SkinLibrary {
public:
    static constexpr gdi::ColorRef kDefaultPlainColor = gdi::Rgb(240, 240, 240);
    static constexpr size_t kDefaultPictureBudget = 32u << 20;  // bytes of decoded pixels

    // The process's skin library, the one the toolkit's skin proxy talks to.
    static SkinLibrary& Instance();

    SkinLibrary() = default;
    SkinLibrary(const SkinLibrary&) = delete;
    SkinLibrary& operator=(const SkinLibrary&) = delete;

    // Puts a skin in force: a folder of pictures, or a skin file whose pictures are in the folder of the
    // same name without extension beside it. False (skin unchanged) when neither exists.
    bool LoadSkin(const std::string& folderOrFile);
    const std::string& Folder() const { return mFolder; }
    void SetPlainColor(gdi::ColorRef color) { mPlainColor = color; }

    // A new background of a background id (skin element id + kBackgroundIdOffset); 0 for an id below the offset.
    int32_t CreateBackground(int32_t backgroundId);
    void ReleaseBackground(int32_t handle);
    // Stretches the background over the rectangle (area averaging), all four bytes copied.
    bool DrawBackground(int32_t handle, gdi::Dc& dc, const gdi::Rect* rect);

    bool SetWindowSkin(win::HWND hwnd, int32_t type, int32_t id, int32_t flag);
    bool SetFrameButtonSkin(win::HWND hwnd, int32_t type, int32_t id, int32_t flag);
    bool RemoveWindowSkin(win::HWND hwnd);
    std::optional<WindowSkin> GetWindowSkin(win::HWND hwnd) const;
    // Forgets every window and background.
    void ExitSkin();

    size_t BackgroundCount() const;
    void SetPictureBudget(size_t bytes);
    // Bytes of the decoded pictures kept.
    size_t PictureBytes() const;
    // The picture of a skin element for the controls' skinned looks (cached until the skin changes);
    // null when the skin folder has no picture of it.
    gdi::BitmapPtr ControlPicture(int32_t elementId);

private:
    // With the mutex held: the element's picture (or a plain one), the picture or null.
    gdi::BitmapPtr LoadPicture(int32_t elementId);
    gdi::BitmapPtr Picture(int32_t elementId);
    gdi::BitmapPtr LoadFilePicture(int32_t elementId) const;

    mutable std::mutex mMutex;
    std::string mFolder;
    gdi::ColorRef mPlainColor = kDefaultPlainColor;
    int32_t mNextHandle = 1;
    std::map<int32_t, gdi::BitmapPtr> mBackgrounds;
    std::map<win::HWND, WindowSkin> mWindows;
    std::map<int32_t, gdi::BitmapPtr> mPictures;  // decoded, by element id; null: none or over the budget
    size_t mPictureBudget = kDefaultPictureBudget;
    size_t mPictureBytes = 0;
};

}  // namespace skin
