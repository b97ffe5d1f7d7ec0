/*
 * Draws and moves the windows of the movie timeline: animation marks, sound waveforms and the
 * playhead. A waveform's columns are stored in a child window that paints nothing; the parent row
 * draws them in its erase step, starting at wherever that child sits, so moving the child moves
 * the waveform. A drag reaches the row through the listener added in Create, shifts the child and
 * the running offset step by step, and on release hands the child's left edge to the panel.
 * Positions and values are pixels throughout; time never appears here.
 */
#include "library/client/studio/movie/TrackWnds.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "library/client/studio/movie/TrackPanel.h"
#include "library/client/ui/CMemDC.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/Helper.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "platform/gdi/WindowDc.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

// RDW_UPDATENOW makes the repaint happen before the call returns, which DragMove's order of steps
// needs. RDW_ERASE is needed because a sound row draws its waveform while erasing.
constexpr win::UINT kRedrawNow = win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW;
constexpr win::UINT kChildId = 0xFFFF;
constexpr win::DWORD kChildStyle = win::WS_CHILD | win::WS_VISIBLE;

// The playhead's picture: 2 by 69 pixels, a bright line with a darker edge and a small head.
gdi::BitmapPtr MakePlayheadPicture() {
    constexpr int32_t kWidth = 2, kHeight = 69, kHead = 6;
    auto picture = gdi::Bitmap::Create(kWidth, kHeight, true);
    for (int32_t y = 0; y < kHeight; ++y) {
        picture->SetPixel(0, y, y < kHead ? 0x00C0392Bu : 0x00E74C3Cu);
        picture->SetPixel(1, y, y < kHead ? 0x00962D22u : 0x00B83B2Eu);
    }
    return picture;
}

}  // namespace

// Track window.

TrackWnd::TrackWnd() { mColumns.reserve(static_cast<size_t>(std::max(0, gLayout.TRACK_WIDTH))); }

bool TrackWnd::Create(const win::RECT& rect, ui::Wnd* parent) {
    return DragManager::Create("track wnd", kChildStyle, rect, parent, kChildId);
}

void TrackWnd::SetSoundData(const std::vector<int32_t>& values, int32_t first, int32_t end) {
    // Clamping comes before the range test, so a range that starts at the limit is dropped too:
    // first 32767 with end 40000 becomes end 32767 and returns.
    end = std::min(end, kMaxColumns);
    if (end <= first) return;
    // This only grows: an end below the current size leaves the later columns as they were.
    if (static_cast<int32_t>(mColumns.size()) < end) {
        const size_t old = mColumns.size();
        mColumns.resize(static_cast<size_t>(end), 0);
        TV_LOG_DEBUG(TV_NV(old) << TV_NV(end) << TV_NV(mColumns.size()));
    }
    const int32_t from = std::max(first, 0);
    for (int32_t column = from; column < end; ++column) {
        // The index counts from first, even when first is negative: with first = -3, column 0
        // takes values[3] and the three values before it are skipped. The 64-bit subtraction keeps
        // a very low first from overflowing.
        const auto at = static_cast<size_t>(static_cast<int64_t>(column) - first);
        if (at >= values.size()) break;
        mColumns[static_cast<size_t>(column)] = values[at];
    }
}

void TrackWnd::SetColumns(const std::vector<int32_t>& values) {
    // Replaces the whole content, so the track can get shorter here, unlike in SetSoundData.
    mColumns.assign(values.begin(), values.begin() + std::min<std::ptrdiff_t>(std::ssize(values), kMaxColumns));
}

// The paint DC is built only to validate the update region; without that Windows would keep
// sending WM_PAINT.
void TrackWnd::OnPaint() { gdi::PaintDc paint(GetSafeHwnd()); }

// Animation row.

bool AnimationTrackWnd::Create(const win::RECT& rect, ui::Wnd* parent) {
    if (!CreateEx(0, ui::AfxRegisterWndClass(0), "Animation track", kChildStyle, rect,
                  parent ? parent->GetSafeHwnd() : nullptr, kChildId)) {
        return false;
    }
    mMarks.reserve(20);
    // Colours are read once at creation and cached for OnPaint.
    mFillColor = Helper::GetSkinBackgroundColor(kFillColorSkinId);
    mMarkColor = Helper::GetSkinBackgroundColor(kMarkColorSkinId);
    return true;
}

void AnimationTrackWnd::SetMarks(const std::vector<int32_t>& marks) {
    // Marks are x positions in the row's client area, already scaled by the caller.
    mMarks = marks;
    RedrawNow();
}

void AnimationTrackWnd::ClearMarks() {
    mMarks.clear();
    RedrawNow();
}

void AnimationTrackWnd::RedrawNow() {
    // Without a window the marks are just stored, and the first paint shows them.
    if (GetSafeHwnd()) win::RedrawWindow(GetSafeHwnd(), nullptr, kRedrawNow);
}

