/*
 * Builds the expression tab: a subtitle edit with a hint, a preview with play, stop and save, and
 * the main panel that places them beside the category bar and the browser. The buttons send user
 * interface events, while the playing look changes when logic events come back, so a click alone
 * switches nothing. Whoever needs the subtitle asks with an event carrying a string pointer, which
 * the preview fills from the edit.
 */
#include "library/client/studio/movie/ExpressionPanels.h"

#include "library/client/export/MovieControlInfo.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/ClientOptions.h"
#include "library/common/Event.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "library/common/TextHelpers.h"
#include "library/common/UEC.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {
constexpr win::DWORD kShown = win::WS_CHILD | win::WS_VISIBLE;
}  // namespace

// ---- subtitle edit ----

struct ExpressionSubtitleEditHandlers {
    // An edit's colour messages go to its parent, which reflects them back here. A disabled or
    // read-only edit sends the static variant, so both are handled.
    static constexpr ui::HandlerEntry kEntries[] = {
        ui::OnReflect<&ExpressionSubtitleEdit::OnColor>(ui::WM_CTLCOLOREDIT),
        ui::OnReflect<&ExpressionSubtitleEdit::OnColor>(ui::WM_CTLCOLORSTATIC),
    };
};

const ui::HandlerTable ExpressionSubtitleEdit::kHandlers =
    ui::MakeHandlerTable(&SkinEdit::kHandlers, ExpressionSubtitleEditHandlers::kEntries);

bool ExpressionSubtitleEdit::Create(win::DWORD style, const win::RECT& rect, ui::Wnd* parent, win::UINT id,
                                    int32_t backgroundSkinId, int32_t textSkinId) {
    if (!SkinEdit::Create(style, rect, parent, id, backgroundSkinId, textSkinId)) return false;
    // The flag is set before the text, so that a repaint caused by the text already uses the hint
    // colour.
    mHint = true;
    SetWindowText(Helper::LoadResourceString(kHintStringId));
    return true;
}

std::string ExpressionSubtitleEdit::GetSubtitle() const {
    // The hint is real window text, so without this check it would be returned as the subtitle.
    if (mHint) return std::string();
    std::string text = GetWindowText();
    return Helper::IsBlankText(text) ? std::string() : text;
}

win::LRESULT ExpressionSubtitleEdit::OnColor(win::WPARAM dc, win::LPARAM control) {
    const win::LRESULT brush = SkinEdit::OnCtlColor(dc, control);
    // Set after the base call, so this colour replaces one the base may have chosen.
    if (auto* target = reinterpret_cast<gdi::Dc*>(dc)) target->SetTextColor(mHint ? kHintColor : kTextColor);
    return brush;
}

void ExpressionSubtitleEdit::RedrawNow() {
    // The colour depends on mHint, and a change of the flag alone does not repaint the window.
    win::RedrawWindow(GetSafeHwnd(), nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW);
}

void ExpressionSubtitleEdit::OnSetFocus(win::HWND old) {
    // Text the user typed earlier stays when the focus returns; the hint alone is cleared.
    if (mHint) SetWindowText("");
    mHint = false;
    RedrawNow();
    SkinEdit::OnSetFocus(old);
}

void ExpressionSubtitleEdit::OnKillFocus(win::HWND next) {
    // Text of blanks is not empty here, so it stays as typed and no hint appears, while
    // GetSubtitle still reports it as empty.
    if (!GetWindowText().empty()) {
        mHint = false;
    } else {
        SetWindowText(Helper::LoadResourceString(kHintStringId));
        mHint = true;
    }
    RedrawNow();
    SkinEdit::OnKillFocus(next);
}

// ---- preview panel ----

ExpressionPreviewPanel::~ExpressionPreviewPanel() = default;

void ExpressionPreviewPanel::CreateChildren() {
    const int32_t width = gClientConst.EXPRESSION_PREVIEW_WND_WIDTH;
    const int32_t height = gClientConst.EXPRESSION_PREVIEW_WND_HEIGHT;
    // The rectangle is set before the base class creates its children. A preview 200 wide would
    // reach from x 83 to 283.
    if (mPreviewWnd) mPreviewWnd->mRect = {kPreviewAt.x, kPreviewAt.y, kPreviewAt.x + width, kPreviewAt.y + height};
    PreviewPanel::CreateChildren();
    // Play and stop share one rectangle, so just one of them may be visible; the SetPlaying(false)
    // at the end picks play.
    WndMethod::CreateButton(mPlay, gLayout.PLAY_BTN_RECT, this, kPlayId, 0, kPlaySkinId, true, win::WS_CHILD);
    WndMethod::CreateButton(mStop, gLayout.PLAY_BTN_RECT, this, kStopId, 0, kStopSkinId, true, win::WS_CHILD);
    WndMethod::CreateButton(mSave, gLayout.SAVE_ANIMATION_BTN_RECT, this, kSaveId, 0, kSaveSkinId, true, win::WS_CHILD);
    mFont.CreatePointFont(kFontPointTenths, Helper::LoadResourceString(kFontStringId));
    // Where the subtitle lies in the saved picture: right under the figure.
    win::RECT rect = gClientConst.GIF_ANIMATION_SUBTITLE_RECT;
    // The layout gives the rectangle relative to the picture, so it is shifted by the preview's
    // position: a corner at (10, 100) lands at (93, 127).
    rect = {rect.left + kPreviewAt.x, rect.top + kPreviewAt.y, rect.right + kPreviewAt.x, rect.bottom + kPreviewAt.y};
    if (mSubtitle.Create(kShown | win::WS_TABSTOP | ui::ES_CENTER | ui::ES_AUTOHSCROLL, rect, this, kSubtitleId,
                         kSubtitleBackgroundSkinId, kSubtitleTextSkinId)) {
        // The edit gets a pointer to mFont and does not own it, so the font has to outlive the
        // edit's window.
        mSubtitle.SendMessage(ui::WM_SETFONT, reinterpret_cast<win::WPARAM>(&mFont), 1);
        mSubtitle.SetLimitText(ExpressionSubtitleEdit::kMaxTextBytes);
    }
    SetPlaying(false);
}

