/*
 * Carries the session with the presence server from connecting to logout by turning network
 * replies into the next logic request. ConnectPresenceServer stores the address and dispatches the
 * connect; the replies then lead through login and domain to the version check, and equal versions
 * lead on to the role data, with results kept in the shared UserInfo. A one-shot timer bounds the
 * sign-in, and a repeating task sends keep-alives and advances the online reward once the login is
 * accepted. Chat invitations take the same event routes, with session hooks showing their windows.
 * RegisterEvents must run before events arrive here.
 */
#include "library/client/session/PresenceHandler.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <utility>

#include "library/client/net/ItemInfoMap.h"
#include "library/client/net/Linkman.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/TvThreadManager.h"
#include "library/client/session/LoginReconnecter.h"
#include "library/client/session/SessionHooks.h"
#include "library/client/ui/MessageDlg.h"
#include "library/client/ui/SkinManager.h"
#include "library/common/Assert.h"
#include "library/common/ClientOptions.h"
#include "library/common/Constants.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "library/common/SecretText.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"
#include "library/common/Version.h"
#include "platform/ui/Constants.h"
#include "platform/ui/MessageBox.h"

namespace tavlin {

namespace {

constexpr int32_t kTitleStringId = 128;
constexpr int32_t kNetworkFailureStringId = 141;
constexpr int32_t kKickedStringId = 142;
constexpr int32_t kSignedInElsewhereStringId = 143;
constexpr int32_t kUpdateStringId = 147;
constexpr int32_t kAutoSignInStringId = 165;
constexpr int32_t kCannotHangUpStringId = 363;
constexpr uint32_t kCannotHangUpMilliseconds = 1000;

// The dotted IPv4 text of a host name or address; false when it does not resolve.
bool ResolveHost(const std::string& host, std::string& dotted) {
    in_addr address{};
    // A host that is already a dotted address is returned as it stands, without a name lookup.
    if (inet_pton(AF_INET, host.c_str(), &address) == 1) {
        dotted = host;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // The lookup blocks the calling thread until it answers or fails.
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
    char text[INET_ADDRSTRLEN] = {};
    // Only the first result is used. The cast holds because the hints admit IPv4 addresses alone.
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool ok = inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text) != nullptr;
    // The address read above belongs to this list, so it is freed only after the text has been
    // made.
    freeaddrinfo(found);
    if (ok) dotted = text;
    return ok;
}

// A logic event delivered at once: the first payload, then the second and the third.
void DispatchLogic(int32_t code, const UserData& p1 = {}, const UserData& p2 = {}, const UserData& p3 = {}) {
    // SendEvent takes the third payload ahead of the second, hence the swapped order. Callers pass
    // pointers to their own locals, which is sound only because delivery ends before this returns.
    Helper::SendEvent(EventType::Logic, code, p1, p3, p2);
}

// Reasons 2 and 4 have texts of their own; any other value, including the zero that OnNetLogout
// uses when no reason came, reads as a network failure.
int32_t LogoutTextId(LogoutReason::Enum reason) {
    switch (static_cast<int32_t>(reason)) {
        case 2:
            return kKickedStringId;
        case 4:
            return kSignedInElsewhereStringId;
        default:
            return kNetworkFailureStringId;
    }
}

}  // namespace

// The reconnecter exists from here on but starts working only in RegisterEvents.
PresenceHandler::PresenceHandler() : mReconnecter(std::make_unique<LoginReconnecter>()) {
    mOnlineTime.Reset();
}

// Both tasks call back into this object, so they are ended before its members go. UnregisterEvents
// also stops the reconnecter while it still exists.
PresenceHandler::~PresenceHandler() {
    Helper::TerminateTask(mSurvivalTaskId);
    Helper::TerminateTask(mSignInTaskId);
    UnregisterEvents();
}

void PresenceHandler::RegisterEvents() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        for (const EventType::Enum channel :
             {EventType::Network, EventType::UserInterface, EventType::Logic, EventType::Application}) {
            dispatcher->Register(channel, this);
        }
    }
    mReconnecter->Start();
}

void PresenceHandler::UnregisterEvents() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    mReconnecter->Stop();
}

