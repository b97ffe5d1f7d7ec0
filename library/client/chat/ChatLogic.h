#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/client/chat/ChatHandler.h"
#include "library/client/scene/ISpriteListener.h"
#include "library/common/IEventHandler.h"
#include "library/common/SeqIdCounter.h"
#include "library/common/Task.h"
#include "platform/win/Types.h"

namespace tavlin {

class ChatBubbleWndLogic;
class ChatInputWnd;
class ChatMessageWnd;
class ItemInfo;
class Room;
class SceneSprite;
struct ChatAnimationsRsp;
struct ClientChatInf;
struct PlayerListInf;
struct PlayerItems;
struct PlayerUsingItemRsp;
struct RoomInf;
struct ServerChatInf;

// The chat room the member is in: its members, their figures on the desktop with the items they
// wear, the chat lines as bubbles over the figures, in the chat log and played as chat animations,
// the input and message windows, the day markers of the log and the answers about the room. Made by
// the chat session on a successful login, entered at once, left once before it is deleted. Main
// thread only. Sources: ChatLogic.cpp the room, its members, figures and windows;
// ChatLogicMessages.cpp the chat lines and chat animations.
class IdentityWndThread;

class ChatLogic : public IChatRoom, public IEventHandler, public SeqIdCounter, public ISpriteListener, public ITask {
public:
    // Other members' figures the room puts on the desktop at most.
    static constexpr size_t kMostFigures = 50;

    // Seconds since 1970; the day timer's clock.
    using WallClock = int64_t (*)();

    // The chat-animation pairs: animation id, paired id (0 for none).
    using AnimationPairs = std::vector<std::pair<int32_t, int32_t>>;

    ChatLogic();
    ~ChatLogic() override;
    ChatLogic(const ChatLogic&) = delete;
    ChatLogic& operator=(const ChatLogic&) = delete;

    void EnterRoom() override;
    void LeaveRoom() override;
    int32_t GetRoomId() const override;

    void Handle(Event* event) override;
    void OnSpriteNotify(Sprite* sprite, int32_t code, void* argument) override;
    // The day timer.
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

    const Room& GetRoom() const { return *mRoom; }
    ChatInputWnd* GetInputWnd() const { return mInputWnd; }
    ChatMessageWnd* GetMessageWnd() const { return mMessageWnd; }
    // The identity window once its thread has made it and takes requests; null before and after.
    win::HWND GetIdentityWindow() const;
    ChatBubbleWndLogic& GetBubbles() { return *mBubbles; }
    const AnimationPairs& GetChatAnimations() const { return mChatAnimations; }
    bool IsChatVisible() const { return mChatVisible; }

    // The day timer's clock (null: the C run time's); the day it remembers is one per process.
    static void SetWallClock(WallClock clock);
    static void ForgetDayForTests();

    // The input window's place under a figure's window of the size at (x, y), kept on the screen.
    static win::POINT PlaceUnderFigure(win::SIZE figure, float x, float y, win::SIZE window, win::SIZE screen);
    // The text a private line between two other members shows: its length replaced by the option
    // "PRIVATE_CONTENT_LENGTH" (0 and below stay 0) and as many blanks.
    static void HidePrivateText(ServerChatInf& inf);

    void ShowChatInputWnd(SceneSprite* sprite, bool selectTarget);
    void ToggleChatMessageWnd();

private:
    // Room.
    void OnNetRoomInfo(const RoomInf* inf);
    void OnNetPlayerList(const PlayerListInf* inf);
    void OnNetPlayerLeave(int32_t userId);
    void OnNetSetPlayerUsingItem(Event* event);
    void AddRoomPlayer(int32_t userId, const std::string& name, std::vector<int32_t>* newIds);
    void RequestPlayerUsingItems(const std::vector<int32_t>& userIds);
    void AddPlayerItem(const PlayerItems& player);
    void AttachRoomPlayers();
    void AttachPlayerSprite(int32_t userId);
    void DetachDesktopPlayers();
    void RemoveRoomPlayer(int32_t userId);
    void OnUIShowDesktop();
    void OnUIHideDesktop();
    void OnUISwitchDesktop();
    void OnUIChatTargetBtnClick(const int32_t* userId);
    void OnUIIsFriendChating(Event* event);
    void OnIsChatPlayer(Event* event);
    void HideMessageWnd();
    void DestroyWindows();

    // Chat lines and chat animations.
    void OnUISendChat(Event* event);
    void OnLogicSendChat(const ClientChatInf* inf);
    void ShowChatInf(ServerChatInf inf);
    void ShowBubble(SceneSprite& sprite, const std::string& text, bool isPrivate, bool readable);
    void RequestChatAnimations();
    void OnNetChatAnimation(Event* event);
    void OnPlayerPreloadDone(Event* event);
    void FillAnimationList();

    void HandleNetwork(Event* event);
    void HandleLogic(Event* event);
    void HandleUi(Event* event);

    ChatInputWnd* mInputWnd = nullptr;  // frees itself when its window is destroyed
    std::unique_ptr<ChatBubbleWndLogic> mBubbles;
    ChatMessageWnd* mMessageWnd = nullptr;  // frees itself when its window is destroyed
    bool mFirstPlacement = true;
    std::unique_ptr<Room> mRoom;
    AnimationPairs mChatAnimations;
    bool mChatVisible = false;
    int32_t mDayTimerId = 0;
    std::unique_ptr<IdentityWndThread> mIdentityThread;
};

}  // namespace tavlin