void ExpressionPreviewPanel::DestroyChildren() {
    PreviewPanel::DestroyChildren();
    for (ui::Wnd* child : {static_cast<ui::Wnd*>(&mPlay), static_cast<ui::Wnd*>(&mStop),
                           static_cast<ui::Wnd*>(&mSave), static_cast<ui::Wnd*>(&mSubtitle)}) {
        if (child->GetSafeHwnd()) child->DestroyWindow();
    }
    // The font goes last, after the edit that draws with it.
    mFont.DeleteObject();
}

void ExpressionPreviewPanel::SetPlaying(bool playing) {
    // Playing events can arrive while the buttons have no windows; they are then ignored, and
    // CreateChildren starts with the stopped look.
    if (!mPlay.GetSafeHwnd()) return;
    mPlay.EnableWindow(!playing);
    mPlay.ShowWindow(playing ? win::SW_HIDE : win::SW_SHOW);
    mStop.EnableWindow(playing);
    mStop.ShowWindow(playing ? win::SW_SHOW : win::SW_HIDE);
    mSave.EnableWindow(!playing);
}

bool ExpressionPreviewPanel::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    switch (win::LOWORD(wParam)) {
        case kPlayId: Helper::SendEvent(EventType::UserInterface, UEC::PlayAnimation); return true;
        case kStopId: Helper::SendEvent(EventType::UserInterface, UEC::StopAnimation); return true;
        case kSaveId: {
            // Saving runs a prompt and event handlers that may destroy this panel. If that
            // happened, the command is reported as handled without touching a member or the base
            // class again.
            ui::Wnd::KeepAlive alive(*this);
            Save();
            if (!alive.Alive()) return true;
            break;
        }
        default: break;
    }
    return PreviewPanel::OnCommand(wParam, lParam);
}

void ExpressionPreviewPanel::Save() {
    // A refusal has already shown its prompt here, so nothing more is reported.
    if (!IsSaveAllowed(UEC::CanSaveExpression, Helper::GetTavlinWndHandle())) return;
    Helper::SendEvent(EventType::UserInterface, UEC::SaveExpression);
}

// The answer is written into the asker's string. Without an edit window it becomes empty, so an
// old value cannot remain.
void ExpressionPreviewPanel::OnGetExpressionSubtitle(std::string* subtitle) {
    if (!subtitle) {
        TV_LOG_ERROR("ret is null ");
        return;
    }
    *subtitle = mSubtitle.GetSafeHwnd() ? mSubtitle.GetSubtitle() : std::string();
}

void ExpressionPreviewPanel::Handle(Event* event) {
    // The base class sees every event first, including those handled below.
    PreviewPanel::Handle(event);
    if (event->GetType() != EventType::Logic) return;
    switch (event->GetCode()) {
        TV_CASE(LEC::StartPlaying, SetPlaying(true));
        TV_CASE(LEC::StopPlaying, SetPlaying(false));
        // The payload is itself a pointer, so Get returns a pointer to it, or null for another
        // type. Both a wrong type and a null string end in the logged error.
        TV_CASE(LEC::GetExpressionSubtitle, {
            std::string* const* subtitle = event->GetUserData().Get<std::string*>();
            OnGetExpressionSubtitle(subtitle ? *subtitle : nullptr);
        });
        default: return;
    }
}

// ---- main panel ----

ExpressionPanel::ExpressionPanel() : CategoryTabPanel(std::make_unique<ExpressionPreviewPanel>()) {}

ExpressionPanel::~ExpressionPanel() {
    // Destroyed here while the object is still an ExpressionPanel; the same check in the base
    // destructor then finds no window.
    if (GetSafeHwnd()) DestroyWindow();
}

void ExpressionPanel::RegisterRuntimeClass() {
    // Lets the panel be made from its class name; each call of the factory gives a new panel owned
    // by the caller.
    ui::RegisterRuntimeClass("ExpressionPanel", [] { return std::make_unique<ExpressionPanel>(); });
}

void ExpressionPanel::CreateChildren() {
    // Each panel is set up only if its window was made, and a failure does not stop the ones after
    // it.
    if (mBarPanel->Create(gLayout.CAST_CONTROLL_BAR_RECT, this, kBarId, 0, kShown)) mBarPanel->AddExpressionTree();
    if (mMaterialPanel->Create(gLayout.CAST_MATERIAL_PANEL_RECT, this, kMaterialId, 0, kShown)) {
        mMaterialPanel->MoveItemsPanel(gLayout.CAST_MATERIAL_ITEMS_PANEL_RECT);
        mMaterialPanel->MovePageButtonPanel(gLayout.CAST_PAGE_BUTTON_PANEL_RECT);
        mMaterialPanel->SetItemsGrid(4, 3);
    }
    mPreviewPanel->Create(gLayout.CAST_PREVIEW_PANEL_RECT, this, kPreviewId, kPreviewSkinId, kShown);
}

}  // namespace tavlin