// A zero account or port and an empty session id or host leave the stored values alone, so a
// repeated connect can reuse them; webDomainId is overwritten on each call.
void PresenceHandler::ConnectPresenceServer(int32_t accountId, const std::string& sessionId,
                                            const std::string& host, int32_t port, int32_t webDomainId) {
    UserInfo& user = UserInfo::GetInstance();
    // The session id is a credential, so the log gets its redacted form.
    TV_LOG_INFO(TV_NV(accountId) << FormatNameValue("sessionId", RedactSecret(sessionId)) << TV_NV(host)
                                 << TV_NV(port) << TV_NV(webDomainId));
    // A stored host means an earlier connect, which is closed first. The old port and host are
    // copied because UserInfo is about to receive the new ones.
    if (!user.mServerHost.empty()) {
        int32_t oldPort = user.mServerPort;
        std::string oldHost = user.mServerHost;
        DispatchLogic(LEC::DisconnectPresenceServer, &oldPort, &oldHost);
        SetStatus(LoginStatus::UnLogin);
        // Keep-alives for the old connection must not run on into the new sign-in.
        Helper::TerminateTask(mSurvivalTaskId);
    }
    if (accountId != 0) {
        user.mAccountId = accountId;
        user.MakeUserDirectory();
    }
    if (!sessionId.empty()) user.mSessionId = sessionId;
    user.mLoginDomainId = webDomainId;
    std::string dotted;
    if (!host.empty()) {
        if (!ResolveHost(host, dotted)) {
            TV_LOG_ERROR("cannot resolve the presence host " << TV_NV(host));
            // The zero reason makes OnDisconnected treat the failed lookup as a lost link, so the
            // status becomes LinkLost. The stored host is left as it was, though the account and
            // session id have already been replaced.
            LogoutReason::Enum reason{};
            Helper::SendEvent(EventType::Network, NEC::PresenceDisconnected, &reason);
            return;
        }
        user.mServerHost = dotted;
    }
    if (port != 0) user.mServerPort = port;
    int32_t portArgument = port;
    std::string stored = user.mServerHost;
    // One sign-in timer runs at a time. It is set before the connect goes out, so OnLoginPresence
    // finds its id in place however soon the reply comes.
    Helper::TerminateTask(mSignInTaskId);
    mSignInTaskId = Helper::ScheduleTimeTaskOnce(this, 0, static_cast<uint32_t>(gClientConst.SIGN_IN_TIMEOUT));
    // The host travels in the third payload, with the second left empty.
    DispatchLogic(LEC::ConnectPresenceServer, &portArgument, {}, &stored);
}

// The channel is sorted out before the code because the three code sets are separate:
// QueryChatReq, for instance, exists in NEC, LEC and UEC, each with a different meaning here.
void PresenceHandler::Handle(Event* event) {
    switch (event->GetType()) {
        case EventType::Network:
            HandleNetwork(event);
            break;
        case EventType::Logic:
            HandleLogic(event);
            break;
        case EventType::UserInterface:
            HandleUi(event);
            break;
        default:
            break;
    }
}

void PresenceHandler::HandleNetwork(Event* event) {
    switch (event->GetCode()) {
        case NEC::PresenceConnected:
            return OnConnected(event);
        case NEC::PresenceDisconnected:
            return OnDisconnected(event);
        case NEC::NetLogout:
            return OnNetLogout(event);
        case NEC::LoginPresence:
            return OnLoginPresence(event);
        case NEC::RoleInf:
            return OnRoleInf(event);
        case NEC::DomainInf:
            return OnNetDomainInf(event);
        case NEC::CheckVersion:
            return OnNetCheckVersion(event);
        case NEC::UpdateCoinsToken:
            return OnUpdateCoinsToken(event);
        case NEC::ItemInfoList:
            return OnNetItemInfoList(event);
        case NEC::TokenInfo:
            return OnTokenInfo(event);
        case NEC::QueryChatReq:
            return OnNetQueryChatReq(event);
        case NEC::QueryChatRsp:
            return OnNetQueryChatRsp(event);
        case NEC::CancelQueryChatFailed:
            return OnNetCancelQueryChatFailed();
        case NEC::CancelQueryChat:
            return OnNetCancelQueryChat(event);
        case NEC::OnlineParamInf:
            return OnOnlineParamInf(event);
        case NEC::NotPlayPetMsg:
            return OnNotPlayPetMsg(event);
        default:
            return;
    }
}

