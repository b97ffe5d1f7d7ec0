/*
 * Runs one pooled bubble window from Start to Stop. Start builds the movement list and schedules a
 * frame task; Execute then feeds the elapsed time to the current movement state, and once no state
 * is left it ends the task and reports the window as finished. SetText and SetPrivate just record
 * what to show and mark it dirty; Redraw composes the picture when it next draws. SetIndex has to
 * come before Start, which looks the frame image up by mIndex.
 */
#include "library/client/chat/BubbleFrameWnd.h"

#include <algorithm>
#include <vector>

#include "library/client/audio/SoundEngine.h"
#include "library/client/desktop/MovementWndState.h"
#include "library/client/desktop/MovementWndStateBuilder.h"
#include "library/client/ui/WndZOrderManager.h"
#include "library/common/Assert.h"
#include "library/common/ClientClock.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "library/common/TextHelpers.h"
#include "library/common/UEC.h"
#include "platform/gdi/Font.h"
#include "platform/sys/TextCodec.h"
#include "platform/win/Constants.h"

namespace tavlin {

namespace {

constexpr int32_t kFontStringId = 194;
constexpr int32_t kFontPixels = 12;  // 9 points at 96 dots per inch

uint32_t Now() {
    ClientClock* clock = Helper::GetClock();
    return clock ? clock->GetCurrentTime() : 0;
}

}  // namespace

void PlayBubbleSound(const std::string& name) {
    SoundEngine* engine = Helper::GetSoundEngine();
    const bool played = engine && engine->PlaySystemSound(name);
    TV_LOG_DEBUG("sound " << TV_NV(name) << TV_NV(played));
}

// Expects Stop or a finished movement to have cleared mStateTaskId. A task still running is ended
// here, because it would go on calling Execute on a destroyed window.
BubbleFrameWnd::~BubbleFrameWnd() {
    mMovementWndStateBuilder.reset();
    mComposedImage.reset();
    if (mStateTaskId != 0) {
        TV_ASSERT(mStateTaskId == 0);
        Helper::TerminateTask(mStateTaskId);
    }
}

// Resets the flags a pooled window keeps from its last use. mText is left alone: with mHasText
// false the bare frame is drawn until SetText or SetPrivate.
void BubbleFrameWnd::Start() {
    mBurst = false;
    mPrivate = false;
    mHasText = false;
    mDirty = true;
    mLastRun = Now();
    mMovementWndStateBuilder = std::make_unique<MovementWndStateBuilder>(this);
    mMovementWndStateBuilder->BuildForBubbleWnd();
    if (mStateTaskId == 0) mStateTaskId = Helper::ScheduleFrameTask(this, 0, 1);
    if (BubbbleWndManager* manager = Helper::GetBubbleWndManager()) mFrameImage = manager->GetBubbleImage(mIndex);
}

// The task goes first, since an Execute without a builder would report the movement as finished.
// mFrameImage is nulled after recycling, so a second Stop does not hand it back again.
void BubbleFrameWnd::Stop() {
    if (mStateTaskId != 0) Helper::TerminateTask(mStateTaskId);
    mStateTaskId = 0;
    mMovementWndStateBuilder.reset();
    mComposedImage.reset();
    if (mFrameImage) {
        if (BubbbleWndManager* manager = Helper::GetBubbleWndManager()) manager->RecycleImage(mFrameImage);
        mFrameImage = nullptr;
    }
    if (WndZOrderManager* manager = Helper::GetWndZOrderManager(); manager && GetSafeHwnd())
        manager->RemoveWnd(GetSafeHwnd());
}

// Leaves mPrivate as it is: after SetPrivate the window goes on drawing glyphs until Start clears
// the flag.
void BubbleFrameWnd::SetText(const std::string& text) {
    mText = text;
    mDirty = true;
    mHasText = true;
}

void BubbleFrameWnd::SetPrivate(int32_t length) {
    mPrivate = true;
    mPrivateLength = length;
    mDirty = true;
    mHasText = true;
}

void BubbleFrameWnd::SetHoldingTime(int32_t milliseconds) {
    if (mMovementWndStateBuilder) mMovementWndStateBuilder->SetHoldingTime(milliseconds);
}

void BubbleFrameWnd::SetMovingLength(int32_t length) {
    if (!mMovementWndStateBuilder) {
        TV_ASSERT(mMovementWndStateBuilder);
        return;
    }
    mMovementWndStateBuilder->SetMovingLength(static_cast<float>(length));
}

void BubbleFrameWnd::FadeOut() {
    if (!mMovementWndStateBuilder) {
        TV_ASSERT(mMovementWndStateBuilder);
        return;
    }
    mMovementWndStateBuilder->JumpToFadeOut();
}

int32_t BubbleFrameWnd::Execute(int32_t, uint32_t time, uint32_t, int32_t) {
    // Unsigned subtraction stays right when the clock wraps: a last run at 0xFFFFFFF0 and a time
    // of 0x10 give 32.
    const uint32_t elapsed = time - mLastRun;
    mLastRun = time;
    MovementWndState* state = mMovementWndStateBuilder ? mMovementWndStateBuilder->GetCurrentState() : nullptr;
    if (state) {
        state->Update(elapsed);
        return 0;
    }
    // Reached with no state left or no builder. The id is cleared before the event goes out, so
    // that a Stop called by the receiver does not end the task a second time.
    Helper::TerminateTask(mStateTaskId);
    mStateTaskId = 0;
    // The receiver may recycle this window: nothing of it is touched afterwards.
    Helper::SendEvent(EventType::UserInterface, UEC::MovementStateFinish, this);
    return 0;
}

void BubbleFrameWnd::Redraw(uint8_t alpha) {
    if (mDirty) {
        mComposedImage.reset();
        mDirty = false;
    }
    gdi::Image* image = nullptr;
    if (!mHasText) {
        image = mFrameImage;
    } else {
        // A failed CopyFrame leaves mComposedImage null, so the next Redraw tries again although
        // mDirty is already false.
        if (!mComposedImage && !(mPrivate ? DrawPrivateImage() : DrawTextImage())) return;
        image = mComposedImage.get();
    }
    if (!image) return;
    UpdateFrameImage(alpha, *image);
}

// Drawing needs a copy because the frame image goes back to the manager in Stop, and text written
// into the original would go back with it.
bool BubbleFrameWnd::CopyFrame() {
    if (!mFrameImage || mFrameImage->IsNull()) return false;
    auto composed = std::make_unique<gdi::Image>();
    // Top-down rows go to the window without a copy at each push.
    if (!composed->Create(mFrameImage->GetWidth(), -mFrameImage->GetHeight(), 32)) return false;
    const gdi::Bitmap& frame = *mFrameImage->GetBitmap();
    for (int32_t y = 0; y < frame.Height(); ++y)
        std::copy_n(frame.Row(y), frame.Width(), composed->GetBitmap()->Row(y));
    mComposedImage = std::move(composed);
    return true;
}

// The break is decided before a character is added. With 20 columns, 19 narrow characters and a
// wide one make a line of 21, and the next character, unless it is a closing mark, opens a new
// line.
std::string BubbleFrameWnd::WrapText(int32_t columns, const std::string& source) {
    std::string out;
    int32_t column = 0;
    std::string_view rest = source;
    while (!rest.empty()) {
        const TextChar c = FirstTextChar(rest);  // as the size row counts
        // A closing mark stays at the end of its line rather than start a line of its own.
        if (column >= columns &&
            !(column <= columns + 1 && sys::IsClosingMark(sys::DecodeUtf8Char(rest).code))) {
            out += '\n';
            column = 0;
        }
        out.append(rest.substr(0, c.length));
        column += static_cast<int32_t>(c.width);
        rest.remove_prefix(c.length);
    }
    return out;
}

bool BubbleFrameWnd::DrawTextImage() {
    BubbbleWndManager* manager = Helper::GetBubbleWndManager();
    if (!manager || !CopyFrame()) return false;
    const win::COLORREF color = gSysCfg->GetColor(gClientConst.DEBUG_SEC, "BubbleFrameWndTextColor", 0x000000);
    DrawText(*mComposedImage, manager->GetTextRect(mIndex), mText, color);
    return true;
}

// Saves the frame's alpha, draws the lines through the DC, then repairs the alpha in a second
// pass. Both passes walk the same clipped rectangle in the same order, which keeps the saved
// values in step with the pixels.
void BubbleFrameWnd::DrawText(gdi::Image& image, const win::RECT& area, const std::string& text, win::COLORREF color) {
    gdi::LogFont logFont;
    logFont.lfHeight = kFontPixels;
    logFont.lfWeight = 400;
    logFont.lfCharSet = 1;  // DEFAULT_CHARSET
    logFont.lfFaceName = Helper::LoadResourceString(kFontStringId);
    gdi::Font font;
    font.CreateFontIndirect(logFont);

    std::vector<std::string> lines;
    const std::string wrapped = WrapText(kWrapColumns, text);
    for (size_t start = 0;;) {
        const size_t end = wrapped.find('\n', start);
        lines.push_back(wrapped.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    const uint32_t format = gdi::DT_NOPREFIX | (lines.size() == 1 ? gdi::DT_CENTER : 0);
    gdi::Bitmap& bitmap = *image.GetBitmap();
    // Clipped because Row(y)[x] is indexed directly. An area wholly outside the bitmap gives an
    // empty range.
    const int32_t left = std::max(0, area.left), right = std::min(bitmap.Width(), area.right);
    const int32_t top = std::max(0, area.top), bottom = std::min(bitmap.Height(), area.bottom);
    std::vector<uint8_t> alphas;  // of the frame under the text area, row by row
    for (int32_t y = top; y < bottom; ++y) {
        for (int32_t x = left; x < right; ++x) alphas.push_back(static_cast<uint8_t>(bitmap.Row(y)[x] >> 24));
    }
    gdi::Dc* dc = image.GetDC();
    dc->SelectFont(font);
    dc->SetBkMode(gdi::TRANSPARENT);
    dc->SetTextColor(color);
    for (size_t i = 0; i < lines.size(); ++i) {
        const int32_t top = area.top + kLineHeight * static_cast<int32_t>(i);
        if (top >= image.GetHeight()) break;  // clipped by the image
        dc->DrawText(lines[i], gdi::Rect{area.left, top, area.right, top + kLineHeight}, format);
    }
    image.ReleaseDC();

    // Drawn text leaves alpha 0: pixels of exactly the text colour (in the pixel's byte order) become
    // opaque, the smoothed edges blended with the frame take the frame's alpha back.
    const uint32_t textPixel = (color & 0xFF) << 16 | (color & 0xFF00) | ((color >> 16) & 0xFF);
    auto alpha = alphas.begin();
    for (int32_t y = top; y < bottom; ++y) {
        uint32_t* row = bitmap.Row(y);
        for (int32_t x = left; x < right; ++x, ++alpha) {
            // The comparison includes the alpha byte, so it matches only where alpha is 0. Red
            // text, 0x0000FF as a COLORREF, is looked for as 0x00FF0000. Pixels with a nonzero
            // alpha pass both branches unchanged.
            if (row[x] == textPixel) row[x] |= 0xFF000000u;
            else if ((row[x] >> 24) == 0)
                row[x] |= static_cast<uint32_t>(*alpha) << 24;
        }
    }
}

bool BubbleFrameWnd::DrawPrivateImage() {
    BubbbleWndManager* manager = Helper::GetBubbleWndManager();
    if (!manager || !CopyFrame()) return false;
    const win::RECT area = manager->GetTextRect(mIndex);
    gdi::Image* glyph = manager->GetRandomPrivateChatImage();
    if (!glyph) {
        TV_LOG_ERROR("GetRandomPrivateChatImage failed");
        return false;
    }
    const int32_t glyphWidth = glyph->GetWidth();
    const int32_t columns = glyphWidth > 0 ? (area.right - area.left) / glyphWidth : 0;
    // Still a success: the copied frame is shown without glyphs and is not composed again at each
    // Redraw.
    if (columns <= 0) {
        TV_LOG_ERROR("private chat glyphs do not fit " << TV_NV(glyphWidth));
        return true;
    }
    gdi::Dc* dc = mComposedImage->GetDC();
    // One glyph per two bytes, rounded down: a length of 13 gives 6. With 4 columns, i = 5 lands
    // in column 1 of row 1. A missing piece leaves its cell empty, since i still advances.
    for (int32_t i = 0; i < mPrivateLength / 2; ++i) {
        gdi::Image* piece = manager->GetRandomPrivateChatImage();
        if (!piece) continue;
        const int32_t x = area.left + glyphWidth * (i % columns);
        const int32_t y = area.top + (i / columns) * (piece->GetHeight() + kGlyphRowGap);
        piece->AlphaBlend(*dc, x, y);
    }
    mComposedImage->ReleaseDC();
    return true;
}

// mBurst changes the cursor in OnSetCursor until the next Start. The window goes back by the
// normal path, when Execute finds no state left.
void BubbleFrameWnd::OnLButtonDown(win::UINT, win::POINT) {
    mBurst = true;
    FadeOut();
    PlayBubbleSound("BubbleBomb.wav");
}

bool BubbleFrameWnd::OnSetCursor(win::HWND hwnd, win::UINT hitTest, win::UINT message) {
    if (hwnd == GetSafeHwnd() && hitTest == win::HTCLIENT) {
        win::SetCursor(Helper::GetCursor(mBurst ? kBurstCursor : kCursor));
        return true;
    }
    return TransparentFrameWnd::OnSetCursor(hwnd, hitTest, message);
}

}  // namespace tavlin
