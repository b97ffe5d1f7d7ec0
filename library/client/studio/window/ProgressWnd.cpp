/*
 * Shows how far an export or upload has come and turns Cancel into requests to the job. Direct
 * calls and Logic events both end in SetPos, which moves the bar and rebuilds the text from the
 * stored status, the dots and the percentage. The bounds and position live in the bar control
 * itself, so Step and Percent work from what it reports. A job therefore sets the range before it
 * sends positions. The end of an output posts a private message that destroys the window, and
 * OnDestroy then announces the closing.
 */
#include "library/client/studio/window/ProgressWnd.h"

#include <algorithm>

#include "library/client/export/MovieControlInfo.h"
#include "library/client/export/RenderFormat.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/ui/ResourceFormat.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"
#include "platform/ui/CommonControlConstants.h"
#include "platform/ui/Constants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr win::RECT kBarRect{70, 68, 370, 80};
constexpr int32_t kDefaultUpper = 100;
constexpr int32_t kPercentStringId = 156;

// Captions and status lines of an export.
constexpr int32_t kEmoteCaptionId = 120;
constexpr int32_t kEmoteStatusId = 105;
constexpr int32_t kMovieCaptionId = 278;
constexpr int32_t kMovieStatusId = 145;

// Several boxes never count as one dialog.
int32_t gNextRegisterId = 0;

}  // namespace

// Registration starts here, before any window exists, so events can arrive early. That is why the
// methods check the bar and the text panel for a handle before using them.
ProgressWnd::ProgressWnd(ui::Wnd* parent) : CommonBox(kTemplateId, parent) {
    mRegisterId = gNextRegisterId++;
    TV_LOG_FUNC();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
}

// OnDestroy unregisters too, but a box whose window was never created does not pass through it.
ProgressWnd::~ProgressWnd() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

bool ProgressWnd::Create(ui::Wnd* parent) { return NormalDialog::Create(kTemplateId, parent); }

bool ProgressWnd::OnInitDialog() {
    const bool result = CommonBox::OnInitDialog();
    mProgressCtrl = std::make_unique<ui::ProgressCtrl>();
    // The bar comes from the dialog template and is only attached to here, then moved and skinned.
    if (mProgressCtrl->SubclassDlgItem(kBarId, this)) {
        mProgressCtrl->MoveWindow(kBarRect);
        WndMethod::SkinWindow(mProgressCtrl->GetSafeHwnd(), kBarSkinType, kBarSkinId);
    }
    // Two lines: the status with its dots above, the percentage below.
    mTextPanel.Create(2, win::WS_CHILD | win::WS_VISIBLE | ui::SS_CENTER | ui::SS_CENTERIMAGE,
                      gLayout.PROGRESS_COMMON_STRING_RECT, this, kTextId, kTextPanelSkinId, kTextLineSkinId);
    mTextPanel.mLineWidth = kLineBytes;
    // Gives the bar 0 to 100 until SetRange is called, the same bounds that Lower and Upper report
    // when there is no bar.
    if (mProgressCtrl->GetSafeHwnd()) mProgressCtrl->SendMessage(ui::PBM_SETRANGE, 0, win::MAKELPARAM(0, kDefaultUpper));
    Helper::SendEvent(EventType::UserInterface, UEC::OpenProgressWnd);
    SetCaptionId(kMovieCaptionId);
    return result;
}

int32_t ProgressWnd::Lower() const {
    // The argument 1 asks the control for its low limit, and the 0 in Upper asks for the high one.
    return mProgressCtrl && mProgressCtrl->GetSafeHwnd()
               ? static_cast<int32_t>(mProgressCtrl->SendMessage(ui::PBM_GETRANGE, 1))
               : 0;
}

int32_t ProgressWnd::Upper() const {
    return mProgressCtrl && mProgressCtrl->GetSafeHwnd()
               ? static_cast<int32_t>(mProgressCtrl->SendMessage(ui::PBM_GETRANGE, 0))
               : kDefaultUpper;
}

