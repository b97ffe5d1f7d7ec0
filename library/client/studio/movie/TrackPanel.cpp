/*
 * Shows the movie's timeline from Logic events: animation marks, a voice row, a music row and a
 * playhead, placed by the shared mScale in milliseconds per pixel. A non-empty animation sets the
 * scale to its length over TRACK_WIDTH; while there is none, the music track sets it. Track events
 * also update the labels and the has-flags, and SetButtonsFromFlags uses the flags to restore the
 * clear buttons that progress events disable. Clear clicks and music drags leave as UserInterface
 * events. Events can arrive before Create or after OnDestroy, so the handlers check their child
 * windows.
 */
#include "library/client/studio/movie/TrackPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "library/client/export/MovieControlInfo.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/ClientOptions.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "library/common/TrackUiData.h"
#include "library/common/UEC.h"
#include "platform/gdi/WindowDc.h"
#include "platform/skin/SkinnedControls.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr win::UINT kRedrawNow = win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW;
constexpr win::DWORD kChildStyle = win::WS_CHILD | win::WS_VISIBLE;
// The distance between rows. Clear button tops are 2 + 19 * row, giving 2, 21 and 40; the last two
// match the tops of the voice and music rows in Create.
constexpr int32_t kRowStep = 19;

// The event's user data holds a pointer to the track, so there are two ways to get null: no such
// data, or a null pointer in it. T must match the event: int for the animation, unsigned char for
// music and voice.
template <class T>
const TrackUiData<T>* TrackOf(Event* event) {
    TrackUiData<T>* const* track = event->GetUserData().Get<TrackUiData<T>*>();
    return track ? *track : nullptr;
}

// A double truncated toward zero into an int, clamped to its range (NaN gives 0).
int32_t ClampToInt(double value) {
    // std::clamp would pass NaN through, and converting NaN to an integer is undefined.
    if (std::isnan(value)) return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(value), static_cast<double>(INT32_MIN),
                                           static_cast<double>(INT32_MAX)));
}

// Milliseconds on the timeline's scale, truncated toward zero.
int32_t ToPixel(float milliseconds, float scale) {
    // With a scale of 100, 1250 ms becomes pixel 12. A zero scale does not crash: 0 / 0 is NaN and
    // gives 0, and a positive time gives INT32_MAX, but callers test for it first or have just set
    // it.
    return ClampToInt(static_cast<double>(milliseconds) / static_cast<double>(scale));
}

}  // namespace

// Registration comes before the window exists, so a handler may run while the rows and the
// playhead are still null.
TrackPanel::TrackPanel() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
}

// Unregistering first keeps events from reaching a panel being taken apart. The window is
// destroyed here so that this class's OnDestroy still runs.
TrackPanel::~TrackPanel() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    if (GetSafeHwnd()) DestroyWindow();
}

// 125999 ms gives 02:05: the rest below a second is dropped. Minutes are not carried into hours,
// so 61 minutes read 61:00.
std::string TrackPanel::FormatTime(int32_t milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", milliseconds / 60000, (milliseconds % 60000) / 1000);
    return text;
}

// The byte is read as a signed amplitude and shifted to 0 to 255 before scaling. With a
// TRACK_HEIGHT of 16, byte 0 gives 8, the middle, -128 gives 0 and 127 gives 15, so the full
// height is never reached.
int32_t TrackPanel::ColumnValue(uint8_t previewByte) {
    const int32_t amplitude = static_cast<int8_t>(previewByte);
    const float share = static_cast<float>(amplitude + 128) / 256.0f;
    return static_cast<int32_t>(share * static_cast<float>(gLayout.TRACK_HEIGHT));
}

