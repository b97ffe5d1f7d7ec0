/*
 * Runs a popup's life as a small state machine on window messages and periodic updates. The
 * constructor enters the popup into the list of its kind before it has a window; OnInitDialog then
 * sizes the window, draws the skin pictures and registers for Update. SetPosition and ShowHtml
 * work on that window, and the page view answers through Show or Close. From Show on, Update
 * measures the hold time, lowers mAlpha and slides mTop towards mTargetTop. Fading out ends in a
 * posted close message, while a popup pushed out of a full list is destroyed directly.
 */
#include "library/client/ui/PopupMsgWnd.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>

#include "library/client/ui/PopMsgHtml.h"
#include "library/client/ui/SkinManager.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "library/common/UserInfo.h"
#include "platform/gdi/ImageCodec.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/web/HtmlEscape.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kBackgroundSkinId = 114, kPageBackgroundSkinId = 115, kColorKeySkinId = 116;
constexpr int32_t kTextColorSkinId = 113, kTailSkinId = 118, kLinkColorSkinId = 119;
constexpr int32_t kPageBackgroundWidth = 190, kPageBackgroundHeight = 72;
// The default view is exactly as large as the page background picture: 253 - 63 = 190 wide and 77
// - 5 = 72 high.
constexpr win::RECT kDefaultHtmlRect{63, 5, 253, 77};

int32_t gRegisterIdCounter = 0;

// The live popups of each kind, oldest first. The lists hold plain pointers and own nothing, so
// the destructor has to take its popup out.
std::map<int32_t, std::list<PopupMsgWnd*>>& Stacks() {
    static std::map<int32_t, std::list<PopupMsgWnd*>> stacks;
    return stacks;
}

void AddTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        static const ui::DialogTemplate kTemplates[] = {
            {PopupMsgWnd::kTemplateId, win::WS_POPUP | ui::DS_SETFONT, 0, "", "MS Shell Dlg", 8, 0, 0, 174, 60, {}},
        };
        ui::AddDialogTemplates(kTemplates);
    });
}

// The skin folder in force, under the program folder.
std::string SkinFolder() {
    const SkinManager* skins = Helper::GetSkinManager();
    return ConfigInstance::GetInstance()->GetAppDirectory() +
           (skins ? skins->mLocalSkinFolder : Helper::LoadResourceString(SkinManager::kLocalSkinFolderString));
}

// A colour value keeps red in its low byte, so the bytes are written from low to high: 0x00FFFFE1
// becomes "#e1ffff". The buffer fits the "#", six digits and the closing null exactly.
std::string HexColor(uint32_t colorRef) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
    return text;
}

}  // namespace

PopupMsgWnd::PopupMsgWnd(int32_t kind, ui::Wnd* parent) : NormalDialog(kTemplateId, parent), mKind(kind) {
    AddTemplate();
    mColorKey = Helper::GetSkinBackgroundColor(kColorKeySkinId);
    mRegisterId = gRegisterIdCounter++;
    TV_LOG_DEBUG(TV_NV(mRegisterId));
    JoinStack();
}

// Removing is harmless when JoinStack has already dropped this popup. An emptied list leaves the
// map, so the map holds no kind without popups.
PopupMsgWnd::~PopupMsgWnd() {
    auto found = Stacks().find(mKind);
    if (found == Stacks().end()) return;
    found->second.remove(this);
    if (found->second.empty()) Stacks().erase(found);
}

size_t PopupMsgWnd::CountOfKind(int32_t kind) {
    const auto found = Stacks().find(kind);
    return found == Stacks().end() ? 0 : found->second.size();
}

void PopupMsgWnd::JoinStack() {
    std::list<PopupMsgWnd*>& stack = Stacks()[mKind];
    if (stack.size() >= kMaxPerKind) {
        // The oldest leaves the list before its window goes, so a destructor run by DestroyWindow
        // finds nothing to remove. Two popups remain, which keeps the map entry, and with it the
        // reference `stack`, valid.
        PopupMsgWnd* oldest = stack.front();
        stack.pop_front();
        if (oldest->GetSafeHwnd()) oldest->DestroyWindow();
    }
    // Only the target moves here; Update does the sliding. With tops at 898 the older popup gets
    // the target 806 and reaches it in ten updates: nine of 10 pixels to 808, then the last 2.
    for (PopupMsgWnd* older : stack) older->mTargetTop -= kHeight;
    stack.push_back(this);
}