int32_t ProgressWnd::GetBarPos() const {
    return mProgressCtrl && mProgressCtrl->GetSafeHwnd() ? mProgressCtrl->GetPos() : 0;
}

// Sets the control directly instead of going through SetPos, so the text stays as it was until the
// next position arrives.
void ProgressWnd::SetRange(int32_t lower, int32_t upper) {
    if (mProgressCtrl && mProgressCtrl->GetSafeHwnd()) {
        mProgressCtrl->SetRange32(lower, upper);
        mProgressCtrl->SetPos(lower);
        mProgressCtrl->ShowWindow(win::SW_SHOW);
    }
    ShowWindow(win::SW_SHOW);
}

void ProgressWnd::SetTextId(int32_t stringId) { SetStatus(stringId); }

// The text is kept in mText because SetPos appends the dots and the percentage to a fresh copy
// each time.
void ProgressWnd::SetStatus(int32_t stringId) {
    mDotCount = 0;
    mText = Helper::LoadResourceString(stringId);
    if (mTextPanel.GetSafeHwnd()) mTextPanel.SetText(mText);
}

void ProgressWnd::ShowCenter() {
    ShowWindow(win::SW_SHOW);
    // Showing a box that is already visible raises no show message, so OnShowWindow cannot be
    // relied on to centre it.
    CenterWindow();
}

// Counts from the bar's own position, so repeated steps stop at the upper bound.
void ProgressWnd::Step(int32_t delta) { SetPos(GetBarPos() + delta); }

void ProgressWnd::SetFull() { SetPos(Upper()); }

// With a range of 50 to 250, position 100 gives 50 * 100 / 200 = 25. The product is taken in 64
// bits, since a position of 30,000,000 times 100 would overflow 32. The first test keeps an empty
// range from dividing by zero, and the clamp holds positions outside the range to 0 or 100.
int32_t ProgressWnd::Percent(int32_t position, int32_t lower, int32_t upper) {
    if (upper <= lower) return position >= upper ? 100 : 0;
    // Whole numbers: a float share would show 29 of 100 as 28%.
    const int64_t share = (static_cast<int64_t>(position) - lower) * 100 / (static_cast<int64_t>(upper) - lower);
    return static_cast<int32_t>(std::clamp<int64_t>(share, 0, 100));
}

void ProgressWnd::SetPos(int32_t position) {
    const int32_t lower = Lower();
    const int32_t upper = Upper();
    position = std::min(position, upper);
    if (mProgressCtrl && mProgressCtrl->GetSafeHwnd()) mProgressCtrl->SetPos(position);
    std::string text = mText;
    // Spaces fill the places without a dot, so the string keeps its length while the dots move. At
    // a count of 2 it appends two dots and four spaces.
    for (int32_t i = 0; i < kMaxDots; ++i) text += i < mDotCount ? '.' : ' ';
    text += "\n" + FormatResourceString(kPercentStringId, {Percent(position, lower, upper)});
    // The count runs from 0 to 5 and wraps, advancing once per call and not by time.
    mDotCount = (mDotCount + 1) % kMaxDots;
    if (mTextPanel.GetSafeHwnd()) mTextPanel.SetText(text);
}

void ProgressWnd::SetCaptionId(int32_t stringId) { SetWindowText(Helper::LoadResourceString(stringId)); }

std::string ProgressWnd::GetText() const {
    std::string text;
    for (size_t i = 0; i < mTextPanel.GetLines().size(); ++i) {
        const auto& line = mTextPanel.GetLines()[i];
        if (i) text += "\n";
        if (line->GetSafeHwnd()) text += line->GetWindowText();
    }
    return text;
}

