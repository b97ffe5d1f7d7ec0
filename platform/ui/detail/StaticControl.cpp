/*
 * Draws a line or block of text over a skinned or plain background. Each paint reads the style
 * bits and the window text afresh and turns them into DrawText flags, so no state is kept here
 * between paints. The mouse matters only with SS_NOTIFY, which makes the control hittable and
 * reports clicks to the parent.
 */
#include <string>
#include <string_view>

#include "platform/sys/TextCodec.h"
#include "platform/ui/detail/Control.h"
#include "platform/ui/detail/SkinnedLook.h"

namespace ui::detail {
namespace {

// "Static": text placed by SS_LEFT/CENTER/RIGHT and SS_CENTERIMAGE; SS_LEFTNOWORDWRAP and
// SS_WORDELLIPSIS keep one line, the second ending a text too wide in "..."; transparent to the
// mouse without SS_NOTIFY.
class StaticControl : public Control {
public:
    using Control::Control;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case win::WM_NCHITTEST:
                if (!(Style() & SS_NOTIFY)) return win::HTTRANSPARENT;
                break;
            case win::WM_LBUTTONDOWN:
                if (Style() & SS_NOTIFY) Notify(STN_CLICKED);
                return 0;
            case win::WM_SETTEXT: {
                const LRESULT result = Control::Handle(message, wParam, lParam);
                // Redrawn after the base class has handled the message, because Paint reads the
                // text back from the window.
                Redraw();
                return result;
            }
            default: break;
        }
        return Control::Handle(message, wParam, lParam);
    }

private:
    void Paint(gdi::Dc& dc) override {
        dc.SetTextColor(Enabled() ? kTextColor : kGrayTextColor);
        if (!DrawSkinnedBackground(Hwnd(), dc)) PaintBackground(dc, WM_CTLCOLORSTATIC, kFaceColor);
        const DWORD style = Style();
        uint32_t format = (style & SS_NOPREFIX) ? gdi::DT_NOPREFIX : 0;
        switch (style & SS_TYPEMASK) {
            case SS_CENTER: format |= gdi::DT_CENTER; break;
            case SS_RIGHT: format |= gdi::DT_RIGHT; break;
            default: break;
        }
        // SS_WORDELLIPSIS is made of two bits that the other ellipsis styles use singly, so the
        // whole mask is compared.
        const bool oneLine = (style & SS_TYPEMASK) == SS_LEFTNOWORDWRAP || (style & SS_WORDELLIPSIS) == SS_WORDELLIPSIS;
        // DT_VCENTER works only together with DT_SINGLELINE, so centring overrides word wrapping.
        if (style & SS_CENTERIMAGE) format |= gdi::DT_SINGLELINE | gdi::DT_VCENTER;
        else format |= oneLine ? gdi::DT_SINGLELINE : gdi::DT_WORDBREAK;
        std::string text = win::GetWindowText(Hwnd());
        if ((style & SS_WORDELLIPSIS) == SS_WORDELLIPSIS) text = Ellipsize(dc, text, Client().Width());
        dc.DrawText(text, Client(), format);
    }

    // The text cut at a character so that it and "..." fit the width; unchanged when it fits.
    static std::string Ellipsize(const gdi::Dc& dc, const std::string& text, int32_t width) {
        if (dc.GetTextExtent(text).cx <= width) return text;
        std::string_view cut = text;
        while (!cut.empty()) {
            // Each round asks for at least one byte less than the last, so the loop ends.
            cut = sys::CutUtf8(cut, cut.size() - 1);
            const std::string shown = std::string(cut) + "...";
            if (dc.GetTextExtent(shown).cx <= width) return shown;
        }
        // Not even one character fits beside the dots; they are returned without a width check.
        return "...";
    }
};

}  // namespace

void RegisterStaticClass() { RegisterControlClass("Static", &ControlProc<StaticControl>, 0, win::IDC_ARROW); }

}  // namespace ui::detail
