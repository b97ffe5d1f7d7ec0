/*
 * Turns a host and port into a connected socket on the network loop and hands it to a new
 * AioChannel, or tells the factory's actor that it failed. Connect only records the target and
 * posts StartConnect; from there a PendingConnect carries the attempt through name resolution,
 * socket connect and time-out, and ends in Completed. Connect and Cancel raise mGeneration, and
 * StartConnect and Completed compare it with the number they were given, so an outdated attempt
 * ends without notice. mStateLock guards what callers and the loop share, while mPending is used
 * without it, on the loop.
 */
#include "library/client/net/AioConnector.h"

#include <ace/Event_Handler.h>
#include <ace/Flag_Manip.h>
#include <ace/OS_NS_sys_socket.h>
#include <ace/Reactor.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "library/client/net/AioChannel.h"
#include "library/client/net/ProactorTask.h"
#include "library/common/Logger.h"
#include "platform/sys/Thread.h"

namespace tavlin {

namespace {

// The first address of the host, or none. Without a name service, only numeric hosts resolve.
std::optional<ACE_INET_Addr> Resolve(const std::string& host, uint16_t port, bool numericOnly) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICHOST makes getaddrinfo parse the text and ask no name service, so this form can
    // run on the loop.
    hints.ai_flags = numericOnly ? AI_NUMERICHOST : AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    ACE_INET_Addr address;
    address.set_addr(found->ai_addr, static_cast<int>(found->ai_addrlen));
    ::freeaddrinfo(found);
    address.set_port_number(port);
    return address;
}

}  // namespace

// One connect: first (for a host name) waiting for its address, then a non-blocking connect
// waiting for its socket to become writable; one time-out covers both.
class PendingConnect : public ACE_Event_Handler {
public:
    PendingConnect(AioConnector* owner, ACE_Reactor* reactor, uint64_t generation)
        : ACE_Event_Handler(reactor), mOwner(owner), mGeneration(generation) {
        // With counting enabled the object starts with one reference, and the reactor adds its own
        // for the timer and for the write registration; the object is freed when the last one
        // goes.
        reference_counting_policy().value(ACE_Event_Handler::Reference_Counting_Policy::ENABLED);
    }

    uint64_t Generation() const { return mGeneration; }

    // Connects to the address once it is known; the outcome may be reported at once.
    void Start(const ACE_INET_Addr& remote) {
        mHandle = ACE_OS::socket(remote.get_type(), SOCK_STREAM, 0);
        if (mHandle == ACE_INVALID_HANDLE) {
            Complete(false);
            return;
        }
        int reuse = 1;
        ACE_OS::setsockopt(mHandle, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse);
        // Set before connect, which would otherwise hold up the loop; a connect that needs time
        // then returns EINPROGRESS and its result comes through handle_output.
        ACE::set_flags(mHandle, ACE_NONBLOCK);
        const int result = ACE_OS::connect(mHandle, static_cast<sockaddr*>(remote.get_addr()), remote.get_size());
        if (result == 0 || errno != EINPROGRESS) {
            Complete(result == 0);
            return;
        }
        if (reactor()->register_handler(this, ACE_Event_Handler::WRITE_MASK) == -1) {
            Complete(false);
        }
    }

    void Fail() { Complete(false); }

    ACE_HANDLE get_handle() const override { return mHandle; }

    int handle_output(ACE_HANDLE) override {
        int error = 0;
        int length = sizeof error;
        // A writable socket only says that the connect has ended; SO_ERROR tells whether it
        // succeeded, 0 meaning yes.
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
            Close(mHandle);
        }
        return 0;
    }

    // Drops the connect without telling the actor.
    void Cancel() {
        mOwner = nullptr;
        const ACE_HANDLE handle = mHandle;
        Unregister();  // may free this
        Close(handle);
    }

private:
    // Reports the outcome once: clearing mOwner turns a later call into a no-op. The handle goes
    // to Completed, which closes it or gives it to a channel; it is still invalid when the
    // time-out came before the address.
    void Complete(bool success) {
        AioConnector* owner = mOwner;
        if (owner == nullptr) {
            return;
        }
        mOwner = nullptr;
        owner->mPending.erase(this);
        // Copied out first, because Unregister may free this object and its members with it.
        const ACE_HANDLE handle = mHandle;
        const uint64_t generation = mGeneration;
        Unregister();  // may free this
        owner->Completed(handle, success, generation);
    }

    void Unregister() {
        // This extra reference keeps the object alive between the two calls below, which may drop
        // the reactor's references. DONT_CALL keeps remove_handler from calling handle_close.
        add_reference();
        reactor()->cancel_timer(this);
        reactor()->remove_handler(this, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL);
        remove_reference();
    }

    static void Close(ACE_HANDLE handle) {
        if (handle != ACE_INVALID_HANDLE) {
            ACE_OS::closesocket(handle);
        }
    }

    AioConnector* mOwner;
    ACE_HANDLE mHandle = ACE_INVALID_HANDLE;
    uint64_t mGeneration;
};

