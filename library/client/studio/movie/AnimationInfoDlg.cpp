/*
 * Runs a modeless popup that is created once and refilled for each animation. ShowInfo collects
 * the length and the category name through synchronous events, writes them into the controls and
 * brings the window to the front. Every way of closing it ends in Hide, so the window and its
 * background skin stay until OnDestroy releases them.
 */
#include "library/client/studio/movie/AnimationInfoDlg.h"

#include <algorithm>

#include <boost/format.hpp>

#include "library/client/net/ItemInfo.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"
#include "platform/gdi/FontFace.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

AnimationInfoDlg::AnimationInfoDlg(ui::Wnd* parent) : ui::Dialog(kTemplateId, parent) {}

AnimationInfoDlg::~AnimationInfoDlg() {
    // The window goes while this object is still complete, so the OnDestroy of this class runs and
    // releases the background. The base destructor could no longer reach that override.
    if (GetSafeHwnd()) DestroyWindow();
}

bool AnimationInfoDlg::Create(ui::Wnd* parent) { return ui::Dialog::Create(kTemplateId, parent); }

std::string AnimationInfoDlg::FormatLength(int32_t milliseconds) {
    const std::string format = Helper::LoadResourceString(kLengthStringId);
    try {
        // Dividing by 1000.0 keeps the fraction: 1234 ms becomes 1.234, which "%2.2f" prints as
        // 1.23. Boost throws when the string does not take exactly one argument, even for an empty
        // string, and the length line is then left empty.
        return (boost::format(format) % (milliseconds / 1000.0)).str();
    } catch (const boost::io::format_error& error) {
        TV_LOG_ERROR("string 199 does not take the length " << TV_NV(format) << error.what());
        return std::string();
    }
}

bool AnimationInfoDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    auto place = [](win::HWND hwnd, const win::RECT& rect) {
        if (hwnd) win::MoveWindow(hwnd, rect.left, rect.top, rect.Width(), rect.Height(), true);
    };
    // A line is never lower than the font, so no letter is cut.
    const int32_t line = GetFont().Face() ? GetFont().Face()->Height() + 1 : 0;
    // The rectangle is a copy, so the shared layout keeps its values. With a face height of 12,
    // line is 13 and a rectangle from 20 to 30 is stretched to end at 33. Without a face, line is
    // 0 and the height stays as laid out.
    auto placeLine = [&place, line](win::HWND hwnd, win::RECT rect) {
        rect.bottom = std::max(rect.bottom, rect.top + line);
        place(hwnd, rect);
    };
    place(GetSafeHwnd(), gLayout.AniInfoDlgRect);
    placeLine(GetDlgItem(kNameId), gLayout.AniInfoNameRect);
    placeLine(GetDlgItem(kCategoryId), gLayout.AniInfoCategoryRect);
    placeLine(GetDlgItem(kLengthId), gLayout.AniInfoLengthRect);
    place(GetDlgItem(kCloseId), gLayout.AniInfoCloseButtonRect);
    WndMethod::SkinButton(GetDlgItem(kCloseId), kCloseSkinId);  // owner-drawn from its picture
    for (int id : {kNameId, kCategoryId, kLengthId}) {
        WndMethod::SkinWindow(GetDlgItem(id), WndMethod::kControlSkinType, kTextSkinId);
    }
    mBackground = WndMethod::SkinBkCreate(kBackgroundSkinId);
    return true;
}

void AnimationInfoDlg::SetItemText(int id, const std::string& text) {
    if (win::HWND item = GetDlgItem(id)) win::SetWindowText(item, text);
}

void AnimationInfoDlg::ShowInfo(int32_t index, const ItemInfo* item) {
    int32_t length = 0;
    Helper::SendEvent(EventType::UserInterface, UEC::GetAnimationLength, &index, &length);
    std::string category;
    // A null item asks for category 0 and leaves the name empty; the length is still asked by
    // index.
    int32_t categoryId = item ? item->number2 : 0;
    Helper::SendEvent(EventType::UserInterface, UEC::GetAnimationCategoryName, &categoryId, &category);
    SetItemText(kNameId, item ? item->name : std::string());
    SetItemText(kCategoryId, category);
    SetItemText(kLengthId, FormatLength(length));
    ShowWindow(win::SW_SHOW);
    win::SetForegroundWindow(GetSafeHwnd());
    // The keys go to the box, so Enter and Escape close it.
    SetFocus();
}

void AnimationInfoDlg::Hide() {
    if (GetSafeHwnd()) ShowWindow(win::SW_HIDE);
}

// The base handler is not called, because the window must survive for the next ShowInfo.
void AnimationInfoDlg::OnOK() { Hide(); }

void AnimationInfoDlg::OnCancel() { Hide(); }

bool AnimationInfoDlg::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    if (win::LOWORD(wParam) == kCloseId && win::HIWORD(wParam) == ui::BN_CLICKED) {
        Hide();
        return true;
    }
    return ui::Dialog::OnCommand(wParam, lParam);
}

bool AnimationInfoDlg::OnEraseBkgnd(win::WPARAM dc) {
    auto* target = reinterpret_cast<gdi::Dc*>(dc);
    if (target && mBackground) WndMethod::SkinBkDraw(mBackground, *target, GetClientRect());
    // True reports the background as erased even when there was no skin to draw.
    return true;
}

void AnimationInfoDlg::OnActivate(win::UINT state, win::HWND other) {
    if (state == win::WA_INACTIVE) Hide();
    ui::Dialog::OnActivate(state, other);
}

void AnimationInfoDlg::OnDestroy() {
    WndMethod::SkinBkRelease(mBackground);
    // OnEraseBkgnd tests this handle, so after the release it must not keep its old value.
    mBackground = 0;
    ui::Dialog::OnDestroy();
}

}  // namespace tavlin
