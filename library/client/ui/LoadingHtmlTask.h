#pragma once

#include <cstdint>

#include "library/common/Task.h"
#include "platform/ui/Controls.h"

namespace tavlin {

// The "loading" label centred over a window while its page loads: empty for one interval
// ("LoadingInfoTaskInterval", 200 ms), then string 384 followed by 0 to 4 dots, one more each
// interval.
class LoadingHtmlTask : public ITask {
public:
    static constexpr int32_t kTextStringId = 384;
    static constexpr int32_t kSkinId = 29;
    static constexpr int32_t kDotCycle = 5;

    LoadingHtmlTask() = default;
    ~LoadingHtmlTask() override;
    LoadingHtmlTask(const LoadingHtmlTask&) = delete;
    LoadingHtmlTask& operator=(const LoadingHtmlTask&) = delete;

    // (Re)starts over the window.
    void Start(ui::Wnd* window);
    void Stop();
    bool IsRunning() const { return mTaskId != 0; }
    const ui::Static& GetLabel() const { return mLabel; }

    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

private:
    void DestroyLabel();

    int32_t mTaskId = 0;
    ui::Static mLabel;
    int32_t mDotCount = 0;
};

}  // namespace tavlin
