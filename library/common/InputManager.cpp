/*
 * Keeps the input messages in a queue and derives key, button and mouse position state from them.
 * The two hooks pass disjoint kinds of message to Record, so one that goes through both is queued
 * once. Both return true whatever the message. The queue is not emptied here; its reader takes
 * messages out through GetMessages.
 */
#include "library/common/InputManager.h"

#include "platform/win/Constants.h"

namespace tavlin {

namespace {
constexpr uint32_t kFirstKeyMessage = 0x100;
constexpr uint32_t kLastKeyMessage = 0x109;
constexpr uint32_t kFirstMouseMessage = 0x200;
constexpr uint32_t kLastMouseMessage = 0x20D;
}  // namespace

bool InputManager::PreTranslateMsg(const win::MSG& message) {
    if (IsKeyboardMessage(message.message)) Record(message);
    return true;
}

bool InputManager::PreDispatchMsg(const win::MSG& message) {
    if (IsMouseMessage(message.message) || message.message == win::WM_MOUSEHOVER ||
        message.message == win::WM_MOUSELEAVE) {
        Record(message);
    }
    return true;
}

bool InputManager::IsKeyboardMessage(uint32_t message) {
    return message >= kFirstKeyMessage && message <= kLastKeyMessage;
}

bool InputManager::IsMouseMessage(uint32_t message) {
    return message >= kFirstMouseMessage && message <= kLastMouseMessage;
}

void InputManager::Record(const win::MSG& message) {
    mMessages.push_back(message);
    // The low byte indexes the 256 entries of mKeys, so it stays in range. Mouse messages do not
    // use it.
    const uint8_t key = static_cast<uint8_t>(message.wParam);
    switch (message.message) {
        case win::WM_KEYDOWN:
        case win::WM_SYSKEYDOWN:
            mKeys[key] = 1;
            break;
        case win::WM_KEYUP:
        case win::WM_SYSKEYUP:
            mKeys[key] = 0;
            break;
        case win::WM_LBUTTONDOWN:
            mLeftButton = 1;
            break;
        case win::WM_LBUTTONUP:
            mLeftButton = 0;
            break;
        case win::WM_RBUTTONDOWN:
            mRightButton = 1;
            break;
        case win::WM_RBUTTONUP:
            mRightButton = 0;
            break;
        case win::WM_MBUTTONDOWN:
            mMiddleButton = 1;
            break;
        case win::WM_MBUTTONUP:
            mMiddleButton = 0;
            break;
        default:
            break;
    }
    // Hover and leave messages fall outside this range and keep the last position.
    if (IsMouseMessage(message.message)) {
        // Each 16-bit half is signed: 0xFFFB reads as -5, not 65531.
        mMouseX = static_cast<int16_t>(message.lParam & 0xFFFF);
        mMouseY = static_cast<int16_t>((message.lParam >> 16) & 0xFFFF);
    }
}

}  // namespace tavlin
