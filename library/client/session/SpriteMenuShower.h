#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "library/client/scene/ISpriteListener.h"
#include "library/common/Task.h"
#include "platform/win/Types.h"

namespace tavlin {

// The chat-target button under a figure, as the sprite menu shower drives it; the chat library
// makes it (SessionHooks::createChatTargetButton).
class ChatTargetButtonView {
public:
    virtual ~ChatTargetButtonView() = default;
    // Its window; false when it cannot be made.
    virtual bool CreateWnd() = 0;
    virtual win::SIZE GetClientSize() const = 0;
    virtual void ShowAt(int32_t x, int32_t y) = 0;
    virtual void Hide() = 0;
    virtual bool IsShown() const = 0;

    int32_t targetUserId = 0;
    bool keep = false;           // the button is still wanted
    bool currentTarget = false;  // the target is the current chat partner
    bool self = false;           // the button belongs to the member's own figure
    bool placedAbove = false;
    std::function<void()> onClick;
};

// The player information window of another member's figure; the chat library registers it
// (SessionHooks::playerInfo).
class PlayerInfoView {
public:
    virtual ~PlayerInfoView() = default;
    virtual void ShowPetPlayerInfo(int32_t userId, win::POINT at) = 0;
    virtual void ShowChatPlayerInfo(int32_t userId, win::POINT at) = 0;
};

// Connects the figures on the desktop to the session windows: the own figure's right button
// opens the main menu and a double click the master window; the chat-target button shows under
// a figure "ShowChatTargetDelay" ms after the mouse came to it; the player information window
// opens for another member. Owned by the desktop logic. Main thread only.
class SpriteMenuShower : public ISpriteListener, public ITask {
public:
    SpriteMenuShower() = default;
    ~SpriteMenuShower() override;

    void OnSpriteNotify(Sprite* sprite, int32_t code, void* argument) override;
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

    void RequestChatTargetButton(int32_t userId);
    void CancelChatTargetButton(int32_t userId);
    void HideChatTargetButton();
    void ResetChatTarget();
    void ShowPlayerInfoWnd(int32_t userId);

    ChatTargetButtonView* GetChatTargetButton() const { return mChatTargetFrameButton.get(); }
    int32_t GetPendingUserId() const { return mPendingUserId; }

private:
    void ShowChatTargetButton(int32_t userId);
    void CreateChatTargetButton();
    void OnChatTargetButtonClick();

    int32_t mPendingUserId = 0;
    int32_t mDelayTaskId = 0;
    std::unique_ptr<ChatTargetButtonView> mChatTargetFrameButton;
};

}  // namespace tavlin