void AnimationTrackWnd::OnPaint() {
    gdi::PaintDc paint(GetSafeHwnd());
    if (mMarks.empty()) return;
    const gdi::Rect client = GetClientRect();
    CMemDC memory(&paint, &client);
    memory.FillSolidRect(client, mFillColor);
    memory.SelectPen(gdi::Pen{gdi::PS_SOLID, 1, mMarkColor});
    for (int32_t x : mMarks) {
        memory.MoveTo(x, client.top);
        memory.LineTo(x, client.bottom);
    }
    // The right edge is exclusive, so the last visible column of a 500 pixel row is 499. LineTo
    // leaves out its end point, so ending at bottom still fills the last pixel row.
    memory.MoveTo(client.right - 1, client.top);
    memory.LineTo(client.right - 1, client.bottom);
}

// Playhead.

bool ProgressBar::Create(const win::RECT& rect, ui::Wnd* parent) {
    if (!CreateEx(0, ui::AfxRegisterWndClass(0), "Progress bar", kChildStyle, rect,
                  parent ? parent->GetSafeHwnd() : nullptr, kChildId)) {
        return false;
    }
    // The origin is the parent's x for pixel 0; SetPos adds to it and never changes it.
    mOrigin = mX = rect.left;
    mY = rect.top;
    mPicture = MakePlayheadPicture();
    return true;
}

