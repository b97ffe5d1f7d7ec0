/*
 * Runs the dialog that offers upload or local save and swaps between three pages: the choices, the
 * upload form and the web page for sending. OnInitDialog builds the controls and the form once;
 * ShowSendPage makes the web page on demand, and ShowUploadPage or OnDestroy destroys it. A click
 * leaves as a UserInterface event carrying the window handle, and Logic events come back through
 * Handle to turn the page. A handler may close the window during such a call, so OnCommand tests
 * for that afterwards and CloseLater puts the destruction off to a posted message.
 */
#include "library/client/studio/exportflow/ExportAnimationWnd.h"

#include <mutex>

#include "library/client/net/NetworkEvent.h"
#include "library/client/ui/ResourceFormat.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/Assert.h"
#include "library/common/ClientOptions.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"
#include "platform/gdi/Dc.h"
#include "platform/ui/Constants.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kFrameSkinId = 91, kBackgroundSkinId = 92;
constexpr int32_t kUploadSkinId = 88, kSaveSkinId = 89, kSendSkinId = 90, kTextSkinId = 29;
constexpr int32_t kTitleString = 130, kSendAddressString = 144, kFontString = 194;
constexpr int32_t kInstructionString = 259, kUploadString = 209, kSaveString = 210, kSendString = 211;

// Registers the template once per process, however many windows are made; it has to be there
// before Create asks for kTemplateId. The template lists no controls, because CreateChildren makes
// them.
void AddTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        static const ui::DialogTemplate kTemplates[] = {
            {ExportAnimationWnd::kTemplateId, win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | ui::DS_SETFONT, 0,
             "", "MS Shell Dlg", 8, 0, 0, 317, 225, {}},
        };
        ui::AddDialogTemplates(kTemplates);
    });
}

}  // namespace

ExportAnimationWnd::ExportAnimationWnd(ui::Wnd* parent) : NormalDialog(kTemplateId, parent) {
    AddTemplate();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
}

ExportAnimationWnd::~ExportAnimationWnd() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

bool ExportAnimationWnd::Create(ui::Wnd* parent) {
    if (NormalDialog::Create(kTemplateId, parent)) return true;
    TV_LOG_ERROR("create fail");
    return false;
}

// Takes a handle and not the object, since the object may already be gone; a null or dead handle
// is ignored. Posting lets the message wait for the message loop, whereas DestroyWindow here would
// pull the window from under its caller.
void ExportAnimationWnd::CloseLater(win::HWND window) {
    if (!window || !win::IsWindow(window)) return;
    win::ShowWindow(window, win::SW_HIDE);
    win::PostMessage(window, kCloseMessage, 0, 0);
}

win::LRESULT ExportAnimationWnd::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == kCloseMessage) {
        // The object frees itself with its window, so nothing may touch a member after this call.
        DestroyWindow();
        return 0;
    }
    return NormalDialog::WindowProc(message, wParam, lParam);
}

bool ExportAnimationWnd::OnInitDialog() {
    WndMethod::SkinWindow(GetSafeHwnd(), WndMethod::kDialogSkinType, kFrameSkinId);
    mBackground = WndMethod::SkinBkCreate(kBackgroundSkinId);
    CreateChildren();
    const bool result = NormalDialog::OnInitDialog();
    SetWindowText(Helper::LoadResourceString(kTitleString));
    // The template's size is in dialog units, so the pixel size is set here. The upload form was
    // created at the earlier size and has to be refitted afterwards, and centring needs the final
    // size as well.
    win::SetWindowPos(GetSafeHwnd(), nullptr, 0, 0, kWidth, kHeight, win::SWP_NOMOVE | win::SWP_NOZORDER);
    if (mUploadForm && mUploadForm->GetSafeHwnd()) mUploadForm->MoveWindow(GetClientRect());
    CenterWindow(Helper::GetTavlinWndHandle());
    ShowMainPage(true);
    Helper::SendEvent(EventType::UserInterface, UEC::OpenExportAnimationWnd);
    return result;
}

