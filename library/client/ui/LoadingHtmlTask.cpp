/*
 * Shows a label in the middle of a window and animates its text from a timed task. Start clears an
 * earlier run, makes the label and schedules the task, each tick rewrites the text, and Stop or
 * destruction ends both.
 */
#include "library/client/ui/LoadingHtmlTask.h"

#include <algorithm>

#include "library/client/ui/WndMethod.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr win::RECT kLabelRect{0, 0, 95, 12};
constexpr int32_t kDefaultInterval = 200;

}  // namespace

LoadingHtmlTask::~LoadingHtmlTask() {
    if (mTaskId) Stop();
    // Removes a label that was made without a task id; after Stop it finds no window and returns.
    DestroyLabel();
}

void LoadingHtmlTask::Start(ui::Wnd* window) {
    Helper::TerminateTask(mTaskId);
    DestroyLabel();
    mDotCount = 0;
    // The earlier label is already gone here, so starting without a usable window just clears it.
    if (!window || !window->GetSafeHwnd()) return;
    WndMethod::CreateStatic(mLabel, kLabelRect, window, 0xFFFF, 0, kSkinId, win::WS_CHILD);
    if (mLabel.GetSafeHwnd()) {
        const win::RECT client = window->GetClientRect();
        WndMethod::MoveTo(mLabel.GetSafeHwnd(), (client.Width() - kLabelRect.right) / 2,
                          (client.Height() - kLabelRect.bottom) / 2);
    }
    const int32_t interval = gSysCfg->GetInt("DebugOption", "LoadingInfoTaskInterval", kDefaultInterval);
    // A configured interval of 0 or less becomes 1.
    mTaskId = Helper::ScheduleTimeTask(this, 0, static_cast<uint32_t>(std::max(interval, 1)));
    mDotCount = 0;
    if (mLabel.GetSafeHwnd()) mLabel.ShowWindow(win::SW_SHOWNOACTIVATE);
}

void LoadingHtmlTask::Stop() {
    Helper::TerminateTask(mTaskId);
    DestroyLabel();
    mDotCount = 0;
}

void LoadingHtmlTask::DestroyLabel() {
    if (!mLabel.GetSafeHwnd()) return;
    mLabel.ShowWindow(win::SW_HIDE);
    mLabel.DestroyWindow();
}

int32_t LoadingHtmlTask::Execute(int32_t id, uint32_t, uint32_t, int32_t) {
    // Ticks with another id are ignored, so one from an earlier run cannot advance the dots of
    // this one.
    if (id != mTaskId || !mTaskId) return 0;
    mLabel.SetWindowText(Helper::LoadResourceString(kTextStringId) + std::string(mDotCount, '.'));
    mDotCount = (mDotCount + 1) % kDotCycle;
    return 0;
}

}  // namespace tavlin