void ProgressBar::SetPos(int32_t pixel) {
    // The lower bound is applied last, so a track narrower than 5 pixels gives 0. With a width of
    // 500, pixel 498 becomes 495 and -3 becomes 0.
    pixel = std::max(std::min(pixel, gLayout.TRACK_WIDTH - 5), 0);
    mX = mOrigin + pixel;
    if (!GetSafeHwnd()) return;
    win::SetWindowPos(GetSafeHwnd(), nullptr, mX, mY, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    win::RedrawWindow(GetSafeHwnd(), nullptr, kRedrawNow);
}

void ProgressBar::OnPaint() {
    gdi::PaintDc paint(GetSafeHwnd());
    // The picture is made after CreateEx, so a paint arriving during creation would find none.
    if (!mPicture) return;
    const gdi::Rect client = GetClientRect();
    CMemDC memory(&paint, &client);
    gdi::Dc source(mPicture);
    memory.StretchBlt(client.left, client.top, client.Width(), client.Height(), source, 0, 0, 2, 60, gdi::SRCCOPY);
}

// Sound row.

SoundTrackWnd::~SoundTrackWnd() {
    // The window must go while this is still a SoundTrackWnd: OnDestroy releases the background,
    // and a base destructor could no longer reach that override.
    if (GetSafeHwnd()) DestroyWindow();
    mTrackWnd.reset();
}

// The panel argument only supplies the parent window; drag reports go to the panel given to the
// constructor.
bool SoundTrackWnd::Create(const win::RECT& rect, TrackPanel* panel, int32_t backgroundSkinId, int32_t colorSkinId) {
    if (!CreateEx(0, ui::AfxRegisterWndClass(0), "sound track", kChildStyle, rect,
                  panel ? panel->GetSafeHwnd() : nullptr, kChildId)) {
        return false;
    }
    mBackground = WndMethod::SkinBkCreate(backgroundSkinId);
    mTrackWnd = std::make_unique<TrackWnd>();
    // If the child window can't be created, the row still works as a display: the object holds
    // columns, TrackLeft returns 0 and no drags arrive.
    if (mTrackWnd->Create({0, 0, rect.Width(), rect.Height()}, this)) {
        mTrackWnd->ShowWindow(win::SW_SHOW);
        mTrackWnd->AddListener(this);
    }
    mWaveColor = Helper::GetSkinBackgroundColor(colorSkinId);
    return true;
}

int32_t SoundTrackWnd::TrackLeft() const {
    if (!mTrackWnd || !mTrackWnd->GetSafeHwnd()) return 0;
    // The window rectangle is in screen coordinates, so it is mapped into the row: a track at
    // screen x 186 in a row whose client area starts at 156 gives 30. The result is negative once
    // the track is dragged past the row's left edge.
    const win::RECT screen = mTrackWnd->GetWindowRect();
    win::POINT topLeft{screen.left, screen.top};
    win::ScreenToClient(GetSafeHwnd(), &topLeft);
    return topLeft.x;
}

void SoundTrackWnd::MoveTrack(int32_t x, int32_t width) {
    // This leaves mOffset alone, which sums drag steps only.
    if (mTrackWnd && mTrackWnd->GetSafeHwnd()) mTrackWnd->MoveWindow({x, 0, x + width, gLayout.TRACK_HEIGHT}, true);
}

void SoundTrackWnd::DisableDrag() {
    if (mTrackWnd) mTrackWnd->SetDragEnabled(false);
}

void SoundTrackWnd::UpdateTrackData(const std::vector<int32_t>& values, int32_t first, int32_t end) {
    if (!mTrackWnd) return;
    mTrackWnd->SetSoundData(values, first, end);
    const win::RECT client = GetClientRect();
    const win::RECT strip{first, 0, end, client.bottom};
    RedrawNow(&strip);
}

void SoundTrackWnd::SetTrackData(const std::vector<int32_t>& values) {
    if (!mTrackWnd) return;
    mTrackWnd->SetColumns(values);
    RedrawNow();
}

void SoundTrackWnd::ClearTrack() {
    // Only the drag sum and the columns are reset; the track window keeps its place and width
    // until MoveTrack.
    mOffset = 0;
    if (mTrackWnd) mTrackWnd->ClearColumns();
    RedrawNow();
}

void SoundTrackWnd::RedrawNow(const win::RECT* rect) {
    if (GetSafeHwnd()) win::RedrawWindow(GetSafeHwnd(), rect, kRedrawNow | win::RDW_ALLCHILDREN);
}

bool SoundTrackWnd::OnEraseBkgnd(win::WPARAM dc) {
    // The parameter carries a pointer to a Dc object here, not a raw device handle.
    auto* target = reinterpret_cast<gdi::Dc*>(dc);
    if (!target) return true;
    const gdi::Rect client = GetClientRect();
    CMemDC memory(target, &client);
    if (!mBackground || !WndMethod::SkinBkDraw(mBackground, memory, client)) memory.FillSolidRect(client, 0x00FFFFFF);
    if (!mTrackWnd || mTrackWnd->GetColumns().empty()) return true;
    const int32_t centre = gLayout.TRACK_HEIGHT / 2;
    const int32_t left = TrackLeft();
    memory.SelectPen(gdi::Pen{gdi::PS_SOLID, 1, mWaveColor});
    const std::vector<int32_t>& columns = mTrackWnd->GetColumns();
    for (size_t i = 0; i < columns.size(); ++i) {
        const int32_t x = left + static_cast<int32_t>(i);
        const int32_t y = columns[i];
        // A column is a vertical line mirrored about the middle: with a centre of 20, value 12
        // draws from 12 to 28 and 0 fills the height. At the centre that line would have no length
        // and draw nothing, so silence gets a one pixel dash.
        if (y == centre) {
            memory.MoveTo(x, centre);
            memory.LineTo(x + 1, centre);
        } else {
            memory.MoveTo(x, y);
            memory.LineTo(x, 2 * centre - y);
        }
    }
    return true;
}

void SoundTrackWnd::OnPaint() { gdi::PaintDc paint(GetSafeHwnd()); }

void SoundTrackWnd::OnDestroy() {
    // Windows sends WM_DESTROY to a parent while its children still exist, so the child window is
    // destroyed here before its object is freed.
    if (mTrackWnd && mTrackWnd->GetSafeHwnd()) mTrackWnd->DestroyWindow();
    mTrackWnd.reset();
    WndMethod::SkinBkRelease(mBackground);
    mBackground = 0;
    ui::Wnd::OnDestroy();
}

void SoundTrackWnd::DragEnd(win::POINT) {
    // The point is ignored because DragMove has already moved the window; its real position is
    // what counts.
    if (!mTrackWnd || !mTrackWnd->IsDragEnabled()) return;
    if (mPanel) mPanel->OnSoundTrackMoved(TrackLeft(), this);
}

void SoundTrackWnd::DragMove(int32_t dx, int32_t) {
    if (!mTrackWnd || !mTrackWnd->IsDragEnabled() || dx == 0) return;
    // dx is one step, not the distance since the drag began: steps 5, 5 and -3 leave the offset 7
    // higher.
    mOffset += dx;
    TV_LOG_DEBUG(TV_NV(mOffset));
    ProgressBar* playhead = mPanel ? mPanel->GetPlayhead() : nullptr;
    // The playhead lies over the rows, so it is hidden while they repaint. The track hasn't moved
    // yet, so this pass still draws the waveform at its old place.
    if (playhead && playhead->GetSafeHwnd()) playhead->ShowWindow(win::SW_HIDE);
    win::RedrawWindow(mTrackWnd->GetSafeHwnd(), nullptr, kRedrawNow);
    RedrawNow();
    if (playhead && playhead->GetSafeHwnd()) playhead->ShowWindow(win::SW_SHOW);
    const win::RECT client = mTrackWnd->GetClientRect();
    // The track's corner goes to screen coordinates, gets the step, and comes back as row
    // coordinates, which SetWindowPos expects for a child: left 30 with dx 5 gives 35.
    win::POINT topLeft{client.left, client.top};
    win::ClientToScreen(mTrackWnd->GetSafeHwnd(), &topLeft);
    topLeft.x += dx;
    win::ScreenToClient(GetSafeHwnd(), &topLeft);
    win::SetWindowPos(mTrackWnd->GetSafeHwnd(), nullptr, topLeft.x, topLeft.y, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    RedrawNow();  // the waveform at the track's new place
    if (mPanel) mPanel->RedrawUnderPlayhead();
    if (playhead && playhead->GetSafeHwnd()) playhead->ShowWindow(win::SW_SHOW);
}

}  // namespace tavlin