AioConnector::AioConnector(ActorFactory* factory) : mActorFactory(factory) { mResolver->owner = this; }

AioConnector::~AioConnector() {
    {
        std::lock_guard<std::mutex> lock(mResolver->lock);  // waits for a resolution being delivered
        mResolver->owner = nullptr;
    }
    CancelAll();
}

bool AioConnector::Connect(const std::string& host, uint16_t port) {
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(mStateLock);
        generation = ++mGeneration;
        mConnecting = true;
        mTargetHost = host;
        mTargetPort = port;
    }
    if (!ProactorTask::Instance()->Post([this, host, port, generation] { StartConnect(host, port, generation); })) {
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

bool AioConnector::IsConnectingTo(const std::string& host, uint16_t port) const {
    std::lock_guard<std::mutex> lock(mStateLock);
    return mConnecting && mTargetHost == host && mTargetPort == port;
}

bool AioConnector::IsCurrent(uint64_t generation) const {
    std::lock_guard<std::mutex> lock(mStateLock);
    return generation == mGeneration;
}

// Only makes the attempt stale. The pending object belongs to the loop, so its socket is closed
// there, by Completed or by DropPending.
void AioConnector::Cancel() {
    std::lock_guard<std::mutex> lock(mStateLock);
    ++mGeneration;
    mConnecting = false;
}

void AioConnector::SetLimits(const NetLimits& limits) {
    std::lock_guard<std::mutex> lock(mStateLock);
    mLimits = limits;
}

void AioConnector::StartConnect(const std::string& host, uint16_t port, uint64_t generation) {
    DropPending();  // only one connect is pending: any older one was replaced or cancelled
    // Connects may queue up before the loop runs them: with 4 and 5 both posted, mGeneration is 5,
    // so the first call stops here and only the second goes on.
    if (!IsCurrent(generation)) {
        return;
    }
    ACE_Reactor* reactor = ProactorTask::Instance()->GetReactor();
    auto* pending = new PendingConnect(this, reactor, generation);
    uint32_t timeoutMs = 0;
    {
        std::lock_guard<std::mutex> lock(mStateLock);
        timeoutMs = mLimits.connectTimeoutMs;
    }
    // Splits milliseconds into seconds and microseconds: 2500 gives 2 and 500000.
    const ACE_Time_Value timeout(timeoutMs / 1000, (timeoutMs % 1000) * 1000);
    if (reactor->schedule_timer(pending, nullptr, timeout) == -1) {
        pending->remove_reference();
        Completed(ACE_INVALID_HANDLE, false, generation);
        return;
    }
    pending->remove_reference();  // the reactor holds it now
    // Must come before Start, which may complete at once and then erases this entry; inserted
    // afterwards, the pointer could already be freed.
    mPending.insert(pending);
    if (const std::optional<ACE_INET_Addr> numeric = Resolve(host, port, true)) {
        pending->Start(*numeric);
        return;
    }
    // The name service may take long: it is asked on a thread of its own, and the answer comes back
    // to the loop only while this connector exists.
    sys::StartThread([resolver = mResolver, host, port, generation] {
        // Resolved before the lock is taken, so that a slow name service does not hold up the
        // connector's destructor.
        const std::optional<ACE_INET_Addr> address = Resolve(host, port, false);
        std::lock_guard<std::mutex> lock(resolver->lock);
        if (resolver->owner == nullptr) {
            return;
        }
        ProactorTask::Instance()->Post([resolver, address, generation] {
            std::lock_guard<std::mutex> ownerLock(resolver->lock);
            if (resolver->owner != nullptr) {
                resolver->owner->Resolved(address, generation);
            }
        });
    }).detach();
}

void AioConnector::Resolved(const std::optional<ACE_INET_Addr>& address, uint64_t generation) {
    for (PendingConnect* pending : mPending) {
        if (pending->Generation() != generation) {
            continue;
        }
        if (address) {
            pending->Start(*address);
        } else {
            TV_LOG_ERROR("cannot resolve the host");
            pending->Fail();
        }
        // Start and Fail may erase the entry from mPending, so the iteration must not step on from
        // here. An answer whose connect has already timed out matches nothing and is dropped.
        return;
    }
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
    // The lock is released by now: it is not recursive, so an actor calling Connect or Cancel from
    // its callback would otherwise deadlock.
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
    // Connect or Cancel may have run during Open. If generation 5 opened and a new Connect made it
    // 6, mConnecting belongs to 6 and stays true.
    if (generation == mGeneration) {
        mConnecting = false;  // only now, so that no second connect starts before the open is known
    }
}

void AioConnector::DropPending() {
    while (!mPending.empty()) {
        PendingConnect* pending = *mPending.begin();
        // Erased here because PendingConnect::Cancel clears its owner and does not erase the entry
        // itself, and may free the object.
        mPending.erase(mPending.begin());
        pending->Cancel();
    }
}

void AioConnector::CancelAll() {
    // Raises the generation first, so that a StartConnect still queued finds itself outdated.
    Cancel();
    DropPending();
}

}  // namespace tavlin