void PresenceHandler::HandleLogic(Event* event) {
    switch (event->GetCode()) {
        case LEC::FirstUserLoaded:
            return OnFirstUserLoaded();
        case LEC::AddInviter:
            return OnAddInviter(event);
        default:
            return;
    }
}

void PresenceHandler::HandleUi(Event* event) {
    switch (event->GetCode()) {
        case UEC::QueryChatReq:
            TV_LOG_EVENT_BEGIN(UEC::QueryChatReq);
            OnUIQueryChatReq(event);
            TV_LOG_EVENT_END(UEC::QueryChatReq);
            return;
        case UEC::CancelQueryChat:
            TV_LOG_EVENT_BEGIN(UEC::CancelQueryChat);
            OnUICancelQueryChat(event);
            TV_LOG_EVENT_END(UEC::CancelQueryChat);
            return;
        case UEC::GetOnlineToken:
            TV_LOG_EVENT_BEGIN(UEC::GetOnlineToken);
            OnUIGetOnlineToken(event);
            TV_LOG_EVENT_END(UEC::GetOnlineToken);
            return;
        case UEC::ModifySignature:
            TV_LOG_EVENT_BEGIN(UEC::ModifySignature);
            OnUIModifySignature(event);
            TV_LOG_EVENT_END(UEC::ModifySignature);
            return;
        default:
            return;
    }
}

void PresenceHandler::SetStatus(LoginStatus::Enum status) {
    // The status is stored before the event goes out, so code that runs inside SendEvent already
    // finds the new value.
    mLoginStatus = status;
    Helper::SendEvent(EventType::Logic, LEC::LoginStatusChange, status);
}

// Sign-in.

void PresenceHandler::OnConnected(Event* event) {
    int32_t connected = 0;
    event->GetUserData().Get(connected);
    // A failed connect is not answered here; the running sign-in timer ends the attempt.
    if (connected == 0) return;
    const UserInfo& user = UserInfo::GetInstance();
    // The account and session id stored by ConnectPresenceServer identify the member to the
    // server.
    LoginPresenceReq request{user.mAccountId, user.mSessionId};
    DispatchLogic(LEC::LoginPresence, &request);
}

void PresenceHandler::OnLoginPresence(Event* event) {
    bool result = false;
    event->GetUserData().Get(result);
    // A refused login leaves the sign-in timer running, and OnSignInTimeout then dispatches the
    // disconnect unless the status is already Login.
    if (!result) {
        TV_LOG_ERROR("e.GetUserData().Get<bool>()=" << result << ' ');
        return;
    }
    Helper::TerminateTask(mSignInTaskId);
    SetStatus(LoginStatus::Login);
    ScheduleSuvivalTask();
    const UserInfo& user = UserInfo::GetInstance();
    // The client domain is the one kept from the last domain reply, while the web domain came with
    // the latest connect.
    DomainReq request{user.mDomainId, user.mLoginDomainId};
    TV_LOG_DEBUG(FormatNameValue("req.clientDomainId", request.clientDomainId)
                 << FormatNameValue("req.webDomainId", request.webDomainId));
    DispatchLogic(LEC::DomainReq, &request);
    // Online time for the reward counts from the accepted login, not from the start of the
    // connect.
    mOnlineTime.Reset();
}

void PresenceHandler::OnNetDomainInf(Event* event) {
    const DomainRsp* reply = PointerParam<DomainRsp>(event->GetUserData());
    if (!reply) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    // The stored id goes out as clientDomainId in the next DomainReq. Domain 1 loads no skin file;
    // any other loads the one named in the reply.
    UserInfo::GetInstance().mDomainId = reply->domainId;
    if (reply->domainId != 1) {
        if (SkinManager* skins = Helper::GetSkinManager()) skins->LoadSkinFile(reply->skinPath, reply->checksum, true);
    }
}

void PresenceHandler::OnNetCheckVersion(Event* event) {
    const std::string* serverText = PointerParam<std::string>(event->GetUserData());
    if (!serverText) {
        TV_LOG_ERROR("serverVer is null ");
        return;
    }
    const Version serverVer(*serverText);
    const Version clientVer(kClientVersion);
    TV_LOG_DEBUG(FormatNameValue("serverVer", serverVer.ToString())
                 << FormatNameValue("clientVer", clientVer.ToString()));
    // The test is for equality, not for an older client: a client at 2.2 facing a server at 2.1 is
    // asked to update as well. The role data is requested only when both match, so a mismatch
    // halts the sign-in sequence here.
    if (serverVer == clientVer) {
        DispatchLogic(LEC::RoleInfoReq);
    } else {
        AskUpdate(clientVer.ToString(), *serverText);
    }
}

