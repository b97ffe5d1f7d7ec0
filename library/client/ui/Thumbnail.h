#pragma once

#include <cstdint>

#include "platform/gdi/Image.h"
#include "platform/ui/Wnd.h"

namespace tavlin {

// The studio's thumbnail as its highlight reaches it.
class IThumbnailWnd {
public:
    virtual ~IThumbnailWnd() = default;
    // Clears the highlight when the cursor has left the thumbnail's picture.
    virtual void CheckMouseLeave() = 0;
};

// The hover highlight laid over a thumbnail; when the mouse leaves it the thumbnail checks itself.
class ThumbnailHighLight : public ui::Wnd {
public:
    explicit ThumbnailHighLight(IThumbnailWnd* thumbnail) : mThumbnail(thumbnail) {}
    std::string_view GetRuntimeClassName() const override { return "ThumbnailHighLight"; }

    // Hidden; a skin id other than 0 gives it that skin background.
    bool Create(const win::RECT* rect, ui::Wnd* parent, int32_t skinId);
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

protected:
    void OnShowWindow(bool show, win::UINT status) override;
    bool OnEraseBkgnd(win::WPARAM dc) override;
    void OnDestroy() override;

private:
    IThumbnailWnd* mThumbnail;
    int32_t mBackground = 0;
};

// The "use it" mask: skin background 84 over a thumbnail at half strength.
class ThumbnailUseItMask : public ui::Wnd {
public:
    static constexpr int32_t kSkinId = 84;
    static constexpr uint8_t kAlpha = 127;

    std::string_view GetRuntimeClassName() const override { return "ThumbnailUseItMask"; }

    // Hidden.
    bool Create(const win::RECT* rect, ui::Wnd* parent);

protected:
    void OnPaint() override;

private:
    gdi::Image mImage;
};

}  // namespace tavlin
