/*
 * Shows a one-line notice sized to its text and takes it away by timers. Prompt makes the box and
 * Popup stores the text and time, which must happen before the window exists because OnInitDialog
 * measures the one and starts a timer with the other. The display timer or a click leads to
 * StartFadeOut, whose own timer lowers mAlpha to zero and calls Finish. Finish ends the modal loop
 * or destroys the modeless window, after which PostNcDestroy frees the box.
 */
#include "library/client/ui/PromptBox.h"

#include <algorithm>
#include <mutex>

#include "library/client/ui/CMemDC.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/Helper.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kMinWidth = 260;
// Covers the 60 pixels left of the text and 20 to its right.
constexpr int32_t kTextMargin = 80;
constexpr int32_t kHeight = 60;
constexpr int32_t kTextLeft = 60;
constexpr int32_t kFadeStartAlpha = 250;
constexpr int32_t kFadeStep = 10;
// The longest wait a timer takes (longer ones would wrap round and fire at once).
constexpr uint32_t kLongestTimer = 0x7FFFFFFF;

// The box's template, registered at the first call.
const ui::DialogTemplate& Template() {
    static const ui::DialogTemplate kTemplates[] = {
        {PromptBox::kTemplateId, win::WS_POPUP | ui::DS_SETFONT, 0, "", "MS Shell Dlg", 8, 0, 0, 186, 40, {}},
    };
    static std::once_flag once;
    std::call_once(once, [] { ui::AddDialogTemplates(kTemplates); });
    return kTemplates[0];
}

}  // namespace

PromptBox::PromptBox(ui::Wnd* parent) : ui::Dialog(kTemplateId, parent) { Template(); }

void PromptBox::Prompt(const std::string& text, win::HWND parent, bool modal, uint32_t displayMilliseconds) {
    if (modal) {
        PromptBox box;
        box.Popup(text, parent, true, displayMilliseconds);
        return;
    }
    PromptBox* box = new PromptBox;
    if (!box->Popup(text, parent, false, displayMilliseconds)) {
        delete box;
        return;
    }
    box->ShowWindow(win::SW_SHOWNOACTIVATE);
}

void PromptBox::Prompt(int32_t stringId, win::HWND parent, bool modal, uint32_t displayMilliseconds) {
    Prompt(Helper::LoadResourceString(stringId), parent, modal, displayMilliseconds);
}

bool PromptBox::Popup(const std::string& text, win::HWND parent, bool modal, uint32_t displayMilliseconds) {
    mText = text;
    mDisplayTime = std::min(displayMilliseconds, kLongestTimer);
    mModal = modal;
    if (modal) {
        InitModalIndirect(Template(), parent);
        DoModal();
        return true;
    }
    return CreateIndirect(Template(), parent);
}

bool PromptBox::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // This font serves only to get a filled LogFont; mFont is made from that after the character
    // set, quality and weight are changed.
    gdi::Font pointFont;
    pointFont.CreatePointFont(90, Helper::LoadResourceString(kFaceStringId));
    gdi::LogFont logFont;
    pointFont.GetLogFont(logFont);
    logFont.lfCharSet = gdi::GB2312_CHARSET;
    logFont.lfQuality = gdi::PROOF_QUALITY;
    logFont.lfWeight = 400;
    mFont.CreateFontIndirect(logFont);

    gdi::Rect textRect{0, 0, 1000, 1000};
    {
        // DT_CALCRECT measures without drawing, and the width is right only with mFont selected.
        gdi::WindowDc dc(GetSafeHwnd());
        dc.SelectFont(mFont);
        dc.DrawText(mText, textRect, gdi::DT_CALCRECT | gdi::DT_SINGLELINE);
    }
    win::SetWindowPos(GetSafeHwnd(), nullptr, 0, 0, BoxWidth(textRect.right - textRect.left), kHeight, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    // Centring has to follow the resize, which also moved the window to the corner.
    CenterWindow();

    WndMethod::ToggleLayered(GetSafeHwnd());
    mAlpha = 255;
    ApplyAlpha();
    mDisplayTimerId = SetTimer(kDisplayTimer, mDisplayTime);
    mBackground = WndMethod::SkinBkCreate(kBackgroundSkinId);
    mTextColor = Helper::GetSkinBackgroundColor(kTextColorSkinId);
    // A modeless box is left hidden, so that Prompt can show it without taking the activation.
    if (mModal) ShowWindow(win::SW_SHOW);
    return true;
}

void PromptBox::OnPaint() {
    gdi::PaintDc paint(GetSafeHwnd());
    CMemDC dc(&paint);
    gdi::Rect client = GetClientRect();
    if (mBackground) WndMethod::SkinBkDraw(mBackground, dc, client);
    dc.SelectFont(mFont);
    client.left += kTextLeft;
    dc.SetBkMode(gdi::TRANSPARENT);
    dc.SetTextColor(mTextColor);
    dc.DrawText(mText, client, gdi::DT_SINGLELINE | gdi::DT_VCENTER);
}

// Both limits meet at a text width of 180: 100 gives 260, and 300 gives 380.
int32_t PromptBox::BoxWidth(int32_t textWidth) { return std::max(textWidth + kTextMargin, kMinWidth); }

// The flag keeps a second click, or the display timer firing after a click, from starting the fade
// again. Beginning at 250 makes the value reach exactly 0 after 25 steps of 10.
bool PromptBox::StartFadeOut() {
    if (mFading) return false;
    mFading = true;
    mFadeTimerId = SetTimer(kFadeTimer, kFadeStepMilliseconds);
    mAlpha = kFadeStartAlpha;
    ApplyAlpha();
    return true;
}

void PromptBox::Close() {
    ShowWindow(win::SW_HIDE);
    Finish();
}

void PromptBox::OnTimer(uintptr_t id) {
    if (id == kDisplayTimer) {
        KillTimer(kDisplayTimer);
        mDisplayTimerId = 0;
        StartFadeOut();
        return;
    }
    if (id != kFadeTimer) {
        ui::Dialog::OnTimer(id);
        return;
    }
    mAlpha -= kFadeStep;
    ApplyAlpha();
    if (mAlpha > 0) return;
    KillTimer(kFadeTimer);
    mFadeTimerId = 0;
    // Has to stay the last step, since a modeless box may be deleted inside it.
    Finish();
}

void PromptBox::OnLButtonDown(win::UINT flags, win::POINT point) {
    if (mCloseOnClick) {
        StartFadeOut();
        return;
    }
    ui::Dialog::OnLButtonDown(flags, point);
}

void PromptBox::OnDestroy() {
    if (mDisplayTimerId) KillTimer(kDisplayTimer);
    if (mFadeTimerId) KillTimer(kFadeTimer);
    // Zero means no timer is running and no background is held, so a repeated call would not kill
    // or release them twice.
    mDisplayTimerId = mFadeTimerId = 0;
    WndMethod::SkinBkRelease(mBackground);
    mBackground = 0;
    ui::Dialog::OnDestroy();
}

void PromptBox::PostNcDestroy() {
    // Modal boxes live on the stack in Prompt and must not be deleted; modeless ones come from
    // new.
    if (!mModal) delete this;
}

void PromptBox::ApplyAlpha() {
    // Without the clamp a negative value would wrap in the cast: -10 would become 246, almost
    // opaque.
    win::SetLayeredWindowAttributes(GetSafeHwnd(), 0, static_cast<uint8_t>(std::clamp(mAlpha, 0, 255)),
                                    win::LWA_ALPHA);
}

void PromptBox::Finish() {
    if (mModal) {
        EndDialog(1);
    } else {
        DestroyWindow();
    }
}

}  // namespace tavlin
