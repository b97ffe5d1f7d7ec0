#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/common/Task.h"
#include "platform/win/Types.h"
#include "tavlin_client/app/Application.h"
#include "tests/support/Pictures.h"

namespace ui {
class Wnd;
}

// What the tests that drive the whole client share: the road of steps run on the program's frames,
// the application that runs it, and a person's mouse and keys on the virtual screen.
namespace tavlin::test {

// Every channel of the two colours within the tolerance.
bool Near(uint32_t a, uint32_t b, int tolerance = 24);

// The road as steps the running program takes, one check a frame: a step waits until it is ready
// (within a generous bound of real time), then acts. A failed or overdue step ends the run.
class Road : public ITask {
public:
    static constexpr auto kStepBound = std::chrono::seconds(180);  // a loaded machine, the checked build

    struct Step {
        std::string name;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    void Add(
        std::string name, std::function<bool()> ready, std::function<void()> act = [] {});
    int32_t Execute(int32_t, uint32_t, uint32_t, int32_t) override;
    bool Finished() const { return mNext == mSteps.size() && mStopped.empty(); }
    // What a failure reports of the program's state.
    std::function<std::string()> describe;
    const std::string& Stopped() const { return mStopped; }
    // The name of the step the road waits for, empty once it has ended.
    std::string Waiting() const { return mNext < mSteps.size() ? mSteps[mNext].name : std::string(); }

private:
    void End(const std::string& why);

    std::vector<Step> mSteps;
    size_t mNext = 0;
    std::optional<std::chrono::steady_clock::time_point> mStarted;
    std::string mStopped;
};

// The whole client with the road scheduled on its frames; `setup` runs on it before it starts.
class RoadApplication : public Application {
public:
    RoadApplication(Road& road, const std::function<void(Application&)>& setup = {});

protected:
    bool OnInit(int argc, const char* const* argv) override;

private:
    Road& mRoad;
};

// ---- a person's mouse and keys ----
win::POINT Centre(const win::RECT& rect);
win::POINT Centre(const ui::Wnd& window);
win::RECT RectOf(win::HWND hwnd);
// The first visible child (depth first) whose text is `text`.
win::HWND ChildWithText(win::HWND parent, const std::string& text);
void Click(win::POINT at);
// Whether the screen shows the window (or a child of it) at the point. Desktop figures walk over the
// program's windows and take the clicks where they stand.
bool ShowsAt(win::HWND hwnd, win::POINT at);
// Shown, enabled and what the screen shows at its centre: a click there reaches it.
bool Clickable(win::HWND hwnd);
// Letters as the keyboard gives them: space, ASCII on the 'A' key, anything else on the IME key.
void Type(const std::u32string& text);
void PressEnter();

}  // namespace tavlin::test
