#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "library/client/net/PresenceResponses.h"
#include "library/client/session/ElapsedTimer.h"
#include "library/common/IEventHandler.h"
#include "library/common/LoginStatus.h"
#include "library/common/Task.h"

namespace tavlin {

// The session with the presence server: connects and signs in, checks the domain and the client
// version, asks for the member's role record, sends the keep-alives and counts the online reward,
// keeps coins, tokens and signature in the user record, turns logout notices and a lost link into
// their reactions, and routes chat invitations. Main thread only.
class LoginReconnecter;

class PresenceHandler : public IEventHandler, public ITask {
public:
    PresenceHandler();
    ~PresenceHandler() override;
    PresenceHandler(const PresenceHandler&) = delete;
    PresenceHandler& operator=(const PresenceHandler&) = delete;

    // Starts a session; a previous one is disconnected first. A host that does not resolve is
    // reported as a failed connection; a server that has not accepted the login SIGN_IN_TIMEOUT ms
    // of the client clock later is disconnected, which the link reports as a failed connection.
    void ConnectPresenceServer(int32_t accountId, const std::string& sessionId, const std::string& host,
                               int32_t port, int32_t webDomainId);
    // On channels 1, 5, 2 and 4 in that order, and starts the reconnecter; UnregisterEvents leaves
    // every channel and stops it.
    void RegisterEvents();
    void UnregisterEvents();

    LoginStatus::Enum GetLoginStatus() const { return mLoginStatus; }
    // Set when the client starts with a full command-line session: every role reply then signs the
    // member in to the web site too.
    void SetAutoSignIn(bool on) { mAutoSignIn = on; }

    void Handle(Event* event) override;
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

    // Points for ms online: ms / 1000 / 60 / step minutes * points per step; 0 without parameters
    // or with a step of 0 minutes.
    int32_t GetOnlineRewardPoints(uint32_t ms) const;
    // Tests drive the online time through this timer.
    ElapsedTimer& GetOnlineTime() { return mOnlineTime; }
    LoginReconnecter& GetReconnecter() { return *mReconnecter; }

private:
    void HandleNetwork(Event* event);
    void HandleLogic(Event* event);
    void HandleUi(Event* event);

    void OnConnected(Event* event);
    void OnDisconnected(Event* event);
    void OnNetLogout(Event* event);
    void OnLoginPresence(Event* event);
    void OnRoleInf(Event* event);
    void OnNetDomainInf(Event* event);
    void OnNetCheckVersion(Event* event);
    void OnUpdateCoinsToken(Event* event);
    void OnNetItemInfoList(Event* event);
    void OnTokenInfo(Event* event);
    void OnNetQueryChatReq(Event* event);
    void OnNetQueryChatRsp(Event* event);
    void OnNetCancelQueryChatFailed();
    void OnNetCancelQueryChat(Event* event);
    void OnOnlineParamInf(Event* event);
    void OnNotPlayPetMsg(Event* event);
    void OnFirstUserLoaded();
    void OnAddInviter(Event* event);
    void OnUIQueryChatReq(Event* event);
    void OnUICancelQueryChat(Event* event);
    void OnUIGetOnlineToken(Event* event);
    void OnUIModifySignature(Event* event);

    void SetStatus(LoginStatus::Enum status);
    void AskUpdate(const std::string& clientVersion, const std::string& serverVersion);
    void OpenAutoSignInUrl();
    void ScheduleSuvivalTask();
    void OnSignInTimeout();
    void UpdateOnlineReward();
    void AddInviter(int32_t id, const std::string& name);
    void ReqInviter(int32_t id, const std::string& name);

    LoginStatus::Enum mLoginStatus = LoginStatus::UnLogin;
    bool mAutoSignIn = false;
    int32_t mSurvivalTaskId = 0;
    int32_t mSignInTaskId = 0;
    struct Inviter {
        int32_t id;
        std::string name;
    };
    std::list<Inviter> mInviters;  // named before the first user loaded
    ElapsedTimer mOnlineTime;
    std::unique_ptr<OnlineParamInf> mOnlineParam;
    std::unique_ptr<LoginReconnecter> mReconnecter;
};

}  // namespace tavlin
