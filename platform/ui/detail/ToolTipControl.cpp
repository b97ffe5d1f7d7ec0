/*
 * Shows a delayed popup with the text of the tool under the mouse. Mouse messages arrive as
 * TTM_RELAYEVENT, either from the program or from RelayProc, which is installed over the window of
 * a tool added with TTF_SUBCLASS. Relay finds the tool and starts the show timer, Show places the
 * window and starts the hide timer, and Hide stops both. The table of subclassed windows is shared
 * by all tooltips and guarded by a mutex; the rest of the state belongs to one control.
 */
#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/ui/CommonControlConstants.h"
#include "platform/ui/detail/Control.h"
#include "platform/ui/detail/PlainLook.h"

namespace ui::detail {
namespace {

constexpr uintptr_t kShowTimer = 1, kHideTimer = 2;
constexpr UINT kDefaultDelay = win::kDoubleClickTimeMs;
constexpr int32_t kPadding = 4;
constexpr int32_t kBelowCursor = 20;
constexpr gdi::ColorRef kTipColor = win::RGB(255, 255, 225);

// Tool windows subclassed for TTF_SUBCLASS: their mouse messages are relayed to the tooltips.
struct Subclass {
    // The procedure the window had before RelayProc; messages are passed on to it after relaying.
    win::WNDPROC previous = nullptr;
    std::vector<HWND> tips;
};
std::mutex gSubclassMutex;
std::unordered_map<HWND, Subclass> gSubclassed;

// The range covers moves and the left, right and middle buttons. The leave message lies outside it
// and is tested by itself.
bool IsMouseMessage(UINT message) {
    return (message >= win::WM_MOUSEMOVE && message <= win::WM_MBUTTONDBLCLK) || message == win::WM_MOUSELEAVE;
}

// Works on a copy of the entry and drops the lock before sending anything. The tooltip or the
// previous procedure may come back into SubclassTool or ForgetTip, and locking the same std::mutex
// again on this thread would be undefined.
LRESULT RelayProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Subclass subclass;
    {
        std::lock_guard<std::mutex> lock(gSubclassMutex);
        auto it = gSubclassed.find(hwnd);
        if (it == gSubclassed.end()) return win::DefWindowProc(hwnd, message, wParam, lParam);
        subclass = it->second;
        // The last message a window gets, so the entry goes now, before the handle can be reused;
        // the copy still serves the call below.
        if (message == win::WM_NCDESTROY) gSubclassed.erase(it);
    }
    if (IsMouseMessage(message)) {
        win::MSG msg{hwnd, message, wParam, lParam, win::GetTickTime(), {}};
        win::GetCursorPos(&msg.pt);
        for (HWND tip : subclass.tips)
            if (win::IsWindow(tip)) win::SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
    return win::CallWindowProc(subclass.previous, hwnd, message, wParam, lParam);
}

// The procedure is replaced once per window. A second replacement would store RelayProc as its own
// predecessor and recurse without end. A tip is listed once, so several tools in one window do not
// relay each message several times.
void SubclassTool(HWND tool, HWND tip) {
    std::lock_guard<std::mutex> lock(gSubclassMutex);
    auto it = gSubclassed.find(tool);
    if (it == gSubclassed.end()) {
        Subclass subclass;
        subclass.previous = reinterpret_cast<win::WNDPROC>(
            win::SetWindowLongPtr(tool, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&RelayProc)));
        it = gSubclassed.emplace(tool, subclass).first;
    }
    if (std::find(it->second.tips.begin(), it->second.tips.end(), tip) == it->second.tips.end()) it->second.tips.push_back(tip);
}

// The windows stay subclassed with a shorter list, and RelayProc goes on forwarding their
// messages.
void ForgetTip(HWND tip) {
    std::lock_guard<std::mutex> lock(gSubclassMutex);
    for (auto& [tool, subclass] : gSubclassed) std::erase(subclass.tips, tip);
}

// "tooltips_class32": a topmost popup near the cursor showing the text of the tool under the mouse
// after the initial delay, hidden after the auto-pop delay, when the mouse leaves or on a click.
class ToolTipControl : public Control {
public:
    using Control::Control;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            case TTM_ADDTOOL: return Add(*reinterpret_cast<const TOOLINFO*>(lParam)) ? 1 : 0;
            case TTM_DELTOOL: {
                const auto& info = *reinterpret_cast<const TOOLINFO*>(lParam);
                std::erase_if(mTools, [&](const Tool& t) { return t.hwnd == info.hwnd && t.id == info.uId; });
                // Erasing shifts the indexes behind it, so the current one is dropped and the next
                // mouse move looks the tool up again.
                mCurrent = -1;
                Hide();
                return 0;
            }
            case TTM_UPDATETIPTEXT: {
                const auto& info = *reinterpret_cast<const TOOLINFO*>(lParam);
                for (Tool& tool : mTools)
                    if (tool.hwnd == info.hwnd && tool.id == info.uId) tool.text = info.lpszText ? info.lpszText : "";
                Redraw();
                return 0;
            }
            case TTM_ACTIVATE:
                mActive = wParam != 0;
                if (!mActive) Hide();
                return 0;
            case TTM_SETDELAYTIME: SetDelay(wParam, static_cast<int16_t>(win::LOWORD(static_cast<uintptr_t>(lParam)))); return 0;
            case TTM_RELAYEVENT:
                if (lParam) Relay(*reinterpret_cast<const win::MSG*>(lParam));
                return 0;
            case TTM_POP: Hide(); return 0;
            case win::WM_TIMER:
                // Window timers repeat until killed; this makes each fire once.
                win::KillTimer(Hwnd(), wParam);
                if (wParam == kShowTimer) Show();
                else Hide();
                return 0;
            // Lets the mouse through to what lies under the tip, so a tip covering its tool does
            // not take the pointer from it.
            case win::WM_NCHITTEST: return win::HTTRANSPARENT;
            case win::WM_MOUSEACTIVATE: return 3;  // MA_NOACTIVATE
            case win::WM_DESTROY: ForgetTip(Hwnd()); return 0;
            default: return Control::Handle(message, wParam, lParam);
        }
    }