// The box blocks until it is answered. Anything but OK stops the client, so it never goes on with
// a differing version.
void PresenceHandler::AskUpdate(const std::string& clientVersion, const std::string& serverVersion) {
    const int answer = ui::MessageBox(Helper::GetMainWindowHandle(), Helper::LoadResourceString(kUpdateStringId),
                                      Helper::LoadResourceString(kTitleStringId), ui::MB_OKCANCEL);
    if (answer == ui::IDOK) {
        Helper::StartClientUpdate(clientVersion, serverVersion);
    } else {
        Helper::StopApp();
    }
}

void PresenceHandler::OnRoleInf(Event* event) {
    const RoleInfo* info = PointerParam<RoleInfo>(event->GetUserData());
    if (!info) {
        TV_LOG_ERROR("info is null ");
        return;
    }
    UserInfo& user = UserInfo::GetInstance();
    user.mNickName = info->nickName;
    user.mRoleText = info->signature;
    // The coins are kept in mPrice and the signature in mRoleText; OnUpdateCoinsToken and
    // OnUIModifySignature write the same fields.
    user.mPrice = info->coins;
    user.mTokens = info->token;
    user.mRoleValue = info->value4;
    // This waits for the role data, which comes only after the login and the version check have
    // succeeded.
    if (mAutoSignIn) OpenAutoSignInUrl();
}

// The address is built twice from the same resource string: once with the real session id for the
// request, and once with it redacted for the log. Both go to FetchReply, and an empty address
// sends nothing.
void PresenceHandler::OpenAutoSignInUrl() {
    TvThreadManager* transfers = Helper::GetThreadManager();
    if (!transfers) return;
    const UserInfo& user = UserInfo::GetInstance();
    const std::string account = std::to_string(user.mAccountId);
    const std::string host = transfers->GetWebHost();
    const std::string url = Helper::FormatWebAddress(host, kAutoSignInStringId, {account, user.mSessionId});
    const std::string shown =
        Helper::FormatWebAddress(host, kAutoSignInStringId, {account, RedactSecret(user.mSessionId)});
    TV_LOG_DEBUG(TV_NV(shown));
    if (!url.empty()) transfers->FetchReply(url, shown);
}

// Keep-alive and online reward.

void PresenceHandler::ScheduleSuvivalTask() {
    // Ending the old task first keeps a second login from leaving two keep-alive tasks running.
    Helper::TerminateTask(mSurvivalTaskId);
    mSurvivalTaskId = Helper::ScheduleTimeTask(this, 0, static_cast<uint32_t>(gClientConst.SURVIVAL_TASK_INTERVAL));
}

int32_t PresenceHandler::Execute(int32_t id, uint32_t, uint32_t, int32_t) {
    // Zero stands for no task. OnSignInTimeout sets mSignInTaskId to zero, so without this check a
    // zero id would match it.
    if (id == 0) return 0;
    if (id == mSignInTaskId) {
        OnSignInTimeout();
        return 0;
    }
    // A late call from a task that has since been replaced matches neither id and does nothing.
    if (id != mSurvivalTaskId) return 0;
    DispatchLogic(LEC::PresenceSurvivalInf);
    UpdateOnlineReward();
    return 0;
}

void PresenceHandler::OnSignInTimeout() {
    // The one-shot task has already fired, so its id is forgotten before anything else can try to
    // end it.
    mSignInTaskId = 0;
    // A login accepted just as the timer fired must not be disconnected.
    if (mLoginStatus == LoginStatus::Login) return;
    TV_LOG_ERROR("the presence server did not accept the login in " << gClientConst.SIGN_IN_TIMEOUT << " ms");
    const UserInfo& user = UserInfo::GetInstance();
    int32_t port = user.mServerPort;
    std::string host = user.mServerHost;
    DispatchLogic(LEC::DisconnectPresenceServer, &port, &host);
}

