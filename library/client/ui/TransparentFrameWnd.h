#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "library/client/ui/PiercedWnd.h"

namespace tavlin {

// What the movement and fade states of bubbles and notices use of a window.
class MovementWndBase {
public:
    virtual ~MovementWndBase() = default;
    // Opacity in percent.
    virtual void SetAlpha(float percent) = 0;
    virtual float GetAlpha() = 0;
    virtual void MoveTo(win::POINT point) = 0;
    // The window's top-left corner on the screen.
    virtual win::POINT GetPosition() = 0;
};

// A layered window showing frames cut from one tall skin picture, any of them at any constant
// alpha. New windows have alpha 0 % and stay invisible until their owner raises it.
class TransparentFrameWnd : public PiercedWnd, public MovementWndBase {
public:
    ~TransparentFrameWnd() override;
    std::string_view GetRuntimeClassName() const override { return "TransparentFrameWnd"; }

    // Hooks of the owners that pool these windows.
    virtual void OnUse() {}
    virtual void OnRecycle() {}
    // Pushes the current picture at the constant alpha.
    virtual void UpdateFrame(uint8_t alpha) = 0;

    // The percent is clamped to 0 ... 100; the picture is pushed at percent * 255 / 100.
    void SetAlpha(float percent) override;
    float GetAlpha() override { return mAlpha; }
    void MoveTo(win::POINT point) override;
    win::POINT GetPosition() override;
    // The constant alpha of the stored percent.
    uint8_t GetAlphaByte() const;

    // Cuts the skin picture (colours of one element, alpha of the mask element) of `size` into
    // `count` frames stacked top first; rows that do not fill a whole frame are left out.
    bool SetCacheSkin(int32_t colorSkinId, int32_t maskSkinId, gdi::Size size, int32_t count);
    void UpdateFrameImage(uint8_t alpha, gdi::Image& image);
    // Nothing for an index beyond the cache.
    void UpdateCacheFrame(uint8_t alpha, size_t index);
    void AddCacheImage(std::unique_ptr<gdi::Image> image) { mCacheImages.push_back(std::move(image)); }
    size_t GetCacheSize() const { return mCacheImages.size(); }
    const gdi::Image* GetCacheImage(size_t index) const {
        return index < mCacheImages.size() ? mCacheImages[index].get() : nullptr;
    }

protected:
    float mAlpha = 0;
    std::vector<std::unique_ptr<gdi::Image>> mCacheImages;
};

struct ButtonState {
    enum Value : uint32_t { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3, Num = 4 };
};

// A push button floating on the desktop: four cached frames (normal, hover, pressed, disabled)
// and a callback run when a press that kept the mouse capture is released, wherever.
class TransparentFrameButton : public TransparentFrameWnd {
public:
    static constexpr uint32_t kHandCursor = 32649;

    ~TransparentFrameButton() override;
    std::string_view GetRuntimeClassName() const override { return "TransparentFrameButton"; }

    // A strip of the four looks, top to bottom.
    bool SetCacheSkin(int32_t colorSkinId, int32_t maskSkinId, gdi::Size size);
    // Takes effect at the next push.
    void Enable(bool enable) { mState = enable ? ButtonState::Normal : ButtonState::Disabled; }
    void UpdateFrame(uint8_t alpha) override;
    void SetClickCallback(std::function<void()> callback) { mClickCallback = std::move(callback); }
    ButtonState::Value GetState() const { return mState; }

    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;

protected:
    virtual void OnMouseEnter();
    void OnMouseLeave() override;
    using PiercedWnd::OnMouseHover;
    virtual void OnMouseHover() {}

    bool OnSetCursor(win::HWND hwnd, win::UINT hitTest, win::UINT message) override;
    win::LRESULT OnNcHitTest(win::POINT screenPoint) override;
    void OnLButtonDown(win::UINT flags, win::POINT point) override;
    void OnLButtonUp(win::UINT flags, win::POINT point) override;

private:
    void Track(win::DWORD flags);

    bool mHover = false;
    bool mPressed = false;
    ButtonState::Value mState = ButtonState::Normal;
    std::function<void()> mClickCallback;
};

}  // namespace tavlin