// Returns false only if the panel's own window fails. A row that cannot be created does not stop
// the rest.
bool TrackPanel::Create(const win::RECT& rect, ui::Wnd* parent) {
    if (!CreateEx(0, ui::AfxRegisterWndClass(win::CS_DBLCLKS), "TrackPanel", kChildStyle, rect,
                  parent ? parent->GetSafeHwnd() : nullptr, 0xFFFF)) {
        return false;
    }
    const int32_t width = gLayout.TRACK_WIDTH;
    const int32_t height = gLayout.TRACK_HEIGHT;
    mAnimationRow = std::make_unique<AnimationTrackWnd>();
    mAnimationRow->Create({kRowLeft, 6, kRowLeft + width, 13}, this);
    mAnimationRow->ClearMarks();
    MakeRowControls(0, mAnimationLabel, mAnimationClear, kAnimationClearId);

    mVoiceRow = std::make_unique<SoundTrackWnd>(this);
    // Voice and music rows are set up alike, except that dragging is turned off for voice; only
    // the music row's position can be changed by hand.
    if (mVoiceRow->Create({kRowLeft, 21, kRowLeft + width, 21 + height}, this, kVoiceRowSkinId, kVoiceWaveSkinId)) {
        mVoiceRow->ClearTrack();
        mVoiceRow->DisableDrag();
    }
    MakeRowControls(1, mVoiceLabel, mVoiceClear, kVoiceClearId);

    mMusicRow = std::make_unique<SoundTrackWnd>(this);
    if (mMusicRow->Create({kRowLeft, 40, kRowLeft + width, 40 + height}, this, kMusicRowSkinId, kMusicWaveSkinId)) {
        mMusicRow->ClearTrack();
    }
    MakeRowControls(2, mMusicLabel, mMusicClear, kMusicClearId);

    mPlayhead = std::make_unique<ProgressBar>();
    if (mPlayhead->Create({kRowLeft, 0, kRowLeft + 2, 100}, this)) {
        win::SetWindowPos(mPlayhead->GetSafeHwnd(), win::HWND_TOP, 0, 0, 0, 0,
                          win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
    }

    mBackground = WndMethod::SkinBkCreate(kBackgroundSkinId);
    for (ui::Static* label : {&mAnimationLabel, &mVoiceLabel, &mMusicLabel}) {
        if (label->GetSafeHwnd()) WndMethod::SkinControl(label->GetSafeHwnd(), kLabelSkinId);
    }
    WndMethod::SkinButton(mAnimationClear.GetSafeHwnd(), kAnimationClearSkinId);
    WndMethod::SkinButton(mVoiceClear.GetSafeHwnd(), kVoiceClearSkinId);
    WndMethod::SkinButton(mMusicClear.GetSafeHwnd(), kMusicClearSkinId);
    // A clear button whose skin has its picture shows the picture alone.
    for (ui::Button* button : {&mAnimationClear, &mVoiceClear, &mMusicClear}) {
        if (button->GetSafeHwnd() && skin::HasControlSkin(button->GetSafeHwnd(), skin::kButtonCut)) button->SetWindowText("");
    }
    if (mVoiceRow) mVoiceRow->DisableDrag();
    return true;
}

// Places the time label and clear button of one row. For row 2 the shift is 38, so the button
// spans 40 to 56 vertically.
void TrackPanel::MakeRowControls(int32_t row, ui::Static& label, ui::Button& button, win::UINT buttonId) {
    const int32_t down = row * kRowStep;
    // Inside the card's right edge and its rounded corners.
    label.Create(FormatTime(0), kChildStyle, {715, 3 + down, 754, gLayout.TRACK_HEIGHT + down}, this, 0xFFFF);
    if (button.Create("C", kChildStyle | ui::BS_PUSHBUTTON, {688, 2 + down, 704, 18 + down}, this, buttonId)) {
        // There is nothing to clear yet; SetButtonsFromFlags enables the button once a track has
        // arrived.
        button.EnableWindow(false);
    }
}

// Events.

void TrackPanel::Handle(Event* event) {
    if (event->GetType() != EventType::Logic) return;
    switch (event->GetCode()) {
        case LEC::Playing: OnProgress(event, true); return;
        case LEC::Recording: OnProgress(event, false); return;
        case LEC::StopPlaying: {
            const StopStatus::Enum* status = event->GetPayload2().Get<StopStatus::Enum>();
            // After a forced stop the clear buttons stay as they are, disabled by the progress
            // events. A missing status counts as not forced.
            if (!status || *status != StopStatus::Forced) SetButtonsFromFlags();
            return;
        }
        case LEC::StopRecording: SetButtonsFromFlags(); return;
        case LEC::UpdateAnimationTrack: OnAnimationTrack(event); return;
        case LEC::UpdateMusicTrack: OnMusicTrack(event); return;
        case LEC::UpdateVoiceTrack: OnRecordTrackData(event); return;
        // Only the picture is reset: playhead to the start, marks removed. The scale, the label
        // and the has-flag change in OnAnimationTrack.
        case LEC::AnimationCleared:
            if (mPlayhead) mPlayhead->SetPos(0);
            if (mAnimationRow) mAnimationRow->ClearMarks();
            return;
        default: return;
    }
}

void TrackPanel::OnProgress(Event* event, bool playing) {
    // Done before the checks below, so progress that does not move the playhead still locks the
    // clear buttons.
    DisableClearButtons();
    if (playing) {
        const PlayStatus::Enum* status = event->GetPayload3().Get<PlayStatus::Enum>();
        if (status && *status != PlayStatus::Normal) return;
    }
    MovieControlInfo* const* info = event->GetUserData().Get<MovieControlInfo*>();
    // A zero scale means that no track has given the timeline a length yet, so the time has no
    // position.
    if (!info || !*info || mScale == 0.0f || !mPlayhead) return;
    mPlayhead->SetPos(ToPixel(static_cast<float>((*info)->currTime), mScale));
}

void TrackPanel::OnAnimationTrack(Event* event) {
    const TrackUiData<int>* track = TrackOf<int>(event);
    if (!track) {
        TV_LOG_ERROR("track is null ");
        return;
    }
    mAnimationLabel.SetWindowText(FormatTime(track->length));
    // An empty animation hides the playhead and sets mAnimationTime to 0, which lets the next
    // music track set the scale. mScale itself keeps its value until then.
    if (track->length == 0) {
        if (mAnimationRow) mAnimationRow->ClearMarks();
        mAnimationTime = 0;
        if (mPlayhead) mPlayhead->ShowWindow(win::SW_HIDE);
        win::RedrawWindow(GetSafeHwnd(), nullptr, kRedrawNow | win::RDW_ALLCHILDREN);
        mHasAnimation = false;
        SetButtonsFromFlags();
        RedrawPlayhead();
        return;
    }
    if (mPlayhead) mPlayhead->ShowWindow(win::SW_SHOW);
    mAnimationTime = track->length;
    // An animation of 60000 ms on a width of 600 gives 100 ms per pixel. The length is nonzero
    // here because the empty case has returned.
    mScale = static_cast<float>(track->length) / static_cast<float>(gLayout.TRACK_WIDTH);
    std::vector<int32_t> marks;
    int32_t sum = 0;
    if (track->data) {
        for (int value : *track->data) {
            // The values are durations, so each mark is the end of one part. At scale 100 the
            // values 1000, 2500 and 500 give marks at 10, 35 and 40. Summing in milliseconds and
            // converting afterwards keeps rounding errors from adding up.
            sum += value;
            marks.push_back(ToPixel(static_cast<float>(sum), mScale));
        }
    }
    if (mAnimationRow) mAnimationRow->SetMarks(marks);
    RedrawPlayhead();
    mHasAnimation = true;
    SetButtonsFromFlags();
}

void TrackPanel::OnMusicTrack(Event* event) {
    const TrackUiData<unsigned char>* track = TrackOf<unsigned char>(event);
    if (!track) {
        TV_LOG_ERROR("track is null ");
        return;
    }
    mMusicLabel.SetWindowText(FormatTime(track->length));
    // An animation has precedence over the music for the scale. With neither, an empty music track
    // makes the scale 0, which PlaceTrack, Columns and OnProgress treat as having no timeline.
    if (mAnimationTime == 0) mScale = static_cast<float>(track->length) / static_cast<float>(gLayout.TRACK_WIDTH);
    if (!mMusicRow) return;
    PlaceTrack(*mMusicRow, track->offset, track->length);
    if (track->length == 0) {
        mMusicRow->ClearTrack();
        mHasMusic = false;
        SetButtonsFromFlags();
        RedrawPlayhead();
        return;
    }
    // The columns start at the music's own beginning; its offset on the timeline is handled by
    // PlaceTrack.
    mMusicRow->SetTrackData(Columns(track->data, 0.0f, track->length, false));
    RedrawPlayhead();
    mHasMusic = true;
    SetButtonsFromFlags();
}

void TrackPanel::OnRecordTrackData(Event* event) {
    const TrackUiData<unsigned char>* track = TrackOf<unsigned char>(event);
    if (!track) {
        TV_LOG_ERROR("track is null ");
        return;
    }
    // What the microphone filled, not the room the movie leaves for it.
    const int32_t recorded = track->recorded >= 0 ? track->recorded : track->length;
    // The label is rewritten only when the time differs, which spares a redraw on updates that
    // change nothing.
    if (recorded != mVoiceTime) {
        mVoiceLabel.SetWindowText(FormatTime(recorded));
        mVoiceTime = recorded;
    }
    if (!mVoiceRow) return;
    PlaceTrack(*mVoiceRow, track->offset, track->length);
    if (track->length == 0) {
        mVoiceRow->ClearTrack();
        mHasVoice = false;
        SetButtonsFromFlags();
        RedrawPlayhead();
        return;
    }
    if (mScale == 0.0f) {
        TV_LOG_ERROR("sth error");
        return;
    }
    // An empty preview leaves the row's columns as they are.
    if (track->data && !track->data->empty()) {
        // Only the stretch from `from` to `to` is replaced. At scale 100, 2000 to 3000 ms covers
        // pixels 20 to 30, and Columns returns 11 values because both ends count.
        const std::vector<int32_t> columns = Columns(track->data, static_cast<float>(track->from), track->to, true);
        mVoiceRow->UpdateTrackData(columns, ToPixel(static_cast<float>(track->from), mScale),
                                   ToPixel(static_cast<float>(track->to), mScale));
    }
    RedrawPlayhead();
    // Decided by the recorded time and not by the length, so a voice track with room but no sound
    // leaves its clear button disabled.
    mHasVoice = recorded > 0;
    SetButtonsFromFlags();
}

// One column a pixel from `from` to `to`, both included, and no more than a track window holds.
std::vector<int32_t> TrackPanel::Columns(const std::vector<uint8_t>* bytes, float from, int32_t to,
                                         bool clampAtZero) const {
    std::vector<int32_t> columns;
    // Written as a negated comparison so that a NaN scale is turned away along with zero and
    // negative ones.
    if (!bytes || bytes->empty() || !(mScale > 0.0f)) return columns;
    const int32_t gap = gClientConst.PREIVEW_SAMPLE_GAP > 0 ? gClientConst.PREIVEW_SAMPLE_GAP : 20;
    // The number of milliseconds one preview byte covers, by integer division: a gap of 20 gives
    // 50, so the time 1250 ms falls on byte 25. The fallback of 20 avoids dividing by zero.
    const double perByte = static_cast<double>(1000 / gap);
    const double scale = mScale;
    const double span = std::floor((static_cast<double>(to) - static_cast<double>(from)) / scale);
    if (!(span >= 0.0)) return columns;
    // The limit is applied before the conversion to int, and the added 1 counts the end column, so
    // the count is at most kMaxColumns.
    const int32_t count = ClampToInt(std::min(span, static_cast<double>(TrackWnd::kMaxColumns - 1))) + 1;
    const auto last = static_cast<double>(bytes->size() - 1);
    columns.reserve(static_cast<size_t>(count));
    for (int32_t column = 0; column < count; ++column) {
        const double t = static_cast<float>(static_cast<double>(from) + column * scale);
        // Times past the end of the preview repeat its last byte, so the index stays inside the
        // vector.
        double index = std::min(std::trunc(t / perByte), last);
        if (index < 0.0) {
            // Before the preview's start a column is either left out, which shortens the result,
            // or takes the first byte. The voice row uses the latter, so its columns still match
            // the pixel range passed to UpdateTrackData.
            if (!clampAtZero) continue;
            index = 0.0;
        }
        columns.push_back(ColumnValue((*bytes)[static_cast<size_t>(index)]));
    }
    return columns;
}

// Converts a track's offset and length to pixels. At scale 100, offset 1500 and length 30000 give
// left 15 and width 300. Without a scale the row stays where it is.
void TrackPanel::PlaceTrack(SoundTrackWnd& row, int32_t offset, int32_t length) {
    if (mScale == 0.0f) return;
    const int32_t left = ToPixel(static_cast<float>(offset), mScale);
    int32_t width = std::min(ToPixel(static_cast<float>(length), mScale), TrackWnd::kMaxColumns);
    // An empty track, or one shorter than a pixel, gets the full width instead of a row with no
    // width.
    if (width == 0) width = gLayout.TRACK_WIDTH;
    row.MoveTrack(left, width);
}

void TrackPanel::OnSoundTrackMoved(int32_t x, SoundTrackWnd* row) {
    // Only the music row reports an offset; a move of another row, or a null one, is ignored.
    if (!row || row != mMusicRow.get()) return;
    // The reverse of ToPixel: x 15 at scale 100 is 1500 ms. Nothing is stored here, the new offset
    // only goes out with the event.
    int32_t offset = static_cast<int32_t>(std::trunc(static_cast<float>(x) * mScale));
    Helper::SendEvent(EventType::UserInterface, UEC::SetMusicOffset, &offset);
}

void TrackPanel::RedrawUnderPlayhead() {
    if (!mPlayhead || !mPlayhead->GetSafeHwnd()) return;
    const win::RECT head = mPlayhead->GetWindowRect();
    for (ui::Wnd* row : {static_cast<ui::Wnd*>(mAnimationRow.get()), static_cast<ui::Wnd*>(mVoiceRow.get()),
                         static_cast<ui::Wnd*>(mMusicRow.get())}) {
        if (!row || !row->GetSafeHwnd()) continue;
        // The playhead is a sibling of the rows, so its screen position is converted into each
        // row's own coordinates. Only a strip as wide as the playhead is redrawn, over the row's
        // full height.
        win::POINT topLeft{head.left, head.top};
        win::ScreenToClient(row->GetSafeHwnd(), &topLeft);
        const win::RECT strip{topLeft.x, 0, topLeft.x + head.Width(), row->GetClientRect().bottom};
        win::RedrawWindow(row->GetSafeHwnd(), &strip, kRedrawNow | win::RDW_ALLCHILDREN);
    }
    // Comes last, since the rows have just painted over the area where the playhead stands.
    RedrawPlayhead();
}

void TrackPanel::RedrawPlayhead() {
    if (mPlayhead && mPlayhead->GetSafeHwnd()) win::RedrawWindow(mPlayhead->GetSafeHwnd(), nullptr, kRedrawNow);
}

void TrackPanel::DisableClearButtons() {
    for (ui::Button* button : {&mAnimationClear, &mVoiceClear, &mMusicClear}) {
        if (button->GetSafeHwnd()) button->EnableWindow(false);
    }
}

// Brings the buttons back to what the tracks hold. The flags are left alone by
// DisableClearButtons, which makes this restoration possible.
void TrackPanel::SetButtonsFromFlags() {
    if (mAnimationClear.GetSafeHwnd()) mAnimationClear.EnableWindow(mHasAnimation);
    if (mVoiceClear.GetSafeHwnd()) mVoiceClear.EnableWindow(mHasVoice);
    if (mMusicClear.GetSafeHwnd()) mMusicClear.EnableWindow(mHasMusic);
}

// Window.

bool TrackPanel::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    // Other notifications share the same control ids, so only a real click may clear a track.
    if (win::HIWORD(wParam) != ui::BN_CLICKED) return ui::Wnd::OnCommand(wParam, lParam);
    struct Clear {
        win::UINT id;
        ui::Button* button;
        int32_t code;
    };
    const Clear clears[] = {{kAnimationClearId, &mAnimationClear, UEC::ClearAnimationTrack},
                            {kVoiceClearId, &mVoiceClear, UEC::ClearVoice},
                            {kMusicClearId, &mMusicClear, UEC::ClearMusic}};
    for (const Clear& clear : clears) {
        if (win::LOWORD(wParam) != clear.id) continue;
        // Disabled before the event goes out, so a second click cannot send it again. The has-flag
        // changes only when the track update arrives.
        clear.button->EnableWindow(false);
        Helper::SendEvent(EventType::UserInterface, clear.code);
        return true;
    }
    return ui::Wnd::OnCommand(wParam, lParam);
}