// The points are worked out before and after Accumulate, and listeners hear of it only when a full
// reward step was crossed. With 5 points per 10 minutes, going from 19 to 20 minutes moves the
// points from 5 to 10; the event carries the total 10, not the gain.
void PresenceHandler::UpdateOnlineReward() {
    const int32_t before = GetOnlineRewardPoints(mOnlineTime.GetElapsed());
    mOnlineTime.Accumulate();
    int32_t after = GetOnlineRewardPoints(mOnlineTime.GetElapsed());
    if (before != after) Helper::SendEvent(EventType::Logic, LEC::UpdateOnlineReward, &after);
}

int32_t PresenceHandler::GetOnlineRewardPoints(uint32_t ms) const {
    // Without parameters from the server there is no reward. The check also rules out a division
    // by zero, and a negative value that would turn huge as unsigned.
    if (!mOnlineParam || mOnlineParam->rewardMinutes <= 0) return 0;
    // Each division rounds down, so only completed steps count. With 5 points per 10 minutes,
    // 1,500,000 ms gives 1500 seconds, 25 minutes, 2 steps and so 10 points.
    const uint32_t steps = ms / 1000u / 60u / static_cast<uint32_t>(mOnlineParam->rewardMinutes);
    return static_cast<int32_t>(steps * static_cast<uint32_t>(mOnlineParam->rewardPoints));
}

void PresenceHandler::OnOnlineParamInf(Event* event) {
    const OnlineParamInf* param = PointerParam<OnlineParamInf>(event->GetUserData());
    if (!param) {
        TV_LOG_ERROR("param is null ");
        return;
    }
    // The event's data is copied because the reward is worked out long after the event is over. A
    // later message replaces the earlier parameters.
    mOnlineParam = std::make_unique<OnlineParamInf>(*param);
}

// The payloads are the caller's own variables, filled in before SendEvent returns to it. Each one
// is optional, so a caller passes only those it wants answered.
void PresenceHandler::OnUIGetOnlineToken(Event* event) {
    if (int32_t* points = PointerParam<int32_t>(event->GetUserData())) {
        *points = GetOnlineRewardPoints(mOnlineTime.GetElapsed());
    }
    if (uint32_t* minutes = PointerParam<uint32_t>(event->GetPayload3())) {
        *minutes = mOnlineTime.GetElapsed() / 1000u / 60u;
    }
    if (OnlineParamInf* param = PointerParam<OnlineParamInf>(event->GetPayload2())) {
        if (mOnlineParam) {
            *param = *mOnlineParam;
        } else {
            // Before the parameters arrive the caller gets zeros rather than whatever its
            // structure held; the points above are 0 then too.
            param->rewardMinutes = 0;
            param->rewardPoints = 0;
        }
    }
}

// Coins, tokens and signature.

void PresenceHandler::OnUpdateCoinsToken(Event* event) {
    int32_t* tokens = PointerParam<int32_t>(event->GetUserData());
    const int32_t* coins = PointerParam<int32_t>(event->GetPayload2());
    // Both figures must be present, so a message lacking one changes neither.
    if (!tokens || !coins) {
        TV_LOG_ERROR("token is null ");
        return;
    }
    UserInfo& user = UserInfo::GetInstance();
    user.mTokens = *tokens;
    user.mPrice = *coins;
    // Only the tokens are announced; the new coins are found in UserInfo.
    Helper::SendEvent(EventType::Logic, LEC::SetToken, tokens);
}

void PresenceHandler::OnTokenInfo(Event* event) {
    TokenRsp* reply = PointerParam<TokenRsp>(event->GetUserData());
    const int32_t* result = PointerParam<int32_t>(event->GetPayload3());
    if (!reply || !result) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    // A nonzero result marks a failed query, and the tokens known so far are kept.
    if (*result != 0) return;
    UserInfo::GetInstance().mTokens = reply->token;
    Helper::SendEvent(EventType::Logic, LEC::SetToken, &reply->token);
}

// The new signature is stored at once, without waiting for a reply. Two events follow: one wraps
// the text in an UpdateSignatureInf, the other passes the plain text.
void PresenceHandler::OnUIModifySignature(Event* event) {
    std::string* signature = PointerParam<std::string>(event->GetUserData());
    if (!signature) {
        TV_LOG_ERROR("signature is null ");
        return;
    }
    UserInfo::GetInstance().mRoleText = *signature;
    UpdateSignatureInf inf{*signature};
    Helper::SendEvent(EventType::Logic, LEC::ClientModifySignature, &inf);
    Helper::SendEvent(EventType::Logic, LEC::UpdateSignature, signature);
}

