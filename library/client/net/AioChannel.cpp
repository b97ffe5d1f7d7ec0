/*
 * Runs one non-blocking TCP connection on an ACE reactor: Send queues blocks and writes what the
 * socket takes, and handle_input gives whole bodies to the actor. The flags and the write queue
 * are shared between threads under mLock, which is not held while the actor is called. Destroy,
 * Abort, the peer's close, a refused frame and the close timer set flags and lead to CheckDestroy,
 * which waits for writes and the peer unless aborting, then lets Finish tear the channel down
 * once.
 */
#include "library/client/net/AioChannel.h"

#include <ace/Flag_Manip.h>
#include <ace/Message_Block.h>
#include <ace/OS_NS_sys_socket.h>
#include <ace/OS_NS_unistd.h>
#include <ace/Reactor.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "library/client/net/ChannelManager.h"
#include "library/common/Logger.h"

namespace tavlin {

AioChannel::AioChannel(Actor* actor, ACE_Reactor* reactor, ACE_HANDLE handle, const NetLimits& limits,
                       ChannelManager* channelManager)
    : ACE_Event_Handler(reactor),
      mLimits(limits),
      mActor(actor),
      mHandle(handle) {
    // With counting enabled the reactor's registrations and notifications hold references, and the
    // channel is deleted when the last one is given back.
    reference_counting_policy().value(ACE_Event_Handler::Reference_Counting_Policy::ENABLED);
    if (channelManager != nullptr) {
        mChannelList = channelManager->Add(this);
    }
    const void* self = this;
    TV_LOG_DEBUG(TV_NV(self));
}

AioChannel::~AioChannel() {
    for (ACE_Message_Block* block : mWrites) {
        block->release();
    }
    CloseSocket();
}

void AioChannel::Open() {
    int noDelay = 1;
    if (ACE_OS::setsockopt(mHandle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
                           sizeof noDelay) == -1) {
        TV_LOG_ERROR("set_option failed");
    }
    ACE::set_flags(mHandle, ACE_NONBLOCK);
    if (mActor != nullptr) {
        // The actor learns its channel before OnOpen, so it can send from there, and reading
        // starts only afterwards, so no body comes before OnOpen.
        mActor->SetChannel(this);
        mActor->OnOpen();
    }
    if (reactor()->register_handler(this, ACE_Event_Handler::READ_MASK) == -1) {
        TV_LOG_ERROR("open reader failed");
        mDeleted = true;
        Finish();
    }
}

int32_t AioChannel::Send(ACE_Message_Block* frame) {
    bool wake = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        if (mDestroyRequested || mHandle == ACE_INVALID_HANDLE) {
            return -1;
        }
        const size_t length = frame->total_length();
        if (length == 0) {
            TV_LOG_ERROR("write bytes == 0");
            return -1;
        }
        // The inner min keeps the unsigned subtraction from wrapping. With a bound of 1000 and 900
        // bytes pending, a frame of 100 is taken and one of 101 refused.
        if (length > mLimits.maxPendingWriteBytes - std::min(mPendingBytes, mLimits.maxPendingWriteBytes)) {
            TV_LOG_ERROR("unwritten bytes over the bound " << TV_NV(mPendingBytes) << TV_NV(length));
            return -1;
        }
        mPendingBytes += length;
        const bool idle = mWrites.empty();
        for (ACE_Message_Block* block = frame; block != nullptr; block = block->cont()) {
            if (block->length() > 0) {
                // A duplicate shares the data but covers the whole chain, so its continuation is
                // released and each queue entry owns one block. Its read pointer is its own, so
                // partial writes leave the caller's frame unchanged.
                ACE_Message_Block* shared = block->duplicate();
                if (shared->cont() != nullptr) {
                    shared->cont()->release();
                    shared->cont(nullptr);
                }
                mWrites.push_back(shared);
            }
        }
        // Writes at once only when nothing was queued before, which keeps the frames in order.
        // What the socket does not take is left to handle_output on the reactor's thread.
        if (idle && WriteQueued() && !mWriteWakeup) {
            mWriteWakeup = true;
            wake = true;
        }
    }
    if (wake) {
        reactor()->notify(this, ACE_Event_Handler::WRITE_MASK);
    }
    return 0;
}