private:
    struct Tool {
        UINT flags = 0;
        HWND hwnd = nullptr;
        uintptr_t id = 0;
        win::RECT rect;
        std::string text;
        // With TTF_IDISHWND the id is itself the tool's window handle; otherwise the tool is an
        // area of hwnd.
        HWND Window() const { return (flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(id) : hwnd; }
    };

    bool Add(const TOOLINFO& info) {
        Tool tool{info.uFlags, info.hwnd, info.uId, info.rect, info.lpszText ? info.lpszText : ""};
        if (!win::IsWindow(tool.Window())) return false;
        mTools.push_back(tool);
        if (info.uFlags & TTF_SUBCLASS) SubclassTool(tool.Window(), Hwnd());
        return true;
    }

    // A negative time restores the default for the chosen delay. TTDT_AUTOMATIC derives all three:
    // 500 gives 500 to the first show, 5000 on screen and 100 between tools.
    void SetDelay(WPARAM which, int32_t ms) {
        const UINT delay = ms < 0 ? kDefaultDelay : static_cast<UINT>(ms);
        switch (which) {
            case TTDT_AUTOMATIC:
                mInitial = delay;
                mAutoPop = delay * 10;
                mReshow = delay / 5;
                break;
            case TTDT_INITIAL: mInitial = delay; break;
            case TTDT_AUTOPOP: mAutoPop = delay; break;
            case TTDT_RESHOW: mReshow = delay; break;
            default: break;
        }
    }

    // The first match in order of adding wins. A tool that is a whole window matches anywhere in
    // it; others test their rectangle against the client coordinates in the message.
    int32_t ToolAt(const win::MSG& msg) const {
        const win::POINT point{win::GET_X_LPARAM(msg.lParam), win::GET_Y_LPARAM(msg.lParam)};
        for (size_t i = 0; i < mTools.size(); ++i) {
            const Tool& tool = mTools[i];
            if (tool.Window() != msg.hwnd) continue;
            if ((tool.flags & TTF_IDISHWND) || tool.rect.Contains(point)) return static_cast<int32_t>(i);
        }
        return -1;
    }

    void Relay(const win::MSG& msg) {
        if (!mActive) return;
        if (msg.message == win::WM_MOUSELEAVE) {
            mCurrent = -1;
            Hide();
            return;
        }
        if (msg.message != win::WM_MOUSEMOVE) {
            // mCurrent is kept, so after a click the tip stays away until the mouse leaves the
            // window or reaches another tool.
            Hide();
            return;
        }
        // A leave request is used up when it fires, so each move asks again; without it no
        // WM_MOUSELEAVE would come to hide the tip.
        win::TRACKMOUSEEVENT track{win::TME_LEAVE, msg.hwnd, 0};
        win::TrackMouseEvent(&track);
        const int32_t tool = ToolAt(msg);
        if (tool == mCurrent) return;
        // Read before Hide changes it: moving from a visible tip to another tool uses the shorter
        // reshow delay.
        const bool wasShown = win::IsWindowVisible(Hwnd());
        mCurrent = tool;
        Hide();
        if (tool >= 0) win::SetTimer(Hwnd(), kShowTimer, wasShown ? mReshow : mInitial, nullptr);
    }

    void Show() {
        if (mCurrent < 0 || mCurrent >= static_cast<int32_t>(mTools.size())) return;
        const Tool& tool = mTools[static_cast<size_t>(mCurrent)];
        // Without TTS_ALWAYSTIP the tip appears only while the tool's top-level window is the
        // active one.
        if (!(Style() & TTS_ALWAYSTIP) && win::GetActiveWindow() != win::GetAncestorRoot(tool.Window())) return;
        // A one-pixel bitmap is enough, since DT_CALCRECT only measures. The text wraps at 400
        // pixels.
        gdi::Dc measure(gdi::Bitmap::Create(1, 1, true));
        measure.SelectFont(Font());
        gdi::Rect extent{0, 0, 400, 0};
        measure.DrawText(tool.text, extent, gdi::DT_CALCRECT | gdi::DT_WORDBREAK | gdi::DT_NOPREFIX);
        win::POINT at;
        win::GetCursorPos(&at);
        const int32_t width = extent.Width() + 2 * kPadding;
        const int32_t height = extent.Height() + 2 * kPadding;
        const int32_t screenWidth = win::GetSystemMetrics(win::SM_CXSCREEN);
        const int32_t screenHeight = win::GetSystemMetrics(win::SM_CYSCREEN);
        int32_t x = std::clamp(at.x, 0, std::max(0, screenWidth - width));
        int32_t y = at.y + kBelowCursor;
        // A tip that would pass the bottom edge goes above the cursor. On a screen 1080 high with
        // the cursor at 1060 and a height of 24, 1060 + 20 + 24 is too low, so it starts at 1034.
        if (y + height > screenHeight) y = std::max(0, at.y - height - 2);
        // Paint uses this copy, so it does not depend on the tool still being in the list.
        mShownText = tool.text;
        win::SetWindowPos(Hwnd(), win::HWND_TOPMOST, x, y, width, height, win::SWP_NOACTIVATE);
        win::ShowWindow(Hwnd(), win::SW_SHOWNA);
        Redraw();
        win::SetTimer(Hwnd(), kHideTimer, mAutoPop, nullptr);
    }

    void Hide() {
        win::KillTimer(Hwnd(), kShowTimer);
        win::KillTimer(Hwnd(), kHideTimer);
        if (win::IsWindowVisible(Hwnd())) win::ShowWindow(Hwnd(), win::SW_HIDE);
    }

    void Paint(gdi::Dc& dc) override {
        const win::RECT client = Client();
        dc.FillSolidRect(client, kTipColor);
        DrawBorder(dc, client);
        dc.SetTextColor(kTextColor);
        dc.DrawText(mShownText, win::RECT{kPadding, kPadding, client.right - kPadding, client.bottom - kPadding},
                    gdi::DT_LEFT | gdi::DT_WORDBREAK | gdi::DT_NOPREFIX);
    }

    std::vector<Tool> mTools;
    // Index into mTools, or -1 when the mouse is over no tool.
    int32_t mCurrent = -1;
    bool mActive = true;
    UINT mInitial = kDefaultDelay;
    UINT mAutoPop = kDefaultDelay * 10;
    UINT mReshow = kDefaultDelay / 5;
    std::string mShownText;
};

}  // namespace

void RegisterToolTipClass() { RegisterControlClass("tooltips_class32", &ControlProc<ToolTipControl>, 0, win::IDC_ARROW); }

}  // namespace ui::detail