bool PopupMsgWnd::OnInitDialog() {
    NormalDialog::OnInitDialog();
    WndMethod::NoSkinWindow(GetSafeHwnd());
    Helper::AddUpdatable(this);
    WndMethod::ToggleLayered(GetSafeHwnd());
    // Windows takes these attributes only for a layered window, so this follows the layered
    // toggle. mAlpha is still 255 here, so the call cannot close the popup.
    UpdateAlpha();
    const win::RECT& tail = gLayout.RIGHT_ANGLE_RECT;
    if (mBackground.Create(kWidth, -kHeight, 32)) Helper::DrawSkinBackground(kBackgroundSkinId, mBackground);
    // An empty layout rectangle still gives a picture of at least 1 by 1.
    if (mTail.Create(std::max(tail.Width(), 1), -std::max(tail.Height(), 1), 32)) {
        Helper::DrawSkinBackground(kTailSkinId, mTail);
    }
    win::SetWindowPos(GetSafeHwnd(), nullptr, 0, 0, kWidth, kHeight, win::SWP_NOMOVE | win::SWP_NOZORDER);
    mState = Created;
    return true;
}

void PopupMsgWnd::SetPosition(int32_t x, int32_t y) {
    const win::RECT& tail = gLayout.RIGHT_ANGLE_RECT;
    const int32_t tailWidth = tail.Width();
    const int32_t screenWidth = Helper::GetScreenSize().cx;
    mTailTop = tail.top;
    // Centres the tail on x. With a tail 20 wide at left 20 and x = 500 the window starts at 470,
    // so the tail covers 490 to 510. For x = 15 the window would start at -15; it stops at 0 and
    // the tail moves to 5 instead, still centred on 15.
    mLeft = x - tailWidth / 2 - tail.left;
    if (mLeft < 0) {
        mLeft = 0;
        mTailLeft = std::max(0, x - tailWidth / 2);
    } else if (mLeft + kWidth < screenWidth) {
        mTailLeft = tail.left;
    } else {
        mLeft = screenWidth - kWidth;
        mTailLeft = std::min(x - tailWidth - mLeft, screenWidth - tailWidth);
    }
    // The window's top lies 92 + 10 = 102 pixels above the anchor. Setting both values also drops
    // any slide still pending.
    mTop = mTargetTop = y - (kHeight + kAnchorGap);
    MoveToTop();
}

void PopupMsgWnd::MoveToTop() {
    win::SetWindowPos(GetSafeHwnd(), win::HWND_TOPMOST, mLeft, mTop, 0, 0, win::SWP_NOSIZE | win::SWP_NOACTIVATE);
}

std::string PopupMsgWnd::FillTemplate(const std::string& html, const std::string& backgroundPath) {
    const UserInfo& user = UserInfo::GetInstance();
    std::string page = html;
    Helper::ReplaceAll(page, "%FONT_COLOR%", HexColor(Helper::GetSkinBackgroundColor(kTextColorSkinId)));
    Helper::ReplaceAll(page, "%LINK_COLOR%", HexColor(Helper::GetSkinBackgroundColor(kLinkColorSkinId)));
    Helper::ReplaceAll(page, "%ACCOUNT_ID%", std::to_string(Helper::GetUserId()));
    // The session id and the path may hold characters that mean something in HTML, so they are
    // escaped; the other values are made of digits and hex colours.
    Helper::ReplaceAll(page, "%SESSION_ID%", web::EscapeHtml(user.mSessionId));
    Helper::ReplaceAll(page, "%BACKGROUND_IMAGE%", web::EscapeHtml(backgroundPath));
    return page;
}

std::string PopupMsgWnd::WriteBackgroundPicture() {
    const std::string folder = SkinFolder() + "image";
    if (!Helper::CreateAppDirectory("", folder)) return std::string();
    gdi::Image picture;
    if (!picture.Create(kPageBackgroundWidth, -kPageBackgroundHeight, 32)) return std::string();
    Helper::DrawSkinBackground(kPageBackgroundSkinId, picture);
    const std::string path = folder + "/popbkimage.jpg";
    const std::string temporary = path + ".part";
    std::error_code error;
    // The picture is written beside its final name and then renamed, so a page never loads a
    // half-written file. The comma expression renames only after a successful save and then tests
    // the rename's own error code.
    if (!picture.Save(temporary, gdi::ImageFormat::Jpeg) || (std::filesystem::rename(temporary, path, error), error)) {
        TV_LOG_ERROR("cannot write " << path);
        std::filesystem::remove(temporary, error);
        return std::string();
    }
    return path;
}

