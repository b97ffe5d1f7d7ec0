#include "library/client/net/AioConnector.h"

#include <ace/Event_Handler.h>
#include <ace/Flag_Manip.h>
#include <ace/OS_NS_sys_socket.h>
#include <ace/Reactor.h>
#include <sys/socket.h>

#include <cerrno>

#include "library/client/net/AioChannel.h"
#include "library/client/net/ProactorTask.h"
#include "library/common/Logger.h"

namespace tavlin {

// One non-blocking connect waiting for its socket to become writable, or for its time-out.
class PendingConnect : public ACE_Event_Handler {
public:
    PendingConnect(AioConnector* owner, ACE_Reactor* reactor, ACE_HANDLE handle, uint64_t generation)
        : ACE_Event_Handler(reactor), mOwner(owner), mHandle(handle), mGeneration(generation) {
        reference_counting_policy().value(ACE_Event_Handler::Reference_Counting_Policy::ENABLED);
    }

    ACE_HANDLE get_handle() const override { return mHandle; }

    int handle_output(ACE_HANDLE) override {
        int error = 0;
        int length = sizeof error;
        if (ACE_OS::getsockopt(mHandle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == -1) {
            error = errno;
        }
        Complete(error == 0);
        return 0;
    }

    int handle_exception(ACE_HANDLE) override { return handle_output(mHandle); }

    int handle_timeout(const ACE_Time_Value&, const void*) override {
        if (mOwner != nullptr) TV_LOG_ERROR("connect timed out");
        Complete(false);
        return 0;
    }

    int handle_close(ACE_HANDLE, ACE_Reactor_Mask) override {
        // The loop is being closed: give the socket back without a notice.
        if (mOwner != nullptr) {
            mOwner->mPending.erase(this);
            mOwner = nullptr;
            ACE_OS::closesocket(mHandle);
        }
        return 0;
    }

    // Drops the connect without telling the actor.
    void Cancel() {
        mOwner = nullptr;
        const ACE_HANDLE handle = mHandle;
        Unregister();  // may free this
        ACE_OS::closesocket(handle);
    }

private:
    void Complete(bool success) {
        AioConnector* owner = mOwner;
        if (owner == nullptr) {
            return;
        }
        mOwner = nullptr;
        owner->mPending.erase(this);
        const ACE_HANDLE handle = mHandle;
        const uint64_t generation = mGeneration;
        Unregister();  // may free this
        owner->Completed(handle, success, generation);
    }

    void Unregister() {
        add_reference();
        reactor()->cancel_timer(this);
        reactor()->remove_handler(this, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL);
        remove_reference();
    }

    AioConnector* mOwner;
    ACE_HANDLE mHandle;
    uint64_t mGeneration;
};

AioConnector::AioConnector(ActorFactory* factory) : mActorFactory(factory) {}

AioConnector::~AioConnector() { CancelAll(); }

bool AioConnector::Connect(const ACE_INET_Addr& remote) {
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(mStateLock);
        generation = ++mGeneration;
        mConnecting = true;
        mTarget = remote;
    }
    ACE_INET_Addr copy(remote);
    if (!ProactorTask::Instance()->Post([this, copy, generation] { StartConnect(copy, generation); })) {
        std::lock_guard<std::mutex> lock(mStateLock);
        if (mGeneration == generation) mConnecting = false;
        return false;
    }
    return true;
}

bool AioConnector::IsConnecting() const {
    std::lock_guard<std::mutex> lock(mStateLock);
    return mConnecting;
}

bool AioConnector::IsConnectingTo(const ACE_INET_Addr& remote) const {
    std::lock_guard<std::mutex> lock(mStateLock);
    return mConnecting && mTarget == remote;
}

bool AioConnector::IsCurrent(uint64_t generation) const {
    std::lock_guard<std::mutex> lock(mStateLock);
    return generation == mGeneration;
}

void AioConnector::Cancel() {
    std::lock_guard<std::mutex> lock(mStateLock);
    ++mGeneration;
    mConnecting = false;
}

void AioConnector::SetLimits(const NetLimits& limits) {
    std::lock_guard<std::mutex> lock(mStateLock);
    mLimits = limits;
}

void AioConnector::StartConnect(const ACE_INET_Addr& remote, uint64_t generation) {
    DropPending();  // only one connect is pending: any older one was replaced or cancelled
    if (!IsCurrent(generation)) {
        return;
    }
    ACE_HANDLE handle = ACE_OS::socket(remote.get_type(), SOCK_STREAM, 0);
    if (handle == ACE_INVALID_HANDLE) {
        Completed(handle, false, generation);
        return;
    }
    int reuse = 1;
    ACE_OS::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
    ACE::set_flags(handle, ACE_NONBLOCK);
    const int result = ACE_OS::connect(handle, static_cast<sockaddr*>(remote.get_addr()), remote.get_size());
    if (result == 0) {
        Completed(handle, true, generation);
        return;
    }
    if (errno != EINPROGRESS) {
        Completed(handle, false, generation);
        return;
    }
    ACE_Reactor* reactor = ProactorTask::Instance()->GetReactor();
    auto* pending = new PendingConnect(this, reactor, handle, generation);
    uint32_t timeoutMs = 0;
    {
        std::lock_guard<std::mutex> lock(mStateLock);
        timeoutMs = mLimits.connectTimeoutMs;
    }
    const ACE_Time_Value timeout(timeoutMs / 1000, (timeoutMs % 1000) * 1000);
    if (reactor->register_handler(pending, ACE_Event_Handler::WRITE_MASK) == -1 ||
        reactor->schedule_timer(pending, nullptr, timeout) == -1) {
        reactor->remove_handler(pending, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL);
        pending->remove_reference();
        Completed(handle, false, generation);
        return;
    }
    pending->remove_reference();  // the reactor holds it now
    mPending.insert(pending);
}

void AioConnector::Completed(ACE_HANDLE handle, bool success, uint64_t generation) {
    TV_LOG_INFO("result.success()=" << (success ? 1 : 0) << ' ');
    NetLimits limits;
    {
        std::lock_guard<std::mutex> lock(mStateLock);
        const bool current = generation == mGeneration;
        if (current && !success) {
            mConnecting = false;
        }
        if (!current) {
            if (handle != ACE_INVALID_HANDLE) {
                ACE_OS::closesocket(handle);
            }
            return;  // replaced or cancelled: nobody is told
        }
        limits = mLimits;
    }
    Actor* actor = mActorFactory->Create();
    if (!success) {
        if (handle != ACE_INVALID_HANDLE) {
            ACE_OS::closesocket(handle);
        }
        if (actor != nullptr) {
            actor->OnConnectFailed();
        }
        return;
    }
    auto* channel = new AioChannel(actor, ProactorTask::Instance()->GetReactor(), handle, limits);
    channel->Open();
    channel->remove_reference();  // the reactor holds it while it is open
    std::lock_guard<std::mutex> lock(mStateLock);
    if (generation == mGeneration) {
        mConnecting = false;  // only now, so that no second connect starts before the open is known
    }
}

void AioConnector::DropPending() {
    while (!mPending.empty()) {
        PendingConnect* pending = *mPending.begin();
        mPending.erase(mPending.begin());
        pending->Cancel();
    }
}

void AioConnector::CancelAll() {
    Cancel();
    DropPending();
}

}  // namespace tavlin
