/*
 * Shows the lengths of a movie's tracks in labels that follow logic events. Create makes the font
 * and four labels as children of the parent window, not of this one, and then registers for the
 * events. Handle takes a track from the event and rewrites that track's label. Since the labels
 * are siblings of this window, OnDestroy has to take them down itself.
 */
#include "library/client/ui/MovieInfoWnd.h"

#include <algorithm>

#include "library/client/ui/ResourceFormat.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/TrackUiData.h"
#include "platform/gdi/FontFace.h"
#include "platform/ui/Constants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kFontTenths = 90;
// These rectangles are in this window's client coordinates; CreateLabel moves them into the
// parent's.
constexpr win::RECT kNoteRect{7, 14, 163, 26};
constexpr win::RECT kAnimationRect{7, 32, 163, 44};
constexpr win::RECT kRecordRect{7, 68, 163, 80};
constexpr win::RECT kMusicRect{7, 104, 163, 116};

// The event carries a pointer to the track, so Get returns a pointer to that pointer. Both levels
// can be null, and either way the caller gets null and leaves its label alone.
template <class T>
const TrackUiData<T>* TrackOf(Event* event) {
    TrackUiData<T>* const* track = event->GetUserData().Get<TrackUiData<T>*>();
    return track ? *track : nullptr;
}

}  // namespace

// Repeats the unregistering of OnDestroy for an object that goes without its window being
// destroyed, so that the dispatcher keeps no pointer to it.
MovieInfoWnd::~MovieInfoWnd() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

bool MovieInfoWnd::Create(const win::RECT* rect, ui::Wnd* parent, win::UINT id) {
    if (!rect || !parent ||
        !CreateEx(0, ui::AfxRegisterWndClass(win::CS_DBLCLKS), "MovieInfoWnd", win::WS_CHILD | win::WS_VISIBLE, *rect,
                  parent->GetSafeHwnd(), id)) {
        return false;
    }
    mFont.CreatePointFont(kFontTenths, Helper::LoadResourceString(kFaceStringId));
    CreateLabel(mNote, kNoteRect, Helper::LoadResourceString(kNoteStringId));
    CreateLabel(mAnimation, kAnimationRect, FormatLength(kAnimationStringId, 0));
    CreateLabel(mRecord, kRecordRect, FormatLength(kRecordStringId, 0));
    CreateLabel(mMusic, kMusicRect, FormatLength(kMusicStringId, 0));
    // Registering comes after the labels are made, so an event finds them in place.
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
    for (ui::Static* label : {&mNote, &mAnimation, &mRecord, &mMusic}) {
        if (label->GetSafeHwnd()) WndMethod::SkinControl(label->GetSafeHwnd(), kSkinId);
    }
    return true;
}

void MovieInfoWnd::CreateLabel(ui::Static& label, const win::RECT& rect, const std::string& text) {
    // Goes through screen coordinates from this window to the parent. With this window at (10, 20)
    // in the parent's client area, the note's corner (7, 14) becomes (17, 34).
    win::POINT topLeft{rect.left, rect.top};
    win::ClientToScreen(GetSafeHwnd(), &topLeft);
    win::ScreenToClient(GetParent(), &topLeft);
    // A label is never lower than the font, so no letter is cut.
    const int32_t height = std::max(rect.Height(), mFont.Face() ? mFont.Face()->Height() + 1 : 0);
    const win::RECT placed{topLeft.x, topLeft.y, topLeft.x + rect.Width(), topLeft.y + height};
    if (!label.Create(text, win::WS_CHILD | win::WS_VISIBLE, placed, FromHandlePermanent(GetParent()), 0xFFFF)) return;
    label.SendMessage(ui::WM_SETFONT, reinterpret_cast<win::WPARAM>(&mFont), 1);
}

std::string MovieInfoWnd::FormatLength(int32_t stringId, int32_t milliseconds) {
    // Whole minutes, then the seconds left over: 125900 gives 2 and 5, the last 900 milliseconds
    // being dropped.
    return FormatResourceString(stringId, {milliseconds / 60000, (milliseconds % 60000) / 1000});
}

void MovieInfoWnd::Handle(Event* event) {
    if (event->GetType() != EventType::Logic) return;
    switch (event->GetCode()) {
    case LEC::UpdateAnimationTrack:
        if (const auto* track = TrackOf<int>(event)) {
            mAnimation.SetWindowText(FormatLength(kAnimationStringId, track->length));
        }
        break;
    case LEC::UpdateMusicTrack:
        if (const auto* track = TrackOf<unsigned char>(event)) {
            mMusic.SetWindowText(FormatLength(kMusicStringId, track->length));
        }
        break;
    case LEC::UpdateVoiceTrack:
        // What the microphone filled, not the room the movie leaves for it.
        if (const auto* track = TrackOf<unsigned char>(event)) {
            // A negative recorded value falls back to the track's length, while 0 counts as a real
            // value and is shown. An unchanged length is skipped; mLastRecordLength starts at 0 to
            // match the label, which Create made with length 0.
            const int32_t length = track->recorded >= 0 ? track->recorded : track->length;
            if (length == mLastRecordLength) break;
            mLastRecordLength = length;
            mRecord.SetWindowText(FormatLength(kRecordStringId, length));
        }
        break;
    default:
        break;
    }
}

void MovieInfoWnd::OnDestroy() {
    for (ui::Static* label : {&mNote, &mAnimation, &mRecord, &mMusic}) {
        if (label->GetSafeHwnd()) label->DestroyWindow();
    }
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    // The font goes after the labels, which were given its address through WM_SETFONT.
    mFont.DeleteObject();
    ui::Wnd::OnDestroy();
}

}  // namespace tavlin