void ProgressWnd::Handle(Event* event) {
    if (event->GetType() != EventType::Logic) return;
    switch (event->GetCode()) {
        case LEC::StartOutputing:
            TV_LOG_EVENT_BEGIN(LEC::StartOutputing);
            OnStartOutputing(event);
            TV_LOG_EVENT_END(LEC::StartOutputing);
            return;
        case LEC::Outputing:
            TV_LOG_EVENT_BEGIN(LEC::Outputing);
            OnOutputing(event);
            TV_LOG_EVENT_END(LEC::Outputing);
            return;
        case LEC::StopOutputing:
            TV_LOG_EVENT_BEGIN(LEC::StopOutputing);
            // Fills the bar first, so the box ends on 100% even if the last reported position fell
            // short.
            SetPos(Upper());
            // Closed once the handlers on the stack have returned.
            if (GetSafeHwnd()) win::PostMessage(GetSafeHwnd(), kCloseMessage, 0, 0);
            TV_LOG_EVENT_END(LEC::StopOutputing);
            return;
        case LEC::Uploading:
            TV_LOG_EVENT_BEGIN(LEC::Uploading);
            OnUploading(event);
            TV_LOG_EVENT_END(LEC::Uploading);
            return;
        default:
            return;
    }
}

// The payload's step count becomes the upper bound, and the range is set before any position of
// this export is shown. Gif selects the emote texts, every other format the movie ones.
void ProgressWnd::OnStartOutputing(Event* event) {
    RenderFormat::Enum format{};
    event->GetUserData().Get(format);
    const int32_t* steps = PointerParam<int32_t>(event->GetPayload2());
    SetRange(0, steps ? *steps : 0);
    const bool emote = format == RenderFormat::Gif;
    SetCaptionId(emote ? kEmoteCaptionId : kMovieCaptionId);
    SetStatus(emote ? kEmoteStatusId : kMovieStatusId);
}

// outputTime is used directly as the bar position, so it must be in the same unit as the step
// count given at the start.
void ProgressWnd::OnOutputing(Event* event) {
    const MovieControlInfo* movieInfo = PointerParam<MovieControlInfo>(event->GetUserData());
    if (!movieInfo) {
        TV_LOG_ERROR("movieInfo is null ");
        return;
    }
    TV_LOG_DEBUG(FormatNameValue("pos", movieInfo->outputTime));
    SetPos(movieInfo->outputTime);
}

// The value is an absolute position and not an increment. No range is set here, so whoever starts
// the upload has to call SetRange beforehand.
void ProgressWnd::OnUploading(Event* event) {
    const int32_t* step = PointerParam<int32_t>(event->GetUserData());
    if (!step) {
        TV_LOG_ERROR("step is null ");
        return;
    }
    SetPos(*step);
}

// The base is not called, so Cancel does not itself close the window. With neither flag set it
// does nothing, and with both set both requests go out.
void ProgressWnd::OnCancel() {
    TV_LOG_FUNC();
    if (mCancelOutput) Helper::SendEvent(EventType::UserInterface, UEC::CancelOutput);
    if (mCancelUpload) {
        TV_LOG_FUNC();
        Helper::SendEvent(EventType::UserInterface, UEC::CancelUpload);
    }
}

win::LRESULT ProgressWnd::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == kCloseMessage) {
        // The object frees itself with its window, so no member may be touched after this call.
        DestroyWindow();
        return 0;
    }
    return CommonBox::WindowProc(message, wParam, lParam);
}

void ProgressWnd::OnShowWindow(bool show, win::UINT status) {
    CommonBox::OnShowWindow(show, status);
    if (show) CenterWindow();
}

// Dropping the bar object makes Lower, Upper and GetBarPos fall back to their defaults if they are
// still called. The closing is announced last, when the box no longer listens for events.
void ProgressWnd::OnDestroy() {
    if (mProgressCtrl && mProgressCtrl->GetSafeHwnd()) mProgressCtrl->DestroyWindow();
    if (mTextPanel.GetSafeHwnd()) mTextPanel.DestroyWindow();
    mProgressCtrl.reset();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    CommonBox::OnDestroy();
    Helper::SendEvent(EventType::UserInterface, UEC::CloseProgressWnd);
}

}  // namespace tavlin
