#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/client/desktop/MovementWndStateBuilder.h"
#include "library/client/session/SpriteMenuShower.h"
#include "library/client/ui/TransparentFrameWnd.h"
#include "library/common/Task.h"

namespace gdi {
class Font;
class Image;
}

namespace tavlin {

// The button that comes up under (or above) a chat member's figure while the mouse rests on it:
// "talk to everyone" over the member's own figure, "talk privately" over another's, or that this
// chat goes on already (then it takes no clicks). It fades in, holds while it is wanted or hovered
// and fades out. The sprite menu shower makes, places and shows it. Main thread only.
class ChatTargetFrameButton : public TransparentFrameButton, public ChatTargetButtonView, public ITask {
public:
    static constexpr win::SIZE kSize{112, 42};

    ChatTargetFrameButton();
    ~ChatTargetFrameButton() override;
    std::string_view GetRuntimeClassName() const override { return "ChatTargetFrameButton"; }

    // ChatTargetButtonView.
    bool CreateWnd() override;
    win::SIZE GetClientSize() const override { return kSize; }
    void ShowAt(int32_t x, int32_t y) override;
    void Hide() override;
    bool IsShown() const override;

    // 361, 362, 367 or 368 by the chat and the figure.
    std::string GetText() const;
    // The first skin element of its looks (the mask is the next one).
    int32_t GetSkinId() const;
    // The rectangle its text is drawn in.
    win::RECT GetTextRect() const;
    MovementWndStateBuilder* GetMovement() const { return mMovementWndStateBuilder.get(); }

    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

protected:
    void OnMouseHover() override;

private:
    void DrawTextOnImage(gdi::Image& image);

    uint32_t mLastTime = 0;
    std::unique_ptr<MovementWndStateBuilder> mMovementWndStateBuilder;
    int32_t mFrameTaskId = 0;
    std::unique_ptr<gdi::Font> mFont;
};

}  // namespace tavlin
