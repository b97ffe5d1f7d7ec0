#pragma once

#include <cstdint>
#include <string>

#include "library/common/IEventHandler.h"
#include "library/common/Task.h"

namespace tavlin {

// A run without a display shows nobody its desktop: on the headless screen this writes the virtual
// screen as a PNG file a few seconds (client clock) after the member's own figure was first
// dressed, and prints where; asked to, it then ends the program. Main thread only.
class DesktopScreenshot : public IEventHandler, public ITask {
public:
    static constexpr uint32_t kDelayMs = 5000;

    // path: the file to write; empty, or a display other than the headless one, does nothing.
    // thenStop: the program ends once the file is written.
    explicit DesktopScreenshot(std::string path, bool thenStop = false);
    ~DesktopScreenshot() override;
    DesktopScreenshot(const DesktopScreenshot&) = delete;
    DesktopScreenshot& operator=(const DesktopScreenshot&) = delete;

    void Handle(Event* event) override;
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

private:
    std::string mPath;
    int32_t mTaskId = 0;
    bool mScheduled = false;
    bool mThenStop = false;
};

}  // namespace tavlin