bool TrackPanel::OnEraseBkgnd(win::WPARAM dc) {
    // The parameter carries a pointer to a gdi::Dc here, not a raw device context handle.
    auto* target = reinterpret_cast<gdi::Dc*>(dc);
    if (target && mBackground) WndMethod::SkinBkDraw(mBackground, *target, GetClientRect());
    // Reported as erased even without a background skin, which keeps the default erase from
    // running and flickering.
    return true;
}

// Creating and ending the paint context marks the area as painted; without it the paint message
// would keep returning. The visible content comes from OnEraseBkgnd and the child windows.
void TrackPanel::OnPaint() { gdi::PaintDc paint(GetSafeHwnd()); }

// Child windows are destroyed before their objects are freed. The null pointers left behind make
// later events skip the rows and the playhead while the panel object still exists.
void TrackPanel::OnDestroy() {
    for (ui::Wnd* child : {static_cast<ui::Wnd*>(mAnimationRow.get()), static_cast<ui::Wnd*>(mVoiceRow.get()),
                           static_cast<ui::Wnd*>(mMusicRow.get()), static_cast<ui::Wnd*>(mPlayhead.get())}) {
        if (child && child->GetSafeHwnd()) child->DestroyWindow();
    }
    mAnimationRow.reset();
    mVoiceRow.reset();
    mMusicRow.reset();
    mPlayhead.reset();
    WndMethod::SkinBkRelease(mBackground);
    // OnEraseBkgnd tests this handle, so a released background is not drawn again.
    mBackground = 0;
    ui::Wnd::OnDestroy();
}

}  // namespace tavlin