// Items and pets.

void PresenceHandler::OnNetItemInfoList(Event* event) {
    const ItemInfoListRsp* reply = PointerParam<ItemInfoListRsp>(event->GetUserData());
    if (!reply) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    if (ItemInfoMap* items = Helper::GetItemInfoMap()) {
        // The map is filled before the event below, so listeners can look up the new items as soon
        // as they hear of them.
        for (const ItemInfo& item : reply->itemInfos) items->AddIfAbsent(item.GetTemplateId(), item);
    }
    const int32_t* seqId = PointerParam<int32_t>(event->GetPayload2());
    // The sequence id goes out in the second payload, the slot it came in, so a listener can match
    // the reply to its request. A missing id becomes 0, and the event is sent even when there is
    // no map.
    Helper::SendEvent(EventType::Logic, LEC::ItemInfoList, int32_t{0}, int32_t{0}, seqId ? *seqId : int32_t{0});
}

void PresenceHandler::OnNotPlayPetMsg(Event* event) {
    const NotPlayPetMsgInf* inf = PointerParam<NotPlayPetMsgInf>(event->GetUserData());
    if (!inf) {
        TV_LOG_ERROR("inf is null ");
        return;
    }
    // A value of zero opens no dialog.
    if (inf->value == 0) return;
    CallSessionHook(GetSessionHooks().showNotPlayedPetMessage, "NotPlayPetMsgDlg", inf->value,
                    Helper::GetMainWindowHandle());
}

// Logout and lost link.

void PresenceHandler::OnNetLogout(Event* event) {
    const LogoutReason::Enum* reason = PointerParam<LogoutReason::Enum>(event->GetUserData());
    // A logout without a reason still ends the client; the zero used here selects the network
    // failure text.
    const LogoutReason::Enum value = reason ? *reason : LogoutReason::Enum{};
    const std::string text = Helper::LoadResourceString(LogoutTextId(value));
    TV_LOG_DEBUG(FormatNameValue("reason", static_cast<int32_t>(value)) << TV_NV(text));
    // The message is modal, so the user has closed it before StopApp runs.
    MessageDlg::ShowModal(text);
    Helper::StopApp();
}

void PresenceHandler::OnDisconnected(Event* event) {
    // Both tasks end whatever the reason, since neither has a connection left to serve.
    Helper::TerminateTask(mSurvivalTaskId);
    Helper::TerminateTask(mSignInTaskId);
    const LogoutReason::Enum* reason = PointerParam<LogoutReason::Enum>(event->GetUserData());
    // A nonzero reason changes neither the status nor the online time. Only a missing or zero
    // reason counts as a lost link, which disables the master window and brings up its reconnect
    // prompt.
    if (reason && static_cast<int32_t>(*reason) != 0) return;
    // Online time gathered before the loss is dropped, so the reward starts again from nothing.
    mOnlineTime.Reset();
    SetStatus(LoginStatus::LinkLost);
}

// Chat invitations.

void PresenceHandler::OnUIQueryChatReq(Event* event) {
    const int32_t* inviteeId = PointerParam<int32_t>(event->GetUserData());
    const std::string* name = PointerParam<std::string>(event->GetPayload3());
    if (!inviteeId || !name) {
        TV_LOG_ERROR((inviteeId ? "inviteeName" : "inviteeId") << " is null ");
        return;
    }
    // The new sequence id ties the steps of one invitation together: it goes out with the request
    // and to the waiting prompt, and OnUICancelQueryChat expects an id back when the user gives
    // up.
    ClientQueryChatReq request{*inviteeId, Helper::NewSeqId(), Helper::GetRoomId()};
    Helper::SendEvent(EventType::Logic, LEC::QueryChatReq, &request);
    CallSessionHook(GetSessionHooks().showWaiting, "QueryChatPromptBox", request.inviteeId, request.seqId, *name);
}