// Call with mLock held. True means the socket is full and data remains; false means the queue is
// empty. If send takes 300 bytes of a 500-byte block, the block stays in front with 200 left for
// the next try.
bool AioChannel::WriteQueued() {
    while (!mWrites.empty()) {
        ACE_Message_Block* block = mWrites.front();
        // Without MSG_NOSIGNAL a write to a broken connection would raise SIGPIPE, which ends the
        // process by default.
        const ssize_t sent = ::send(mHandle, block->rd_ptr(), block->length(), MSG_NOSIGNAL);
        if (sent >= 0) {
            block->rd_ptr(static_cast<size_t>(sent));
            mPendingBytes -= static_cast<size_t>(sent);
            if (block->length() > 0) {
                continue;
            }
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return true;
        } else if (errno == EINTR) {
            continue;
        } else {
            // Dropped: the broken connection shows on the read side.
            TV_LOG_DEBUG("write failed " << TV_NV(errno));
            mPendingBytes -= block->length();
        }
        mWrites.pop_front();
        block->release();
    }
    return false;
}

int AioChannel::handle_output(ACE_HANDLE) {
    bool destroying = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        if (mDeleted) {
            return 0;
        }
        const bool more = mHandle != ACE_INVALID_HANDLE && WriteQueued();
        if (more) {
            reactor()->schedule_wakeup(this, ACE_Event_Handler::WRITE_MASK);
        } else if (mWriteWakeup) {
            // A socket with room is writable all the time, so a wakeup left on would call this
            // method again and again.
            reactor()->cancel_wakeup(this, ACE_Event_Handler::WRITE_MASK);
            mWriteWakeup = false;
        }
        destroying = mDestroyRequested && !more;
    }
    if (destroying) {
        CheckDestroy();
    }
    return 0;
}

int AioChannel::handle_input(ACE_HANDLE) {
    while (true) {
        ACE_Message_Block* body = nullptr;
        Actor* actor = nullptr;
        bool ended = false;
        bool refused = false;
        uint32_t msglen = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(mLock);
            if (mDeleted || !mReadOpen) {
                return 0;
            }
            const ssize_t got = ::recv(mHandle, mReader.WritePtr(), mReader.Wanted(), 0);
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return 0;
            }
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                TV_LOG_DEBUG("socket closed");
                ended = true;
            } else {
                const FrameReader::Result result = mReader.Commit(static_cast<size_t>(got));
                if (result == FrameReader::Result::Body) {
                    body = mReader.TakeBody();
                } else if (result == FrameReader::Result::Refused) {
                    refused = true;
                    msglen = mReader.RefusedLength();
                    mAbort = true;  // nothing more can be read: close at once
                }
            }
            if (ended || refused) {
                mReadOpen = false;
                mDestroyRequested = true;
            }
            // Once a close has been asked for the actor stays null: bodies are still read, so that
            // the peer's close can be reached, but they are dropped.
            if (!mDestroyRequested) {
                actor = mActor;
            }
        }
        if (refused) {
            TV_LOG_ERROR("illegal " << TV_NV(msglen));
        }
        if (body != nullptr) {
            if (actor != nullptr) {
                actor->OnRead(body);
            }
            body->release();
        }
        if (ended || refused) {
            StopReading();
            CheckDestroy();
            return 0;
        }
    }
}

void AioChannel::StopReading() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mDeleted || mHandle == ACE_INVALID_HANDLE) {
        return;
    }
    // Unwritten frames keep the channel registered: the last write completion ends it.
    if (!mAbort && !mWrites.empty()) {
        reactor()->schedule_wakeup(this, ACE_Event_Handler::WRITE_MASK);
        mWriteWakeup = true;
        StartCloseWait();
    }
    // DONT_CALL keeps the reactor from calling handle_close, which would take this for the loop's
    // end and reset the channel. The write wakeup has to be set before the read mask goes, or the
    // channel would lose its last registration.
    reactor()->remove_handler(this, ACE_Event_Handler::READ_MASK | ACE_Event_Handler::DONT_CALL);
}

void AioChannel::Destroy() {
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        if (mDestroyRequested) {
            return;
        }
        mDestroyRequested = true;
    }
    // Only wakes the reactor, whose thread goes on in handle_exception. Actor::Close calls this
    // under its channel lock, which a teardown from here would try to take again.
    reactor()->notify(this, ACE_Event_Handler::EXCEPT_MASK);
}

void AioChannel::Abort() {
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        mDestroyRequested = true;
        mAbort = true;
    }
    CheckDestroy();
}

