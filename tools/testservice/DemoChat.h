#pragma once

// The demo's chat room with its two other members, and the pet message the demo's member gets.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "library/client/net/PresenceRequests.h"
#include "tools/samplegen/SampleItems.h"
#include "tools/testservice/ChatServer.h"
#include "tools/testservice/DemoPresence.h"
#include "tools/testservice/PresenceServer.h"

namespace tavlin::testservice {

constexpr int32_t kDemoRoom = 1;
constexpr int32_t kDemoPetMessage = 7;

inline ChatScript DemoChat() {
    return ChatScript{
        kDemoRoom, "demo room", {{kDemoAccount, "demo"}, {kDemoOtherMember, "ana"}, {kDemoThirdMember, "bo"}}};
}

// A scripted member on a thread of its own; the script's sleeps answer false once the thread is
// stopping, which the destructor does before it joins.
class ScriptThread {
public:
    using Sleep = std::function<bool(int milliseconds)>;
    explicit ScriptThread(std::function<void(const Sleep&)> script)
        : mThread([this, script = std::move(script)] {
              script([this](int milliseconds) {
                  std::unique_lock<std::mutex> lock(mMutex);
                  return !mChanged.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return mStopping; });
              });
          }) {}
    ~ScriptThread() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStopping = true;
        }
        mChanged.notify_all();
        mThread.join();
    }
    ScriptThread(const ScriptThread&) = delete;
    ScriptThread& operator=(const ScriptThread&) = delete;

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mStopping = false;
    std::thread mThread;  // last: it starts once the rest is made
};

// Once the member signed in and `waitMilliseconds` more passed, ana invites the member into the demo
// room on the chat server; false when stopped first.
inline bool InviteToDemoRoomAfterSignIn(PresenceServer& presence, const ChatServer& chat, const std::string& key,
                                        int waitMilliseconds, const ScriptThread::Sleep& sleep) {
    while (presence.Received<LoginPresenceReq>(PresenceProtocol::C_REQ_LOGIN_PRESENCE).empty()) {
        if (!sleep(200)) return false;
    }
    if (!sleep(waitMilliseconds)) return false;
    presence.SetInvitationRoom(ChatHostInf{"127.0.0.1", chat.Port(), key, kDemoRoom});
    presence.PushInvitation(ServerQueryChatReq{kDemoOtherMember, 1, kDemoRoom, "ana"});
    return true;
}

// ana's line number `line` (of six, round) to the room, every third with a wave; true when sent.
inline bool SayDemoLine(ChatServer& chat, int line, int32_t waveId) {
    static const char* const kLines[] = {"大家好!", "今天天气真好", "一起去公园散步吗?", "我新买了一顶帽子",
                                         "晚上一起看电影吧", "哈哈,太好玩了"};
    const bool wave = line % 3 == 2;
    return chat.Say(kDemoOtherMember, 0, kLines[line % 6], wave ? waveId : 0, wave ? "wave" : "");
}

// The sample interactive prop with its picture animations and a behave text.
inline PetMessageItemInf DemoPetMessage(const std::map<int32_t, ItemInfo>& items) {
    PetMessageItemInf message;
    message.value2 = kDemoAccount;
    message.value3 = samplegen::FindSampleItem(items, "mass01").templateId;
    message.value4 = samplegen::FindSampleItem(items, "prop01").templateId;
    message.value5 = samplegen::FindSampleItem(items, "effect01").templateId;
    message.text2 = "ana 送你一个球!";
    message.value7 = kDemoPetMessage;
    return message;
}

}  // namespace tavlin::testservice
