#pragma once

// ACE inside: include from .cpp files of this folder only.

#include <ace/Event_Handler.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

#include "library/client/net/Actor.h"
#include "library/client/net/FrameReader.h"
#include "library/client/net/NetLimits.h"

namespace tavlin {

class ChannelList;
class ChannelManager;

// A TCP channel on the network loop. It reads frames into bodies for its actor, writes frames,
// and closes in order: writes finish, the write side is shut, and the channel goes when the peer
// has closed. A closing channel whose peer neither closes nor takes the last writes within the
// limits' close wait is cut. Unwritten bytes are bounded: Send past the bound fails. Only the loop
// thread ends a channel; the main thread reaches it through its actor.
// Reference-counted by the reactor: it is freed when its last reference goes.
class AioChannel : public ACE_Event_Handler, public Channel {
public:
    // A channel manager given here lists the channel until its reset (the client passes none); the
    // manager may go first.
    AioChannel(Actor* actor, ACE_Reactor* reactor, ACE_HANDLE handle, const NetLimits& limits = {},
               ChannelManager* channelManager = nullptr);

    // Loop thread: tells the actor of the open and starts reading.
    void Open();

    int32_t Send(ACE_Message_Block* frame) override;
    void Destroy() override;
    void Reset() override;
    int32_t GetPendingWrites() override;
    void Abort() override;

    ACE_HANDLE get_handle() const override;
    int handle_input(ACE_HANDLE) override;
    int handle_output(ACE_HANDLE) override;
    int handle_exception(ACE_HANDLE) override;
    int handle_close(ACE_HANDLE, ACE_Reactor_Mask) override;
    // The close wait is over: cut.
    int handle_timeout(const ACE_Time_Value&, const void*) override;

private:
    ~AioChannel() override;

    // Under mLock: writes what the socket takes; true when bytes are left for later.
    bool WriteQueued();
    // At the peer's close: reading ends, writing goes on while frames are left.
    void StopReading();
    void CheckDestroy();
    void Finish();
    void CloseSocket();
    // Under mLock: starts the close wait once.
    void StartCloseWait();

    std::recursive_mutex mLock;
    bool mDestroyRequested = false;
    std::atomic<bool> mDeleted{false};
    bool mReadOpen = true;
    bool mHalfClosed = false;
    bool mAbort = false;
    bool mWriteWakeup = false;
    bool mCloseWaitStarted = false;
    NetLimits mLimits;
    size_t mPendingBytes = 0;
    Actor* mActor;
    std::shared_ptr<ChannelList> mChannelList;  // the manager's list, while the channel is in it
    ACE_HANDLE mHandle;
    FrameReader mReader;
    std::deque<ACE_Message_Block*> mWrites;
};

}  // namespace tavlin