int AioChannel::handle_exception(ACE_HANDLE) {
    CheckDestroy();
    return 0;
}

// Each early return for a wait leaves an event that calls this again. After Destroy with frames
// queued, the first pass starts the timer, the pass after the last write half-closes, and the one
// after the peer's close finishes.
void AioChannel::CheckDestroy() {
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        if (mDeleted || !mDestroyRequested) {
            return;
        }
        if (!mAbort && !mWrites.empty()) {
            StartCloseWait();
            return;  // the last write completion comes back here
        }
        if (!mAbort && mReadOpen) {
            if (!mHalfClosed && mHandle != ACE_INVALID_HANDLE) {
                TV_LOG_DEBUG("ACE_OS::shutdown(this->handle(), ACE_SHUTDOWN_WRITE);");
                ACE_OS::shutdown(mHandle, ACE_SHUTDOWN_WRITE);
                mHalfClosed = true;
                StartCloseWait();
            }
            return;  // the peer's close ends the pending read
        }
        if (mDeleted.exchange(true)) {
            return;
        }
    }
    TV_LOG_DEBUG("mDeleted=1 ");
    Finish();
    TV_LOG_DEBUG("end");
}

void AioChannel::StartCloseWait() {
    // Call with mLock held. The timer starts once, so a single period covers both the unwritten
    // frames and the wait for the peer; 1500 ms becomes 1 s and 500000 microseconds.
    if (mCloseWaitStarted) {
        return;
    }
    mCloseWaitStarted = true;
    const uint32_t ms = mLimits.closeWaitMs;
    reactor()->schedule_timer(this, nullptr, ACE_Time_Value(ms / 1000, (ms % 1000) * 1000));
}

int AioChannel::handle_timeout(const ACE_Time_Value&, const void*) {
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        if (mDeleted) {
            return 0;
        }
        TV_LOG_ERROR("peer silent for " << mLimits.closeWaitMs << " ms after the close: cutting the channel");
        // Makes CheckDestroy skip both of its waits.
        mAbort = true;
    }
    CheckDestroy();
    return 0;
}

void AioChannel::Finish() {
    add_reference();  // alive until the end of this function
    Reset();
    reactor()->cancel_timer(this);
    // Has to come before CloseSocket, because the reactor finds the registration through
    // get_handle, which gives an invalid handle afterwards.
    reactor()->remove_handler(this, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL);
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        for (ACE_Message_Block* block : mWrites) {
            block->release();
        }
        mWrites.clear();
        mPendingBytes = 0;
        CloseSocket();
    }
    remove_reference();
}

int AioChannel::handle_close(ACE_HANDLE, ACE_Reactor_Mask) {
    // The loop is being closed with this channel still registered.
    if (!mDeleted.exchange(true)) {
        Reset();
        std::lock_guard<std::recursive_mutex> lock(mLock);
        CloseSocket();
    }
    return 0;
}

void AioChannel::CloseSocket() {
    if (mHandle != ACE_INVALID_HANDLE) {
        TV_LOG_DEBUG("closesocket");
        ACE_OS::closesocket(mHandle);
        // Marking the handle invalid lets Finish and the destructor both call this without closing
        // a descriptor number that may have been given out again.
        mHandle = ACE_INVALID_HANDLE;
    }
}

void AioChannel::Reset() {
    Actor* actor = nullptr;
    std::shared_ptr<ChannelList> channelList;
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        // Taking the actor and the list out under the lock gives each its notice only once. The
        // calls come after the lock is released: Actor::Send holds the actor's lock while it takes
        // mLock, so the opposite order here could deadlock.
        actor = mActor;
        mActor = nullptr;
        channelList = std::move(mChannelList);
    }
    if (actor != nullptr) {
        TV_LOG_DEBUG("actor exist");
        actor->DetachChannel(this);
        actor->OnClose();
    }
    if (channelList != nullptr) {
        TV_LOG_DEBUG("channel manager exist");
        channelList->Remove(this);
    }
    const void* self = this;
    TV_LOG_DEBUG("Done " << TV_NV(self));
}

int32_t AioChannel::GetPendingWrites() {
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // Counts queued blocks, not frames: a frame chained from three filled blocks can count as 3.
    return static_cast<int32_t>(mWrites.size());
}

ACE_HANDLE AioChannel::get_handle() const { return mHandle; }

}  // namespace tavlin