void ExportAnimationWnd::CreateChildren() {
    const win::DWORD buttonStyle = win::WS_CHILD | win::WS_TABSTOP;
    const struct {
        CursorButton& button;
        int id;
        const win::RECT& rect;
        int32_t skinId;
        bool show;
    } buttons[] = {{mUploadButton, kUploadButtonId, gLayout.UPLOAD_BTN_RECT, kUploadSkinId, true},
                   {mSaveButton, kSaveButtonId, gLayout.SAVE_TO_LOCAL_BTN_RECT, kSaveSkinId, true},
                   {mSendButton, kSendButtonId, gLayout.SEND_TO_FRIEND_BTN_RECT, kSendSkinId, false}};
    for (const auto& b : buttons) {
        WndMethod::CreateButton(b.button, b.rect, this, b.id, 0, b.skinId, b.show, buttonStyle);
        b.button.mSkinId = b.skinId;
    }
    // The handler of CanUpload writes its answer through the pointer before SendEvent returns. If
    // nobody answers, the value stays false and the upload button is disabled.
    bool canUpload = false;
    Helper::SendEvent(EventType::UserInterface, UEC::CanUpload, &canUpload);
    if (mUploadButton.GetSafeHwnd()) mUploadButton.EnableWindow(canUpload);

    const struct {
        ui::Static& text;
        int id;
        const win::RECT& rect;
        int32_t stringId;
        bool show;
    } texts[] = {{mUploadText, kUploadTextId, gLayout.UPLOAD_TEXT_RECT, kUploadString, true},
                 {mSaveText, kSaveTextId, gLayout.SAVE_TO_LOCAL_TEXT_RECT, kSaveString, true},
                 {mSendText, kSendTextId, gLayout.SEND_TO_FRIEND_TEXT_RECT, kSendString, false},
                 {mInstruction, kInstructionId, gLayout.INSTRUCTION_TEXT_RECT, kInstructionString, true}};
    for (const auto& t : texts) {
        WndMethod::CreateStatic(t.text, t.rect, this, t.id, t.stringId, kTextSkinId,
                                win::WS_CHILD | (t.show ? win::WS_VISIBLE : 0));
    }
    // The size is in tenths of a point, so 90 is 9 points. The font must exist before the loop
    // below hands its address to the controls.
    mFont.CreatePointFont(90, Helper::LoadResourceString(kFontString));
    const auto font = reinterpret_cast<win::WPARAM>(&mFont);
    for (ui::Wnd* control : {static_cast<ui::Wnd*>(&mUploadButton), static_cast<ui::Wnd*>(&mSaveButton),
                             static_cast<ui::Wnd*>(&mSendButton), static_cast<ui::Wnd*>(&mUploadText),
                             static_cast<ui::Wnd*>(&mSaveText), static_cast<ui::Wnd*>(&mSendText),
                             static_cast<ui::Wnd*>(&mInstruction)}) {
        if (control->GetSafeHwnd()) control->SendMessage(ui::WM_SETFONT, font, 1);
    }
    mUploadForm = std::make_unique<UploadMediaPanel>(this);
    if (!mUploadForm->Create(this)) {
        TV_LOG_ERROR("create fail");
        // A null form marks the failure, and the methods that use the form test for it; the rest
        // of the dialog still works.
        mUploadForm.reset();
    }
}

void ExportAnimationWnd::ShowMainPage(bool show) {
    // The send button and its text stay hidden whatever the page.
    for (ui::Wnd* control : {static_cast<ui::Wnd*>(&mUploadButton), static_cast<ui::Wnd*>(&mUploadText),
                             static_cast<ui::Wnd*>(&mSaveButton), static_cast<ui::Wnd*>(&mSaveText)}) {
        if (control->GetSafeHwnd()) control->ShowWindow(show ? win::SW_SHOW : win::SW_HIDE);
    }
    // OnEraseBkgnd reads this flag, so it has to change before Invalidate asks for the repaint
    // that draws or omits the background.
    mMainPageShown = show;
    if (GetSafeHwnd()) Invalidate(true);
}

void ExportAnimationWnd::ShowChoicePage() { ShowMainPage(true); }

void ExportAnimationWnd::ShowUploadPage() {
    DestroySendPage();
    ShowMainPage(false);
    if (mUploadForm && mUploadForm->GetSafeHwnd()) mUploadForm->ShowWindow(win::SW_SHOW);
}

