/*
 * Opens a gallery page with a text tag and a skinned button laid over a plain popup window. The
 * window below drives the fade: its timer, started once the button has its skin, raises the
 * button's alpha step by step and then stops itself. The returned vector owns all three windows,
 * and the window below only borrows a pointer to the button. If the skin or the window below
 * cannot be set up, the vector comes back empty.
 */
#include <memory>
#include <vector>

#include "library/client/ui/ImagePiercedWnd.h"
#include "library/client/ui/TransparentFrameWnd.h"
#include "library/client/ui/WndMethod.h"
#include "platform/ui/Controls.h"
#include "platform/win/Constants.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

constexpr int32_t kButtonColorSkinId = 252;
constexpr int32_t kButtonMaskSkinId = 253;
constexpr win::SIZE kButtonSize{104, 32};
constexpr uintptr_t kFadeTimer = 1;
constexpr float kFadeStep = 10;

// The window below; it fades the button in, one step a timer tick.
class BelowWnd : public ui::Wnd {
public:
    std::string_view GetRuntimeClassName() const override { return "BelowWnd"; }
    tavlin::TransparentFrameButton* button = nullptr;

protected:
    // The page starts the button at 60, so the ticks give 70, 80, 90 and 100, and the fourth one
    // kills the timer.
    void OnTimer(uintptr_t id) override {
        if (id != kFadeTimer || !button) return;
        button->SetAlpha(button->GetAlpha() + kFadeStep);
        if (button->GetAlpha() >= 100) KillTimer(kFadeTimer);
    }
};

}  // namespace

std::vector<std::unique_ptr<ui::Wnd>> OpenLayered() {
    std::vector<std::unique_ptr<ui::Wnd>> windows;
    if (!UseSampleSkin()) return windows;
    auto below = std::make_unique<BelowWnd>();
    const std::string panel = ui::AfxRegisterWndClass(0, 0, true, 0x00E8E0D0);
    if (!below->CreateEx(0, panel, "Below", win::WS_POPUP | win::WS_VISIBLE, {120, 120, 520, 420}, nullptr, 0))
        return windows;
    auto* label = new ui::Static;  // a child: the window below destroys it
    static std::unique_ptr<ui::Static> keepLabel(label);
    label->Create("A window below the layered ones", win::WS_CHILD | win::WS_VISIBLE, {20, 20, 380, 44}, below.get(), 1);
    auto* through = new ui::Static;
    static std::unique_ptr<ui::Static> keepThrough(through);
    through->Create("text under the fading button", win::WS_CHILD | win::WS_VISIBLE, {130, 128, 290, 144}, below.get(), 2);

    auto tag = std::make_unique<tavlin::SceneNameWnd>();
    if (tag->CreateIconText("塔维林 Tavlin")) {
        tag->UpdateFrame();
        tavlin::WndMethod::MoveAnchored(tag->GetSafeHwnd(), {320, 200}, 2, {0, 0});
        tag->ShowWindow(win::SW_SHOWNOACTIVATE);
    }
    auto button = std::make_unique<tavlin::TransparentFrameButton>();
    // The skin size is 104 by 128, four button heights.
    if (button->Create(kButtonSize) &&
        button->SetCacheSkin(kButtonColorSkinId, kButtonMaskSkinId, {kButtonSize.cx, 4 * kButtonSize.cy})) {
        button->MoveTo({268, 240});
        button->SetAlpha(60);  // the first steps of its fade in
        button->ShowWindow(win::SW_SHOWNOACTIVATE);
        // Set before the timer starts, so the first tick finds the button. Moving the unique_ptr
        // into the vector later leaves this address valid.
        below->button = button.get();
        below->SetTimer(kFadeTimer, 80);
    }
    windows.push_back(std::move(below));
    windows.push_back(std::move(tag));
    windows.push_back(std::move(button));
    return windows;
}

}  // namespace gallery
