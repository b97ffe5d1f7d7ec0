/*
 * Writes one picture of the headless desktop after sign-in. The first FirstUserLoaded event
 * schedules a single delayed task, and Execute writes the file and stops the application if asked.
 * Without a path or on another display, the constructor never registers, so the object stays idle.
 */
#include "tavlin_client/app/DesktopScreenshot.h"

#include <cstdio>

#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/win/Display.h"

namespace tavlin {

DesktopScreenshot::DesktopScreenshot(std::string path, bool thenStop) : mPath(std::move(path)), mThenStop(thenStop) {
    if (mPath.empty() || win::GetDisplayBackend().Name() != "headless") return;
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
}

DesktopScreenshot::~DesktopScreenshot() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    // Destruction may come within the delay, and the scheduler must not then call this object.
    Helper::TerminateTask(mTaskId);
}

void DesktopScreenshot::Handle(Event* event) {
    // mScheduled is never reset, so a repeated event brings no second picture.
    if (event->GetType() != EventType::Logic || event->GetCode() != LEC::FirstUserLoaded || mScheduled) return;
    mScheduled = true;
    mTaskId = Helper::ScheduleTimeTaskOnce(this, 0, kDelayMs);
}

int32_t DesktopScreenshot::Execute(int32_t id, uint32_t, uint32_t, int32_t) {
    if (id != mTaskId) return 0;
    mTaskId = 0;
    if (gdi::WriteScreenPng(mPath)) {
        std::printf("tavlin: the headless desktop after sign-in is in %s\n", mPath.c_str());
    } else {
        std::fprintf(stderr, "tavlin: cannot write the desktop picture %s\n", mPath.c_str());
    }
    // Flushed at once, because redirected output is buffered and the run may go on for long.
    std::fflush(stdout);
    if (mThenStop) {
        std::printf("tavlin: the run ends here (TAVLIN_STAY=1 keeps it running)\n");
        std::fflush(stdout);
        Helper::StopApp();
    }
    return 0;
}

}  // namespace tavlin
