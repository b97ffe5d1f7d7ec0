#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "library/common/WinMsgTask.h"

namespace tavlin {

// Keyboard and mouse state of the main thread for the sprites, and the input messages of the
// current frame in arrival order. Each message is recorded once: keyboard messages (WM_CHAR
// included) before translation, mouse messages before dispatch.
class InputManager : public IWinMsgListener {
public:
    bool PreTranslateMsg(const win::MSG& message) override;
    bool PreDispatchMsg(const win::MSG& message) override;

    bool IsKeyDown(uint8_t virtualKey) const { return mKeys[virtualKey] != 0; }
    bool IsLeftButtonDown() const { return mLeftButton != 0; }
    bool IsRightButtonDown() const { return mRightButton != 0; }
    bool IsMiddleButtonDown() const { return mMiddleButton != 0; }
    int32_t GetMouseX() const { return mMouseX; }
    int32_t GetMouseY() const { return mMouseY; }

    // The recorded messages; the sprite manager takes them from the front.
    std::deque<win::MSG>& GetMessages() { return mMessages; }

private:
    static bool IsKeyboardMessage(uint32_t message);
    static bool IsMouseMessage(uint32_t message);
    void Record(const win::MSG& message);

    std::array<uint8_t, 256> mKeys{};
    uint8_t mLeftButton = 0;
    uint8_t mRightButton = 0;
    uint8_t mMiddleButton = 0;
    int32_t mMouseX = 0;
    int32_t mMouseY = 0;
    std::deque<win::MSG> mMessages;
};

}  // namespace tavlin
