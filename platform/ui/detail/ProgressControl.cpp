/*
 * Implements a progress bar whose messages change a range, a position, a step and two colours, and
 * whose painting turns the position into a width. Position changes go through SetPos and range
 * changes through SetRange, which both clamp, so mPos stays between mMin and mMax. Painting uses
 * the window's skin if it has one and the two colours otherwise.
 */
#include <algorithm>

#include "platform/skin/SkinnedControls.h"
#include "platform/ui/CommonControlConstants.h"
#include "platform/ui/detail/Control.h"
#include "platform/ui/detail/PlainLook.h"

namespace ui::detail {
namespace {

// "msctls_progress32": a bar filled in proportion to the position within the range.
class ProgressControl : public Control {
public:
    using Control::Control;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case PBM_SETRANGE: {
                const LRESULT old = win::MAKELPARAM(mMin, mMax);
                SetRange(win::LOWORD(static_cast<uintptr_t>(lParam)), win::HIWORD(static_cast<uintptr_t>(lParam)));
                return old;
            }
            case PBM_SETRANGE32: {
                // The answer holds just the low 16 bits of both old ends, even for a 32-bit range;
                // PBM_GETRANGE gives them in full.
                const LRESULT old = win::MAKELPARAM(mMin, mMax);
                SetRange(static_cast<int32_t>(wParam), static_cast<int32_t>(lParam));
                return old;
            }
            case PBM_GETRANGE: return wParam ? mMin : mMax;
            case PBM_SETPOS: return SetPos(static_cast<int32_t>(wParam));
            case PBM_DELTAPOS: return SetPos(mPos + static_cast<int32_t>(wParam));
            case PBM_SETSTEP: {
                const int32_t old = mStep;
                mStep = static_cast<int32_t>(wParam);
                return old;
            }
            case PBM_STEPIT: {
                // Stepping past the end starts again from the beginning.
                const int32_t next = mPos + mStep;
                // In 0 to 100 with step 10, position 95 gives 105 and restarts at 0 + 5 - 1 = 4,
                // while landing on 100 exactly stays there. A negative step that passes the start
                // goes to the end.
                return SetPos(next > mMax ? mMin + (next - mMax) - 1 : next < mMin ? mMax : next);
            }
            case PBM_GETPOS: return mPos;
            case PBM_SETBARCOLOR: return Swap(mBar, static_cast<gdi::ColorRef>(lParam));
            case PBM_SETBKCOLOR: return Swap(mBack, static_cast<gdi::ColorRef>(lParam));
            default: return Control::Handle(message, wParam, lParam);
        }
    }

private:
    LRESULT Swap(gdi::ColorRef& slot, gdi::ColorRef value) {
        const gdi::ColorRef old = slot;
        slot = value;
        Redraw();
        return old;
    }
    void SetRange(int32_t low, int32_t high) {
        mMin = low;
        // A high end below the low one collapses the range to a single value, which Paint shows as
        // an empty bar.
        mMax = std::max(low, high);
        mPos = std::clamp(mPos, mMin, mMax);
        Redraw();
    }
    LRESULT SetPos(int32_t pos) {
        const int32_t old = mPos;
        mPos = std::clamp(pos, mMin, mMax);
        // Setting the position it already has, or one clamped to it, causes no repaint.
        if (mPos != old) Redraw();
        return old;
    }
    void Paint(gdi::Dc& dc) override {
        const win::RECT client = Client();
        // Taken in 64 bits, as the distance between two 32-bit ends may not fit in 32. The checks
        // for range > 0 below prevent a division by zero.
        const int64_t range = static_cast<int64_t>(mMax) - mMin;
        if (skin::HasControlSkin(Hwnd(), skin::kProgressCut)) {
            // The skin's channel, and its filled part stretched over the share reached.
            skin::DrawControlPart(Hwnd(), skin::kProgressCut, 0, dc, client);
            const auto reached =
                static_cast<int32_t>(range > 0 ? (static_cast<int64_t>(mPos) - mMin) * client.Width() / range : 0);
            if (reached > 0) {
                skin::DrawControlPart(Hwnd(), skin::kProgressCut, 1, dc,
                                      {client.left, client.top, client.left + reached, client.bottom});
            }
            return;
        }
        dc.FillSolidRect(client, mBack);
        DrawBorder(dc, client);
        // The fill stays inside the one-pixel border. At position 50 of 0 to 200 with 98 pixels
        // inside, 50 * 98 / 200 fills 24.
        const win::RECT inner{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
        const auto filled = static_cast<int32_t>(range > 0 ? (static_cast<int64_t>(mPos) - mMin) * inner.Width() / range : 0);
        dc.FillSolidRect(inner.left, inner.top, filled, inner.Height(), mBar);
    }

    int32_t mMin = 0;
    int32_t mMax = 100;
    int32_t mPos = 0;
    int32_t mStep = 10;
    gdi::ColorRef mBar = win::RGB(6, 176, 37);
    gdi::ColorRef mBack = win::RGB(230, 230, 230);
};

}  // namespace

void RegisterProgressClass() {
    RegisterControlClass("msctls_progress32", &ControlProc<ProgressControl>, 0, win::IDC_ARROW);
}

}  // namespace ui::detail
