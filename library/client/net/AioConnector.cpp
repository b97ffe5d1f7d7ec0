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

// One non-blocking connect waiting for its socket to become writable.
class PendingConnect : public ACE_Event_Handler {
public:
    PendingConnect(AioConnector* owner, ACE_Reactor* reactor, ACE_HANDLE handle)
        : ACE_Event_Handler(reactor), mOwner(owner), mHandle(handle) {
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

    int handle_close(ACE_HANDLE, ACE_Reactor_Mask) override {
        // The loop is being closed: give the socket back without a notice.
        if (mOwner != nullptr) {
            mOwner->mPending.erase(this);
            mOwner->mConnecting--;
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
        Unregister();  // may free this
        owner->Completed(handle, success);
    }

    void Unregister() {
        add_reference();
        reactor()->remove_handler(this, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL);
        remove_reference();
    }

    AioConnector* mOwner;
    ACE_HANDLE mHandle;
};

AioConnector::AioConnector(ActorFactory* factory) : mActorFactory(factory) {}

AioConnector::~AioConnector() { CancelAll(); }

bool AioConnector::Connect(const ACE_INET_Addr& remote) {
    const uint64_t generation = mGeneration.load();
    mConnecting++;
    ACE_INET_Addr copy(remote);
    if (!ProactorTask::Instance()->Post([this, copy, generation] { StartConnect(copy, generation); })) {
        mConnecting--;
        return false;
    }
    return true;
}

void AioConnector::StartConnect(const ACE_INET_Addr& remote, uint64_t generation) {
    if (generation != mGeneration.load()) {
        mConnecting--;  // cancelled before it started
        return;
    }
    ACE_HANDLE handle = ACE_OS::socket(remote.get_type(), SOCK_STREAM, 0);
    if (handle == ACE_INVALID_HANDLE) {
        Completed(handle, false);
        return;
    }
    int reuse = 1;
    ACE_OS::setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
    ACE::set_flags(handle, ACE_NONBLOCK);
    const int result = ACE_OS::connect(handle, static_cast<sockaddr*>(remote.get_addr()), remote.get_size());
    if (result == 0) {
        Completed(handle, true);
        return;
    }
    if (errno != EINPROGRESS) {
        Completed(handle, false);
        return;
    }
    ACE_Reactor* reactor = ProactorTask::Instance()->GetReactor();
    auto* pending = new PendingConnect(this, reactor, handle);
    if (reactor->register_handler(pending, ACE_Event_Handler::WRITE_MASK) == -1) {
        pending->remove_reference();
        Completed(handle, false);
        return;
    }
    pending->remove_reference();  // the reactor holds it now
    mPending.insert(pending);
}

void AioConnector::Completed(ACE_HANDLE handle, bool success) {
    TV_LOG_INFO("result.success()=" << (success ? 1 : 0) << ' ');
    Actor* actor = mActorFactory->Create();
    if (!success) {
        if (handle != ACE_INVALID_HANDLE) {
            ACE_OS::closesocket(handle);
        }
        mConnecting--;
        if (actor != nullptr) {
            actor->OnConnectFailed();
        }
        return;
    }
    auto* channel = new AioChannel(actor, ProactorTask::Instance()->GetReactor(), handle);
    mConnecting--;
    channel->Open();
    channel->remove_reference();  // the reactor holds it while it is open
}

void AioConnector::CancelAll() {
    mGeneration++;
    while (!mPending.empty()) {
        PendingConnect* pending = *mPending.begin();
        mPending.erase(mPending.begin());
        mConnecting--;
        pending->Cancel();
    }
}

}  // namespace tavlin
