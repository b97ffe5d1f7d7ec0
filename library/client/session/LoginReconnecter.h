#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "library/client/net/FetchCallback.h"
#include "library/common/IEventHandler.h"
#include "library/common/Task.h"

namespace tavlin {

class LoginReconnecter;

// The password box the web re-login opens when the site refuses the stored password; the studio
// window library makes it (SessionHooks::openPasswordBox). Destroying it closes the box.
class ReLoginPasswordBox {
public:
    virtual ~ReLoginPasswordBox() = default;
    virtual void SetPrompt(const std::string& text) = 0;
    // Shows it normally and brings it to the foreground.
    virtual void ShowForeground() = 0;
};

// One stage of the reconnect. The reconnecter forwards its events, ticks and web replies to the
// current state; a state asks for its successor, which takes over once that call has returned.
class ReconnectState : public IEventHandler {
public:
    explicit ReconnectState(LoginReconnecter* reconnecter) : mReconnecter(reconnecter) {}
    ~ReconnectState() override = default;

    void Handle(Event*) override {}
    // Runs when the state has become the current one.
    virtual void Enter() {}
    virtual void OnTick() {}
    virtual void ToNextState() {}
    virtual void ToFailState() {}
    // The answer of the web request this state made: a whole reply with its HTTP status, or none.
    virtual void OnWebReply(bool /*answered*/, int32_t /*status*/, const std::string& /*reply*/) {}

protected:
    LoginReconnecter* mReconnecter;
};

// Waits for a lost link (status 2).
class ReconnectEmptyState : public ReconnectState {
public:
    using ReconnectState::ReconnectState;
    void Handle(Event* event) override;
    void ToNextState() override;
};

// Asks the web site for a fresh session with the stored account name and password digest; a
// refusal opens the password box, whose OK retries at once.
class ReLoginWebState : public ReconnectState {
public:
    static constexpr int32_t kServerErrorStringId = 314;
    static constexpr int32_t kReconnectUrlStringId = 307;
    static constexpr const char* kNoPasswordText = "681";

    using ReconnectState::ReconnectState;
    ~ReLoginWebState() override;
    void Handle(Event* event) override;
    void OnTick() override;
    void ToNextState() override;
    void OnWebReply(bool answered, int32_t status, const std::string& reply) override;

    // Starts the web request unless one is under way.
    void TryWebLogin();
    bool CheckLoginWebResult(const std::string& reply);
    void OpenInputPasswordWnd();
    // The reconnect address on the web host and how log lines show it (the password text
    // redacted); empty when it cannot be made.
    static std::string MakeUrl(const std::string& webHost, std::string* shown);

    bool HasPasswordBox() const { return mPasswordBox != nullptr; }
    int32_t GetErrorId() const { return mErrorId; }

private:
    std::unique_ptr<ReLoginPasswordBox> mPasswordBox;
    std::string mMessage;
    int32_t mErrorId = 0;
};

// Signs in to the presence server with the session the site gave, up to RECONNECT_TIME attempts,
// one a tick, then back to the web re-login.
class ReLoginPresenceState : public ReconnectState {
public:
    using ReconnectState::ReconnectState;
    void Enter() override;
    void Handle(Event* event) override;
    void OnTick() override;
    void ToNextState() override;
    void ToFailState() override;

    int32_t GetAttempts() const { return mAttempts; }

private:
    void Attempt();

    int32_t mAttempts = 0;
};

// Brings the member back after a lost link: a web re-login for a fresh session, then presence
// attempts with it, for as long as the program runs. Owned by the presence handler; Start
// registers it on channels 2 and 5 and schedules its tick. Main thread only.
class LoginReconnecter : public ITask, public IEventHandler, public FetchCallbackListener {
public:
    static constexpr uint32_t kDefaultTickMilliseconds = 5000;

    // Presence attempts: account id, session id, host, port, web domain id.
    using Connect = std::function<void(int32_t, const std::string&, const std::string&, int32_t, int32_t)>;

    // connect: by default the presence handler's ConnectPresenceServer.
    explicit LoginReconnecter(Connect connect = {});
    ~LoginReconnecter() override;
    LoginReconnecter(const LoginReconnecter&) = delete;
    LoginReconnecter& operator=(const LoginReconnecter&) = delete;

    // The tick every SURVIVAL_TASK_INTERVAL ms when the key is set, else every 5000 ms.
    void Start();
    void Stop();

    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;
    void Handle(Event* event) override;
    void OnFetchReply(int32_t status, const std::string& reply) override;
    void OnFetchFailed() override;

    // The successor becomes current once the running state call has returned (at once outside one).
    void SetState(std::unique_ptr<ReconnectState> next);
    ReconnectState* GetState() const { return mState.get(); }
    int32_t GetTaskId() const { return mTaskId; }

    // Starts the web request of the current state; false while one is under way or without
    // transfers.
    bool FetchWebReply(const std::string& url, const std::string& shownUrl);
    bool IsFetching() const { return mFetchOwner != 0; }
    void ConnectPresence();

    int32_t mAccountId = 0;
    std::string mPresenceHost;
    int32_t mPresencePort = 0;
    std::string mSessionId;

private:
    void Run(const std::function<void()>& step);
    void ApplyPending();
    void DeliverWebReply(bool answered, int32_t status, const std::string& reply);

    int32_t mTaskId = 0;
    std::unique_ptr<ReconnectState> mState;
    std::unique_ptr<ReconnectState> mPending;
    uint64_t mStateSerial = 1;
    uint64_t mFetchOwner = 0;  // the serial of the state whose request is under way
    int32_t mDepth = 0;
    Connect mConnect;
};

}  // namespace tavlin
