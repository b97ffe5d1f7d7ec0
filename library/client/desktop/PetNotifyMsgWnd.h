#pragma once

#include <cstddef>
#include <cstdint>

#include "library/client/scene/ISceneSpriteObserver.h"
#include "library/client/ui/TransparentFrameWnd.h"
#include "library/common/Task.h"

namespace tavlin {

// The small animated notice beside the member's own figure's head while a pet message waits (its
// speech bubbles stand above the head): its frames
// cycle every "PetNotifyMsgWndAnimationInterval" milliseconds, it follows the figure and its
// visibility, and a click runs the click callback. Without frames it draws nothing. Main thread only.
class PetNotifyMsgWnd : public TransparentFrameButton, public ISceneSpriteObserver, public ITask {
public:
    static constexpr win::SIZE kSize{46, 54};
    static constexpr int32_t kColorSkinId = 246;
    static constexpr int32_t kMaskSkinId = 247;
    static constexpr int32_t kFrameCount = 6;
    static constexpr int32_t kDefaultInterval = 150;
    // Beside the head rather than above it, where the figure's speech bubbles stand: its top-left
    // corner this far right of the pop point and level with it.
    static constexpr win::POINT kBesideHead{28, 0};

    PetNotifyMsgWnd();
    ~PetNotifyMsgWnd() override;
    std::string_view GetRuntimeClassName() const override { return "PetNotifyMsgWnd"; }

    // The pierced window of its size with its frames cut from the skin; hidden. Its creator attaches
    // it to the figure's sprite.
    bool CreateWnd();
    // Shows the window and starts the frames.
    void StartAnimation();
    void Hide();
    bool IsShown() const;
    bool IsAnimating() const { return mTaskId != 0; }
    // The index of the frame drawn next.
    size_t GetFrame() const { return mFrame; }

    void UpdateFrame(uint8_t alpha) override;
    void OnSceneSpriteMove(const dx::D3DXVECTOR2& headPoint, const dx::D3DXVECTOR2& move) override;
    void OnSceneSpriteShow(bool shown) override;
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

private:
    int32_t mTaskId = 0;
    size_t mFrame = 0;
};

}  // namespace tavlin