void PopupMsgWnd::ShowHtml(const std::string& html) {
    if (!mView) {
        const win::RECT rect = gSysCfg->GetRect("DebugOption", "PopupMsgWndHtmlRect", kDefaultHtmlRect);
        auto* view = new PopMsgHtml(*this);
        if (!view->Create(rect, this)) {
            delete view;
            TV_LOG_ERROR("create failed");
            // Close only posts a message, so the popup is still there when this method returns.
            Close();
            return;
        }
        mView = view;
    }
    mView->ShowWindow(win::SW_HIDE);
    mView->LoadHtml(FillTemplate(html, WriteBackgroundPicture()), "file://" + SkinFolder());
}

void PopupMsgWnd::Show() {
    ShowWindow(win::SW_SHOWNORMAL);
    if (mState == Created) mState = Shown;
}

// Posting matters because the page's events call this from inside the view, which must not be
// destroyed while its handler runs.
void PopupMsgWnd::Close() { PostMessage(kCloseMessage); }

bool PopupMsgWnd::OnWndMsg(win::UINT message, win::WPARAM wParam, win::LPARAM lParam, win::LRESULT* result) {
    if (message != kCloseMessage) return NormalDialog::OnWndMsg(message, wParam, lParam, result);
    // The object may be freed with its window, so only the caller's `result` is touched
    // afterwards.
    DestroyWindow();
    if (result) *result = 0;
    return true;
}

void PopupMsgWnd::StartFade() {
    mTargetAlpha = 0;
    mState = Fading;
    mHoldStart = 0;
}

// Nothing moves or times out before Show has run. A zero mHoldStart means the hold has not begun,
// so the six seconds count from the first update after showing; the unsigned difference stays
// right when the clock wraps.
void PopupMsgWnd::Update(uint32_t time, uint32_t) {
    if (mState == Created) return;
    if (mState == Shown) {
        if (mHoldStart == 0) mHoldStart = time;
        if (time - mHoldStart >= kHoldMilliseconds) StartFade();
    } else {
        // mAlpha is signed and wider than a byte, so it can step below the target before it is set
        // back to it. A fade from 255 to 0 takes 255 / 5 = 51 updates.
        mAlpha -= kFadeStep;
        if (mTargetAlpha >= mAlpha) {
            mAlpha = mTargetAlpha;
            if (mTargetAlpha != 0) mState = Shown;
        }
        UpdateAlpha();
    }
    if (mTargetTop < mTop) {
        mTop = std::max(mTop - kSlideStep, mTargetTop);
        MoveToTop();
    }
}

void PopupMsgWnd::UpdateAlpha() {
    if (mAlpha == 0) {
        Close();
        return;
    }
    if (!win::SetLayeredWindowAttributes(GetSafeHwnd(), mColorKey, static_cast<uint8_t>(mAlpha),
                                         win::LWA_COLORKEY | win::LWA_ALPHA)) {
        TV_LOG_ERROR("SetLayeredWindowAttributes fail");
    }
}

// The message carries a pointer to a gdi::Dc. The tail goes on after the background, at the place
// SetPosition worked out; returning true stops the default erase.
bool PopupMsgWnd::OnEraseBkgnd(win::WPARAM dc) {
    if (!dc) return true;
    gdi::Dc& target = *reinterpret_cast<gdi::Dc*>(dc);
    const win::RECT client = GetClientRect();
    const win::RECT& tail = gLayout.RIGHT_ANGLE_RECT;
    if (!mBackground.IsNull()) mBackground.BitBlt(target, 0, 0, client.Width(), client.Height(), 0, 0);
    if (!mTail.IsNull()) mTail.BitBlt(target, mTailLeft, mTailTop, tail.Width(), tail.Height(), 0, 0);
    return true;
}

void PopupMsgWnd::OnLButtonDown(win::UINT, win::POINT) {
    if (mState != Fading) StartFade();
}

void PopupMsgWnd::OnSysCommand(win::UINT command, win::LPARAM lParam) {
    // Windows uses the low four bits of a system command itself, so they are masked off before
    // comparing.
    if ((command & 0xFFF0) == win::SC_CLOSE) {
        Close();
        return;
    }
    NormalDialog::OnSysCommand(command, lParam);
}

void PopupMsgWnd::OnDestroy() {
    // Updates stop first, so none reaches a popup whose window is going. mView is cleared before
    // the view is destroyed, so code called back meanwhile finds no view.
    Helper::RemoveUpdatable(this);
    if (mView) {
        PopMsgHtml* view = mView;
        mView = nullptr;
        if (view->GetSafeHwnd()) view->DestroyWindow();
    }
    NormalDialog::OnDestroy();
}

}  // namespace tavlin