void ExportAnimationWnd::ShowSendPage(const int32_t* mediaId) {
    if (!mediaId) {
        TV_LOG_ERROR("mediaId" << " is null");
        return;
    }
    ShowMainPage(false);
    if (mUploadForm && mUploadForm->GetSafeHwnd()) mUploadForm->ShowWindow(win::SW_HIDE);
    TV_ASSERT(mHtmlView == 0);
    // A second page request reuses the page there is.
    if (!mHtmlView) {
        auto* view = new HtmlView();
        if (!view->Create(GetClientRect(), this, nullptr)) {
            TV_LOG_ERROR("create fail ");
            // A view that got its window frees itself with that window, so deleting it here too
            // would free it twice. Without a window nothing else would free it.
            if (!view->GetSafeHwnd()) delete view;
            return;
        }
        mHtmlView = view;
    }
    const std::string url =
        FormatResourceValues(kSendAddressString, {gClientConst.WebHost, std::to_string(*mediaId)});
    TV_LOG_DEBUG("start to navigate " << url);
    mHtmlView->Navigate2(url);
    mHtmlView->ShowWindow(win::SW_SHOW);
}

void ExportAnimationWnd::DestroySendPage() {
    // The member is cleared before the window goes, because the view frees itself then; a call
    // that comes in meanwhile finds null and not a dying view.
    HtmlView* view = mHtmlView;
    mHtmlView = nullptr;
    if (view && view->GetSafeHwnd()) view->DestroyWindow();
}

void ExportAnimationWnd::SendChoice(int32_t code) {
    // The handle travels with the choice so that the receiver can close this window, for instance
    // through CloseLater.
    const win::HWND window = GetSafeHwnd();
    Helper::SendEvent(EventType::UserInterface, code, int32_t{0}, int32_t{0}, window);
}

bool ExportAnimationWnd::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    const int id = win::LOWORD(wParam);
    if (id != kUploadButtonId && id != kSaveButtonId && id != kSendButtonId) {
        return NormalDialog::OnCommand(wParam, lParam);
    }
    if (win::HIWORD(wParam) != ui::BN_CLICKED) return true;
    // The flow may close this window while it handles the choice.
    KeepAlive alive(*this);
    if (id == kUploadButtonId) {
        SendChoice(UEC::UploadAnimation);
        // Members may be touched only if both the object and its window outlived the event. The
        // other choices need no such test, since nothing follows them but the return.
        if (alive.Alive() && GetSafeHwnd()) ShowUploadPage();
    } else {
        SendChoice(id == kSaveButtonId ? UEC::SaveLocalAnimation : UEC::SendToFriend);
    }
    return true;
}

void ExportAnimationWnd::Handle(Event* event) {
    // The window is registered from its constructor on, so events that come before Create or after
    // destruction are dropped here.
    if (!event || event->GetType() != EventType::Logic || !GetSafeHwnd()) return;
    switch (event->GetCode()) {
        case LEC::ShowSendPage: ShowSendPage(PointerParam<int32_t>(event->GetUserData())); break;
        case LEC::ShowUploadPage: ShowUploadPage(); break;
        default: break;
    }
}

bool ExportAnimationWnd::OnEraseBkgnd(win::WPARAM dc) {
    // The parameter holds the address of a gdi::Dc, not a raw device handle. The method returns
    // true even when nothing is drawn, which tells Windows that the erasing is done and keeps the
    // default brush from painting under the other pages.
    if (mBackground && mMainPageShown && dc) {
        WndMethod::SkinBkDraw(mBackground, *reinterpret_cast<gdi::Dc*>(dc), GetClientRect());
    }
    return true;
}

// Takes down the pages first, then the controls. The background is set to 0 after its release so
// that a late OnEraseBkgnd does not draw with it, and the closing is announced whichever way the
// window came to be destroyed.
void ExportAnimationWnd::OnDestroy() {
    DestroySendPage();
    mUploadForm.reset();
    for (ui::Wnd* child : {static_cast<ui::Wnd*>(&mUploadButton), static_cast<ui::Wnd*>(&mSaveButton),
                           static_cast<ui::Wnd*>(&mSendButton), static_cast<ui::Wnd*>(&mUploadText),
                           static_cast<ui::Wnd*>(&mSaveText), static_cast<ui::Wnd*>(&mSendText),
                           static_cast<ui::Wnd*>(&mInstruction)}) {
        if (child->GetSafeHwnd()) child->DestroyWindow();
    }
    WndMethod::SkinBkRelease(mBackground);
    mBackground = 0;
    Helper::SendEvent(EventType::UserInterface, UEC::CloseExportAnimationWnd);
    NormalDialog::OnDestroy();
}

}  // namespace tavlin
