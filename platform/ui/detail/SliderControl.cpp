/*
 * Runs a slider: messages and keys become position changes, the position becomes a thumb
 * rectangle, and the parent hears of the user's moves through scroll messages. Clicks, wheel and
 * keys go through Request, which stores the clamped position before telling the parent; a drag
 * does the same by hand so that it can send the position along. Moves asked for by the program
 * through TBM_ messages only change state and redraw. Thumb and PosAt are opposite mappings
 * between position and pixels, so a change to one needs the same change in the other.
 */
#include <algorithm>
#include <utility>

#include "platform/skin/SkinnedControls.h"
#include "platform/ui/CommonControlConstants.h"
#include "platform/ui/detail/Control.h"
#include "platform/ui/detail/PlainLook.h"

namespace ui::detail {
namespace {

// Length of the thumb along its direction of travel; across it the thumb fills the client area.
constexpr int32_t kThumbLength = 10;
constexpr int32_t kChannel = 4;

// "msctls_trackbar32": a thumb on a channel, horizontal or TBS_VERT (the minimum at the top);
// every move is reported to the parent as WM_HSCROLL or WM_VSCROLL.
class SliderControl : public Control {
public:
    using Control::Control;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case TBM_GETPOS: return mPos;
            case TBM_GETRANGEMIN: return mMin;
            case TBM_GETRANGEMAX: return mMax;
            case TBM_SETPOS: SetPos(static_cast<int32_t>(lParam)); return 0;
            case TBM_SETRANGE:
                SetRange(win::LOWORD(static_cast<uintptr_t>(lParam)), win::HIWORD(static_cast<uintptr_t>(lParam)));
                return 0;
            case TBM_SETRANGEMIN: SetRange(static_cast<int32_t>(lParam), mMax); return 0;
            case TBM_SETRANGEMAX: SetRange(mMin, static_cast<int32_t>(lParam)); return 0;
            // The exchange stores the new size and answers the message with the previous one.
            case TBM_SETLINESIZE: return std::exchange(mLine, static_cast<int32_t>(lParam));
            case TBM_GETLINESIZE: return mLine;
            case TBM_SETPAGESIZE: return std::exchange(mPage, static_cast<int32_t>(lParam));
            case TBM_GETPAGESIZE: return mPage;
            case WM_GETDLGCODE: return DLGC_WANTARROWS;
            case win::WM_SETFOCUS:
            case win::WM_KILLFOCUS: Redraw(); return 0;
            case win::WM_KEYDOWN: Key(static_cast<UINT>(wParam)); return 0;
            case win::WM_MOUSEWHEEL: {
                // The high word holds a signed delta, hence the 16-bit cast. Turning the wheel
                // forward moves towards the minimum, one line per message whatever the size of the
                // delta.
                const int delta = static_cast<int16_t>(win::HIWORD(wParam));
                Request(delta > 0 ? TB_LINEUP : TB_LINEDOWN, mPos + (delta > 0 ? -mLine : mLine));
                Tell(TB_ENDTRACK);
                return 1;
            }
            case win::WM_LBUTTONDOWN: {
                win::SetFocus(Hwnd());
                const int32_t at = Along(lParam);
                const win::RECT thumb = Thumb();
                const int32_t thumbStart = Vertical() ? thumb.top : thumb.left;
                if (at >= thumbStart && at < thumbStart + kThumbLength) {
                    mDragging = true;
                    // Where inside the thumb it was caught. Moves subtract this, so the thumb
                    // keeps its place under the pointer instead of jumping its start to it.
                    mGrab = at - thumbStart;
                    win::SetCapture(Hwnd());
                    Redraw();
                } else {
                    // A press on the channel moves one page towards the pointer and starts no
                    // drag.
                    Request(at < thumbStart ? TB_PAGEUP : TB_PAGEDOWN, mPos + (at < thumbStart ? -mPage : mPage));
                    Tell(TB_ENDTRACK);
                }
                return 0;
            }
            case win::WM_MOUSEMOVE:
                if (TrackLeave()) Redraw();
                if (mDragging) {
                    const int32_t pos = PosAt(Along(lParam) - mGrab);
                    if (pos != mPos) {
                        // The position is stored first, so a parent that asks with TBM_GETPOS
                        // while handling the message gets the same value as the one sent.
                        SetPos(pos);
                        Tell(TB_THUMBTRACK, mPos);
                    }
                }
                return 0;
            case win::WM_LBUTTONUP:
                if (mDragging) {
                    mDragging = false;
                    win::ReleaseCapture();
                    Tell(TB_THUMBPOSITION, mPos);
                    Tell(TB_ENDTRACK);
                    Redraw();
                }
                return 0;
            default: return Control::Handle(message, wParam, lParam);
        }
    }

private:
    bool Vertical() const { return (Style() & TBS_VERT) != 0; }
    int32_t Along(LPARAM l) const { return Vertical() ? win::GET_Y_LPARAM(l) : win::GET_X_LPARAM(l); }
    // The pixels the thumb's start can travel. It goes negative in a window shorter than the
    // thumb, so both users bound it from below.
    int32_t Length() const { return (Vertical() ? Client().Height() : Client().Width()) - kThumbLength; }

