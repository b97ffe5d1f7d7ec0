/*
 * Gives control tests a parent window, mouse and keyboard helpers and a way to read pixels. SetUp
 * has to run before Make, which creates its controls as children of that parent. The mouse helpers
 * inject input and then pump, so what a control sends in answer passes through ParentProc and is
 * in sent when they return. That record and the onNotify hook are static because the window
 * procedure is; SetUp resets both so that nothing carries over between tests.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/gdi/Dc.h"
#include "platform/ui/ControlConstants.h"
#include "tests/platform/ui/UiTestSupport.h"

// A visible top-level parent that records what its controls send, and mouse helpers in its client
// coordinates (the parent sits at the screen's origin).
class ControlTest : public UiTest {
protected:
    struct Sent {
        win::UINT message = 0;
        int id = 0;
        win::UINT code = 0;  // WM_COMMAND's and WM_NOTIFY's code, WM_*SCROLL's request
        // Lets a test compare the whole sequence at once, so a missing, extra or misplaced message
        // fails it.
        bool operator==(const Sent&) const = default;
    };
    static inline std::vector<Sent> sent;
    // Answers WM_NOTIFY codes from tests (custom draw).
    static inline std::function<win::LRESULT(ui::NMHDR*)> onNotify;

    void SetUp() override {
        UiTest::SetUp();
        sent.clear();
        onNotify = nullptr;
        win::WNDCLASS parentClass;
        parentClass.lpszClassName = "ControlTestParent";
        parentClass.lpfnWndProc = &ParentProc;
        parentClass.hasBackground = true;
        parentClass.background = 0xFFF0F0F0;
        win::RegisterClass(parentClass);
        parent = win::CreateWindowEx(0, "ControlTestParent", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 400, 300,
                                     nullptr, 0, nullptr);
        win::SetActiveWindow(parent);
    }

    static win::LRESULT ParentProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
        switch (message) {
            case win::WM_COMMAND: sent.push_back({message, win::LOWORD(wParam), win::HIWORD(wParam)}); return 0;
            case ui::WM_NOTIFY: {
                auto* header = reinterpret_cast<ui::NMHDR*>(lParam);
                // Custom draw arrives with painting, so recording it would make the sequences
                // depend on how often a control is drawn.
                if (header->code != static_cast<win::UINT>(-12))  // custom draw: see onNotify
                    sent.push_back({message, static_cast<int>(header->idFrom), header->code});
                // Without a hook the answer is 0, which leaves drawing to the control and lets a
                // tree's selection change go ahead.
                return onNotify ? onNotify(header) : 0;
            }
            case 0x0114:  // WM_HSCROLL
            case 0x0115:  // WM_VSCROLL
                // Scroll messages carry the control's handle and no id, so the id is asked of the
                // window. The request is the low word; a thumb position in the high word is not
                // kept.
                sent.push_back({message, static_cast<int>(win::GetWindowLongPtr(reinterpret_cast<win::HWND>(lParam),
                                                                              win::GWLP_ID)),
                                win::LOWORD(wParam)});
                return 0;
            default: return win::DefWindowProc(hwnd, message, wParam, lParam);
        }
    }

    // The rectangle gives edges, not a size: {10, 10, 110, 30} makes a control of 100 by 20.
    win::HWND Make(const std::string& className, const std::string& text, win::DWORD style, win::RECT rect, int id) {
        return win::CreateWindowEx(0, className, text, style | win::WS_CHILD | win::WS_VISIBLE, rect.left, rect.top,
                                   rect.Width(), rect.Height(), parent, id, nullptr);
    }

    static void MoveTo(win::HWND hwnd, int x, int y) {
        win::POINT point{x, y};
        win::ClientToScreen(hwnd, &point);
        win::InjectMouseMove(point);
        Pump();
    }
    static void Button(bool down) {
        win::InjectMouseButton(win::MouseButton::Left, down);
        Pump();
    }
    static void Click(win::HWND hwnd, int x = 5, int y = 5) {
        MoveTo(hwnd, x, y);
        Button(true);
        Button(false);
    }
    static void Type(const std::u32string& text) {
        // Letter keys are numbered by their capitals, so 'a' is sent as key 'A' with the character
        // 'a'. Characters outside ASCII share one key code and differ in the character alone.
        for (char32_t c : text) Press(c < 0x80 ? static_cast<win::UINT>(std::toupper(static_cast<int>(c))) : 0xE5, c);
    }
    // A key with Ctrl or Shift held.
    static void Chord(win::UINT modifier, win::UINT key) {
        win::InjectKey(modifier, true);
        Press(key);
        win::InjectKey(modifier, false);
        // Handles the release, so the modifier is up before the next input.
        Pump();
    }
    // Reads the control's part of its top-level window's image, after bringing the painting up to
    // date.
    static std::vector<uint32_t> Pixels(win::HWND hwnd) {
        win::UpdateWindow(win::GetAncestorRoot(hwnd));
        Pump();
        win::WindowImage image;
        win::GetWindowImage(win::GetAncestorRoot(hwnd), &image);
        win::RECT rect;
        win::GetWindowRect(hwnd, &rect);
        std::vector<uint32_t> pixels;
        // Image rows start at the image's own corner. For a control at (10, 10) in the
        // 400-pixel-wide parent the first index is 10 * 400 + 10 = 4010. The mask drops the top
        // byte, leaving 24 bits of colour.
        for (int y = rect.top; y < rect.bottom; ++y)
            for (int x = rect.left; x < rect.right; ++x)
                pixels.push_back(image.pixels[static_cast<size_t>(y - image.screenRect.top) *
                                                  static_cast<size_t>(image.screenRect.Width()) +
                                              static_cast<size_t>(x - image.screenRect.left)] &
                                 0xFFFFFF);
        return pixels;
    }
    static size_t CountColour(const std::vector<uint32_t>& pixels, gdi::ColorRef colour) {
        // The colour is turned into the pixels' own layout first, as the two may order red and
        // blue differently.
        const uint32_t bgr = gdi::PixelOf(colour);
        return static_cast<size_t>(std::count(pixels.begin(), pixels.end(), bgr));
    }

    win::HWND parent = nullptr;
};
