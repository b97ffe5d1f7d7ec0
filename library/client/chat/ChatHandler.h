#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "library/client/net/PresenceResponses.h"
#include "library/common/IEventHandler.h"
#include "library/common/SeqIdCounter.h"
#include "library/common/Task.h"

namespace tavlin {

// The room the member is logged in to, as the chat session drives it: entered right after a
// successful login, left once before it is deleted.
class IChatRoom {
public:
    virtual ~IChatRoom() = default;
    virtual void EnterRoom() = 0;
    virtual void LeaveRoom() = 0;
    // 0 until the room's notice has come.
    virtual int32_t GetRoomId() const = 0;
};

// The session with the chat server: a host notice of the presence server connects and logs in to
// its room, a keep-alive runs every "ChatSurvivalInterval" ms, a logout leaves, the server's
// clear-room notice or a lost link ends the room. It owns the room logic for exactly the time the
// member is logged in. Requests go out as logic events the chat link sends. The host record's key
// is a secret: never logged. Main thread only.
class ChatHandler : public IEventHandler, public ITask, public SeqIdCounter {
public:
    using RoomFactory = std::function<std::unique_ptr<IChatRoom>()>;

    ChatHandler();
    ~ChatHandler() override;
    ChatHandler(const ChatHandler&) = delete;
    ChatHandler& operator=(const ChatHandler&) = delete;

    // On channels 1, 5, 2 and 4 in that order.
    void Init();
    // Leaves every channel; a room is left and deleted.
    void Fini();

    void Handle(Event* event) override;
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

    // INVALID_ROOM_ID without a room, else the room's id (0 until its notice).
    int32_t GetRoomId() const;
    // 1 while logged in to a room, else 0.
    int32_t GetLoginStatus() const { return mLogined; }
    const ChatHostInf& GetChatHostInf() const { return *mChatHostInf; }
    IChatRoom* GetRoom() const { return mChatLogic.get(); }
    int32_t GetSurvivalTaskId() const { return mSurvivalTaskId; }

    // What a successful login makes; the chat room logic unless tests give another.
    void SetRoomFactory(RoomFactory factory);

    void ScheduleSurvivalTask();
    void TerminateSurvivalTask();
    void ConnectChatServer();
    void DisconnectChatServer();

private:
    void OnNetChatConnected(Event* event);
    void OnNetChatDisconnected(Event* event);
    void OnNetChatHost(Event* event);
    void OnNetLoginChat(Event* event);
    void OnNetClearRoom(Event* event);
    void OnUILogoutChat();
    void SendLogout();
    // Leaves and deletes the room; nothing without one.
    void DeleteRoom();
    void ClearHostInf();

    int32_t mSurvivalTaskId = 0;
    std::unique_ptr<ChatHostInf> mChatHostInf;
    int32_t mLogined = 0;
    // A new host came while in a room: the old room's clearing moves the session there.
    bool mSwitching = false;
    std::unique_ptr<IChatRoom> mChatLogic;
    RoomFactory mRoomFactory;
};

}  // namespace tavlin