void PresenceHandler::OnUICancelQueryChat(Event* event) {
    const int32_t* inviteeId = PointerParam<int32_t>(event->GetUserData());
    const int32_t* seqId = PointerParam<int32_t>(event->GetPayload3());
    if (!inviteeId || !seqId) {
        // The log names the first payload found missing, even when both are.
        TV_LOG_ERROR((inviteeId ? "seqId" : "inviteeId") << " is null ");
        return;
    }
    CancelQueryChatReq request{*inviteeId, *seqId};
    Helper::SendEvent(EventType::Logic, LEC::CancelQueryChat, &request);
}

void PresenceHandler::OnNetQueryChatReq(Event* event) {
    const ServerQueryChatReq* request = PointerParam<ServerQueryChatReq>(event->GetUserData());
    if (!request) {
        TV_LOG_ERROR("req is null ");
        return;
    }
    // With no window to show the invitation, the log line at least records who sent it.
    if (!GetSessionHooks().showInvitation) {
        TV_LOG_NOTICE("an invitation " << FormatNameValue("inviter", request->inviterId));
    }
    CallSessionHook(GetSessionHooks().showInvitation, "QueryChatDlg", *request, Helper::GetTavlinWndHandle());
}

void PresenceHandler::OnNetQueryChatRsp(Event* event) {
    const ServerQueryChatRsp* reply = PointerParam<ServerQueryChatRsp>(event->GetUserData());
    if (!reply) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    CallSessionHook(GetSessionHooks().showInvitationResult, "QueryChatPromptBox", *reply);
}

void PresenceHandler::OnNetCancelQueryChatFailed() {
    // The failure prompt is given 1000 ms and then goes away by itself.
    Helper::ShowPromptBoxById(kCannotHangUpStringId, nullptr, true, kCannotHangUpMilliseconds);
}

void PresenceHandler::OnNetCancelQueryChat(Event* event) {
    const int32_t* inviterId = PointerParam<int32_t>(event->GetUserData());
    if (!inviterId) {
        TV_LOG_ERROR("inviter is null ");
        return;
    }
    // The inviter's id is all the hook gets, so the invitation to close has to be found by that
    // id.
    CallSessionHook(GetSessionHooks().inviterCancelled, "QueryChatDlg", *inviterId);
}

// Inviters named by the web.

void PresenceHandler::OnAddInviter(Event* event) {
    // The id and name use the same payload slots as UEC::QueryChatReq.
    const int32_t* id = PointerParam<int32_t>(event->GetUserData());
    const std::string* name = PointerParam<std::string>(event->GetPayload3());
    if (!id || !name) {
        TV_LOG_ERROR((id ? "inviteeName" : "inviteeId") << " is null ");
        return;
    }
    AddInviter(*id, *name);
}

void PresenceHandler::AddInviter(int32_t id, const std::string& name) {
    // Once the default figure is loaded the invitation goes out immediately; before that it waits
    // in mInviters for FirstUserLoaded.
    if (CallSessionHook(GetSessionHooks().isDefaultLoaded, "DesktopLogic")) {
        ReqInviter(id, name);
        return;
    }
    for (const Inviter& pending : mInviters) {
        // Each member waits at most once. If id 7 is added twice, the first entry and its name
        // stay.
        if (pending.id == id) return;
    }
    mInviters.push_back({id, name});
}

void PresenceHandler::OnFirstUserLoaded() {
    while (!mInviters.empty()) {
        // The entry is taken out before ReqInviter runs, because that call sends events whose
        // handlers may reach AddInviter and change the queue. A reference to the front would not
        // survive that.
        const Inviter inviter = std::move(mInviters.front());
        mInviters.pop_front();
        ReqInviter(inviter.id, inviter.name);
    }
}

void PresenceHandler::ReqInviter(int32_t id, const std::string& name) {
    int32_t member = id;
    bool chatting = false;
    // The answer is written into chatting during the call; if nobody answers, it stays false and
    // the invitation goes ahead.
    Helper::SendEvent(EventType::UserInterface, UEC::IsFriendChating, &member, &chatting);
    if (chatting) {
        TV_LOG_ERROR("好友已经存在");
        TV_ASSERT(0 && "好友已经存在, 迟点加提示");
        return;
    }
    std::string invitee = name;
    // Sending this on the user interface channel brings it back to OnUIQueryChatReq, so an inviter
    // named by the web gets the same request and waiting prompt as one chosen by hand.
    Helper::SendEvent(EventType::UserInterface, UEC::QueryChatReq, &member, &invitee);
}

}  // namespace tavlin
