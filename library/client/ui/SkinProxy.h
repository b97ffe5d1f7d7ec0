#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/Dc.h"
#include "platform/win/Types.h"

namespace tavlin {

// The skin library as the skin manager uses it. Results are the library's: non-zero is success.
class ISkinProxy {
public:
    virtual ~ISkinProxy() = default;
    virtual int32_t CreateBackground(int32_t backgroundId) = 0;
    virtual void ReleaseBackground(int32_t handle) = 0;
    virtual int32_t DrawBackground(int32_t handle, gdi::Dc& dc, const gdi::Rect* rect) = 0;
    virtual int32_t SetFrameButtonSkin(win::HWND hwnd, int32_t type, int32_t id, int32_t flag) = 0;
    virtual void ExitSkin() = 0;
    virtual int32_t RemoveWindowSkin(win::HWND hwnd) = 0;
    virtual int32_t SetWindowSkin(win::HWND hwnd, int32_t type, int32_t id, int32_t flag) = 0;
    // Puts the skin of a picture folder in force.
    virtual int32_t LoadSkin(const std::string& folder) = 0;
    // Whether the skin in force has a picture of the element.
    virtual bool HasPicture(int32_t) { return true; }
};

// Forwards to the process's skin library.
class DirectSkinProxy : public ISkinProxy {
public:
    int32_t CreateBackground(int32_t backgroundId) override;
    void ReleaseBackground(int32_t handle) override;
    int32_t DrawBackground(int32_t handle, gdi::Dc& dc, const gdi::Rect* rect) override;
    int32_t SetFrameButtonSkin(win::HWND hwnd, int32_t type, int32_t id, int32_t flag) override;
    void ExitSkin() override;
    int32_t RemoveWindowSkin(win::HWND hwnd) override;
    int32_t SetWindowSkin(win::HWND hwnd, int32_t type, int32_t id, int32_t flag) override;
    int32_t LoadSkin(const std::string& folder) override;
    bool HasPicture(int32_t elementId) override;
};

}  // namespace tavlin
