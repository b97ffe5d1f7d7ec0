/*
 * Runs a small floating button whose label is painted into its skin images and whose appearance
 * and fading are driven by movement states. ShowAt reads self, placedAbove and currentTarget to
 * choose skin, label and clickability, so they must be set before it. It then builds the states
 * and starts a frame task; Execute advances the current state and hides the button when none is
 * left. Setting keep, or hovering, restarts the holding time.
 */
#include "library/client/chat/ChatTargetFrameButton.h"

#include <algorithm>
#include <cstdlib>

#include "library/client/ui/WndMethod.h"
#include "library/common/ClientClock.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Image.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kDefaultFontSize = -90;
constexpr win::COLORREF kTextColor = 0x00FFFFFF;

struct Look {
    bool self;
    bool above;
    int32_t skinId;
};
// All four pairs of self and above are here, so GetSkinId finds a row for any state. ShowAt also
// uses the next id, for example 196 with 195, so a new row needs both.
constexpr Look kLooks[] = {{false, false, 193}, {false, true, 169}, {true, false, 197}, {true, true, 195}};

struct Words {
    bool chatting;
    bool self;
    int32_t stringId;
};
constexpr Words kWords[] = {{false, true, 361}, {false, false, 362}, {true, true, 367}, {true, false, 368}};

}  // namespace

ChatTargetFrameButton::ChatTargetFrameButton() = default;

// The frame task calls into this object, so it must not outlive it.
ChatTargetFrameButton::~ChatTargetFrameButton() { Helper::TerminateTask(mFrameTaskId); }

bool ChatTargetFrameButton::CreateWnd() {
    if (!Create(win::SIZE{gClientConst.PIERCED_WND_WIDTH, gClientConst.PIERCED_WND_HEIGHT})) return false;
    WndMethod::ResizeTo(GetSafeHwnd(), kSize.cx, kSize.cy);
    // onClick is looked up at the click, so it may be set or replaced after CreateWnd.
    SetClickCallback([this] {
        if (onClick) onClick();
    });
    return true;
}

std::string ChatTargetFrameButton::GetText() const {
    for (const Words& words : kWords) {
        if (words.chatting == currentTarget && words.self == self) return Helper::LoadResourceString(words.stringId);
    }
    return {};
}

int32_t ChatTargetFrameButton::GetSkinId() const {
    for (const Look& look : kLooks) {
        if (look.self == self && look.above == placedAbove) return look.skinId;
    }
    return kLooks[0].skinId;
}

win::RECT ChatTargetFrameButton::GetTextRect() const {
    // Both rectangles are 72 by 12; below the figure the text sits 8 lower.
    return placedAbove ? win::RECT{30, 10, 102, 22} : win::RECT{30, 18, 102, 30};
}

bool ChatTargetFrameButton::IsShown() const { return GetSafeHwnd() && IsWindowVisible(); }

void ChatTargetFrameButton::ShowAt(int32_t x, int32_t y) {
    // keep is off while the button is rebuilt and gets its value back once the new states exist.
    const bool wanted = keep;
    ShowWindow(win::SW_HIDE);
    keep = false;
    const int32_t skinId = GetSkinId();
    mCacheImages.clear();
    if (TransparentFrameButton::SetCacheSkin(skinId, skinId + 1, gdi::Size{kSize.cx, 4 * kSize.cy})) {
        // The label becomes part of the images, so a change of target or placement needs another
        // ShowAt.
        for (auto& image : mCacheImages) DrawTextOnImage(*image);
    } else {
        TV_LOG_ERROR("no looks " << TV_NV(skinId));
    }
    Enable(!currentTarget);
    MoveTo(win::POINT{x, y});
    mMovementWndStateBuilder = std::make_unique<MovementWndStateBuilder>(this);
    mMovementWndStateBuilder->BuildForChatTargetButton();
    keep = wanted;
    // A nonzero id means the task is already there, so a repeated ShowAt adds no second one. The
    // time is taken first, so that the first Execute measures from now.
    if (mFrameTaskId == 0) {
        ClientClock* clock = Helper::GetClock();
        mLastTime = clock ? clock->GetCurrentTime() : 0;
        mFrameTaskId = Helper::ScheduleFrameTask(this, 0, 1);
    }
    if (!IsWindowVisible()) {
        // The picture is updated before the window appears, and showing it does not take the
        // focus.
        UpdateFrame(0);
        ShowWindow(win::SW_SHOWNOACTIVATE);
        WndMethod::SetTopmost(GetSafeHwnd(), true, false);
    }
}

void ChatTargetFrameButton::DrawTextOnImage(gdi::Image& image) {
    if (!mFont) {
        mFont = std::make_unique<gdi::Font>();
        const int32_t size = gSysCfg->GetInt(gClientConst.DEBUG_SEC, "ContentWndFontSize", kDefaultFontSize);
        mFont->CreatePointFont(std::abs(size), "宋体");
    }
    const win::RECT area = GetTextRect();
    gdi::Dc* dc = image.GetDC();
    if (!dc) return;
    dc->SelectFont(*mFont);
    dc->SetBkMode(gdi::TRANSPARENT);
    dc->SetTextColor(kTextColor);
    dc->DrawText(GetText(), gdi::Rect{area.left, area.top, area.right, area.bottom},
                 gdi::DT_SINGLELINE | gdi::DT_LEFT | gdi::DT_NOPREFIX);
    image.ReleaseDC();
    // Drawn text leaves alpha 0: the text's rectangle becomes opaque.
    for (int32_t y = std::max(0, area.top); y < std::min(image.GetHeight(), area.bottom); ++y) {
        for (int32_t x = std::max(0, area.left); x < std::min(image.GetWidth(), area.right); ++x) {
            // Byte 3 of a pixel is its alpha; the loop bounds stay inside images smaller than the
            // text's rectangle.
            image.GetPixelAddress(x, y)[3] = 0xFF;
        }
    }
}

void ChatTargetFrameButton::Hide() {
    mMovementWndStateBuilder.reset();
    Helper::TerminateTask(mFrameTaskId);
    if (GetSafeHwnd()) ShowWindow(win::SW_HIDE);
    targetUserId = 0;
}

int32_t ChatTargetFrameButton::Execute(int32_t id, uint32_t time, uint32_t, int32_t) {
    // Calls under an id other than the current task's are ignored.
    if (id == 0 || id != mFrameTaskId) return 0;
    if (!mMovementWndStateBuilder) {
        TV_LOG_ERROR("mMovementWndStateBuilder is null ");
        return 0;
    }
    // Unsigned subtraction survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 gives 32.
    const uint32_t elapsed = time - mLastTime;
    mLastTime = time;
    // Done before the update on every frame, so the holding time cannot run out while keep is set.
    if (keep) mMovementWndStateBuilder->ResetHolding();
    if (MovementWndState* state = mMovementWndStateBuilder->GetCurrentState()) {
        state->Update(elapsed);
    } else {
        Hide();
    }
    return 0;
}

void ChatTargetFrameButton::OnMouseHover() {
    if (!mMovementWndStateBuilder) {
        TV_LOG_ERROR("mMovementWndStateBuilder is null ");
        return;
    }
    mMovementWndStateBuilder->ResetHolding();
    // A button already fading out comes back under the mouse.
    mMovementWndStateBuilder->JumpToFadeIn();
}

}  // namespace tavlin