    // A maximum below the minimum is raised to it, which keeps the bounds in the order std::clamp
    // requires. With a maximum of 100, setting the minimum to 150 makes both 150 and moves the
    // position there.
    void SetRange(int32_t low, int32_t high) {
        mMin = low;
        mMax = std::max(low, high);
        SetPos(mPos);
    }
    void SetPos(int32_t pos) {
        const int32_t clamped = std::clamp(pos, mMin, mMax);
        if (clamped == mPos) return;
        mPos = clamped;
        Redraw();
    }
    // Maps a thumb offset to the nearest position; adding half the length does the rounding. With
    // a range of 0 to 100 and a length of 200, offset 75 gives (7500 + 100) / 200 = 38. The
    // product is taken in 64 bits because a wide range times the offset can pass 32.
    int32_t PosAt(int32_t offset) const {
        const int32_t length = std::max(1, Length());
        return mMin + static_cast<int32_t>((static_cast<int64_t>(std::clamp(offset, 0, length)) * (mMax - mMin) + length / 2) / length);
    }
    // The position travels in the high word, so only its low 16 bits arrive. Codes sent without
    // one carry 0, and the parent has to ask for the position with TBM_GETPOS.
    void Tell(UINT code, int32_t pos = 0) const {
        if (HWND parent = win::GetParent(Hwnd()))
            win::SendMessage(parent, Vertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<uint32_t>(pos)),
                             reinterpret_cast<LPARAM>(Hwnd()));
    }
    // Reports the code even when clamping left the position where it was, for example at an end of
    // the range.
    void Request(UINT code, int32_t pos) {
        SetPos(pos);
        Tell(code);
    }
    void Key(UINT key) {
        switch (key) {
            case win::VK_LEFT:
            case win::VK_UP: Request(TB_LINEUP, mPos - mLine); break;
            case win::VK_RIGHT:
            case win::VK_DOWN: Request(TB_LINEDOWN, mPos + mLine); break;
            case win::VK_PRIOR: Request(TB_PAGEUP, mPos - mPage); break;
            case win::VK_NEXT: Request(TB_PAGEDOWN, mPos + mPage); break;
            case win::VK_HOME: Request(TB_TOP, mMin); break;
            case win::VK_END: Request(TB_BOTTOM, mMax); break;
            // Keys that move nothing leave here, before the end-of-tracking message is sent.
            default: return;
        }
        Tell(TB_ENDTRACK);
    }
    // A span of at least 1 avoids dividing by zero when minimum and maximum are equal. Position 38
    // of 0 to 100 over a length of 200 starts the thumb at 76.
    win::RECT Thumb() const {
        const win::RECT client = Client();
        const int32_t span = std::max(1, mMax - mMin);
        const auto offset = static_cast<int32_t>(static_cast<int64_t>(mPos - mMin) * std::max(0, Length()) / span);
        return Vertical() ? win::RECT{client.left, offset, client.right, offset + kThumbLength}
                          : win::RECT{offset, client.top, offset + kThumbLength, client.bottom};
    }
    void Paint(gdi::Dc& dc) override {
        PaintFace(dc);
        if (Focused()) DrawFocusCue(dc, Client());
    }

    void PaintFace(gdi::Dc& dc) {
        const win::RECT client = Client();
        const win::RECT thumb = Thumb();
        // The first state that applies wins: disabled, then dragged, then hovered.
        const int32_t part = !Enabled() ? skin::kPartDisabled : mDragging ? skin::kPartPressed : mHover ? skin::kPartHover : skin::kPartNormal;
        if (skin::HasControlSkin(Hwnd(), skin::kSliderCut)) {
            skin::DrawControlPart(Hwnd(), skin::kSliderCut, 0, dc, client);
            // Picture 0 is the background drawn above, so the thumb's states are shifted by one.
            skin::DrawControlPart(Hwnd(), skin::kSliderCut, 1 + part, dc, thumb);
            return;
        }
        PaintBackground(dc, WM_CTLCOLORSTATIC, kFaceColor);
        // Inset by half a thumb at both ends, so the channel ends where the thumb's centre stops.
        // In a client 210 wide it runs from 5 to 205, and the thumb starts at 0 to 200.
        const win::RECT channel = Vertical() ? win::RECT{client.Width() / 2 - kChannel / 2, kThumbLength / 2,
                                                         client.Width() / 2 + kChannel / 2, client.bottom - kThumbLength / 2}
                                             : win::RECT{kThumbLength / 2, client.Height() / 2 - kChannel / 2,
                                                         client.right - kThumbLength / 2, client.Height() / 2 + kChannel / 2};
        dc.FillSolidRect(channel, win::RGB(214, 214, 214));
        DrawBorder(dc, channel);
        dc.FillSolidRect(thumb, part == skin::kPartDisabled ? kFaceColor : part == skin::kPartNormal ? kHighlightColor : win::RGB(23, 23, 23));
    }

    int32_t mMin = 0;
    int32_t mMax = 100;
    int32_t mPos = 0;
    int32_t mLine = 1;
    int32_t mPage = 20;
    bool mDragging = false;
    // Has a meaning only while mDragging is set.
    int32_t mGrab = 0;
};

}  // namespace

void RegisterSliderClass() {
    RegisterControlClass("msctls_trackbar32", &ControlProc<SliderControl>, 0, win::IDC_ARROW);
}

}  // namespace ui::detail
