#include "platform/ui/detail/Control.h"
#include "platform/ui/detail/SkinnedLook.h"

namespace ui::detail {
namespace {

// "Static": text placed by SS_LEFT/CENTER/RIGHT and SS_CENTERIMAGE; transparent to the mouse
// without SS_NOTIFY.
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
        format |= (style & SS_CENTERIMAGE) ? gdi::DT_SINGLELINE | gdi::DT_VCENTER : gdi::DT_WORDBREAK;
        dc.DrawText(win::GetWindowText(Hwnd()), Client(), format);
    }
};

}  // namespace

void RegisterStaticClass() { RegisterControlClass("Static", &ControlProc<StaticControl>, 0, win::IDC_ARROW); }

}  // namespace ui::detail
