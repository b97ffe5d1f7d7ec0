/*
 * Drives the whole client from inside its own frames. Steps added to a Road run in order from a
 * frame task that RoadApplication schedules after the normal initialisation, and the app is
 * stopped when the list is used up or a step fails or is overdue. The other functions find windows
 * and inject mouse and key input. The application keeps only a reference to the road, so the road
 * has to outlive it.
 */
#include "tests/tavlin_client/Road.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "library/common/Helper.h"
#include "platform/ui/Wnd.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"

namespace tavlin::test {

bool Near(uint32_t a, uint32_t b, int tolerance) {
    // Compares the three low bytes; the top byte is ignored.
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    }
    return true;
}

void Road::Add(std::string name, std::function<bool()> ready, std::function<void()> act) {
    mSteps.push_back({std::move(name), std::move(ready), std::move(act)});
}

int32_t Road::Execute(int32_t, uint32_t, uint32_t, int32_t) {
    const auto now = std::chrono::steady_clock::now();
    // The first step's time starts with the first frame, so the start-up before it is not counted.
    if (!mStarted) mStarted = now;
    if (mNext >= mSteps.size()) {
        Helper::StopApp();
        return 0;
    }
    Step& step = mSteps[mNext];
    // Readiness is tested before the bound, so a late step still acts.
    if (step.ready()) {
        step.act();
        ++mNext;
        mStarted = now;
        // A failed ASSERT inside act only leaves act itself; this check ends the road.
        if (::testing::Test::HasFatalFailure()) End(step.name + " failed");
    } else if (now - *mStarted > kStepBound) {
        End("waited too long for: " + step.name);
    }
    return 0;
}

void Road::End(const std::string& why) {
    mStopped = why + (describe ? "\n" + describe() : "");
    // Skips the remaining steps; Finished stays false because mStopped is not empty.
    mNext = mSteps.size();
    Helper::StopApp();
}

RoadApplication::RoadApplication(Road& road, const std::function<void(Application&)>& setup) : mRoad(road) {
    if (setup) setup(*this);
}

bool RoadApplication::OnInit(int argc, const char* const* argv) {
    const bool ok = Application::OnInit(argc, argv);
    Helper::ScheduleFrameTask(&mRoad, 0, 1);
    return ok;
}

win::POINT Centre(const win::RECT& rect) {
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

win::POINT Centre(const ui::Wnd& window) {
    return Centre(window.GetWindowRect());
}

win::RECT RectOf(win::HWND hwnd) {
    win::RECT rect{};
    win::GetWindowRect(hwnd, &rect);
    return rect;
}

win::HWND ChildWithText(win::HWND parent, const std::string& text) {
    for (win::HWND child = win::GetWindow(parent, win::GW_CHILD); child;
         child = win::GetWindow(child, win::GW_HWNDNEXT)) {
        // A hidden child is skipped with everything inside it.
        if (!win::IsWindowVisible(child)) continue;
        if (win::GetWindowText(child) == text) return child;
        if (win::HWND found = ChildWithText(child, text)) return found;
    }
    return nullptr;
}

void Click(win::POINT at) {
    // The button events carry no position, so the move has to come first.
    win::InjectMouseMove(at);
    win::InjectMouseButton(win::MouseButton::Left, true);
    win::InjectMouseButton(win::MouseButton::Left, false);
}

bool ShowsAt(win::HWND hwnd, win::POINT at) {
    const win::HWND shown = win::WindowFromPoint(at);
    return shown && (shown == hwnd || win::IsChild(hwnd, shown));
}

bool Clickable(win::HWND hwnd) {
    return hwnd && win::IsWindowVisible(hwnd) && win::IsWindowEnabled(hwnd) &&
           ShowsAt(hwnd, Centre(RectOf(hwnd)));
}

void Type(const std::u32string& text) {
    for (char32_t c : text) {
        const win::UINT key = c == U' ' ? win::VK_SPACE : c < 0x80 ? 0x41 : 0xE5;
        // The character goes with the key press; the release carries none.
        win::InjectKey(key, true, c);
        win::InjectKey(key, false);
    }
}

void PressEnter() {
    win::InjectKey(win::VK_RETURN, true, U'\r');
    win::InjectKey(win::VK_RETURN, false);
}

}  // namespace tavlin::test
