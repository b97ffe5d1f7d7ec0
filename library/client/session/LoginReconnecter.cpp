/*
 * Brings a member back online after the link is lost, through three states. The empty state waits
 * for LinkLost, the web state fetches a new session from the site, and the presence state connects
 * with that session until a Login status ends the reconnect or the attempts run out, which leads
 * back to the web state. LoginReconnecter passes events, timer ticks and web replies to the
 * current state and holds the session data that the web state leaves for the presence state. A
 * state change asked for during a step waits until the step has returned.
 */
#include "library/client/session/LoginReconnecter.h"

#include <algorithm>

#include "library/client/net/TvThreadManager.h"
#include "library/client/session/PresenceHandler.h"
#include "library/client/session/SessionHooks.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Constants.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/KeyValueParams.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/LoginStatus.h"
#include "library/common/Logger.h"
#include "library/common/SecretText.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"

namespace tavlin {

namespace {

// False as well when the event carries no readable status.
bool IsStatus(Event* event, LoginStatus::Enum wanted) {
    if (event->GetType() != EventType::Logic || event->GetCode() != LEC::LoginStatusChange) return false;
    LoginStatus::Enum status{};
    return event->GetUserData().Get(status) && status == wanted;
}

}  // namespace

// ---- empty state ----

void ReconnectEmptyState::Handle(Event* event) {
    if (!IsStatus(event, LoginStatus::LinkLost)) return;
    TV_LOG_EVENT_BEGIN(LEC::LoginStatusChange);
    // Handle runs inside LoginReconnecter::Run, so this state is replaced only after Handle
    // returns and the lines below still run on a live object.
    ToNextState();
    TV_LOG_EVENT_END(LEC::LoginStatusChange);
}

void ReconnectEmptyState::ToNextState() {
    mReconnecter->SetState(std::make_unique<ReLoginWebState>(mReconnecter));
}

// ---- web state ----

ReLoginWebState::~ReLoginWebState() = default;

void ReLoginWebState::Handle(Event* event) {
    // The member signed in another way: the reconnect is over, the password box goes with it.
    if (IsStatus(event, LoginStatus::Login)) {
        mReconnecter->SetState(std::make_unique<ReconnectEmptyState>(mReconnecter));
        return;
    }
    if (event->GetType() != EventType::UserInterface || event->GetCode() != UEC::InputPasswordOK) return;
    TV_LOG_EVENT_BEGIN(UEC::InputPasswordOK);
    TryWebLogin();
    TV_LOG_EVENT_END(UEC::InputPasswordOK);
}

void ReLoginWebState::OnTick() {
    // While the password box is open the ticks stay idle, and the next try waits for
    // InputPasswordOK.
    if (!mPasswordBox) TryWebLogin();
}

void ReLoginWebState::ToNextState() {
    mReconnecter->SetState(std::make_unique<ReLoginPresenceState>(mReconnecter));
}

// Builds the address twice: the returned one carries the real password and is for the request
// only, while `shown` has it redacted for the log. A guest account uses the guest password, a
// member the stored digest, or kNoPasswordText when there is none.
std::string ReLoginWebState::MakeUrl(const std::string& webHost, std::string* shown) {
    const UserInfo& user = UserInfo::GetInstance();
    std::string password;
    if (Helper::IsGuestAccount(user.mAccountName))
        password = GetGuestReloginPassword();
    else
        password = user.mPasswordDigest.empty() ? kNoPasswordText : user.mPasswordDigest;
    const std::string name = Helper::PercentEncode(user.mAccountName);
    if (shown) *shown = Helper::FormatWebAddress(webHost, kReconnectUrlStringId, {name, RedactSecret(password)});
    return Helper::FormatWebAddress(webHost, kReconnectUrlStringId, {name, Helper::PercentEncode(password)});
}

void ReLoginWebState::TryWebLogin() {
    // A tick during a running fetch does nothing; the reply to that fetch decides what follows.
    if (mReconnecter->IsFetching()) return;
    TvThreadManager* transfers = Helper::GetThreadManager();
    if (!transfers) {
        TV_LOG_ERROR("transfers is null ");
        return;
    }
    std::string shown;
    const std::string url = MakeUrl(transfers->GetWebHost(), &shown);
    TV_LOG_DEBUG(FormatNameValue("url", shown));
    // A fetch that could not start brings no reply, so it is handled here as a failed one.
    if (url.empty() || !mReconnecter->FetchWebReply(url, shown)) OnWebReply(false, 0, {});
}

void ReLoginWebState::OnWebReply(bool answered, int32_t status, const std::string& reply) {
    TV_LOG_DEBUG(TV_NV(answered) << TV_NV(status) << FormatNameValue("length", reply.size()));
    // Anything but a 2xx status with a body counts as no answer. That says nothing about the
    // password, so an open box is closed, which lets the ticks try again.
    if (!answered || status < 200 || status > 299 || reply.empty()) {
        mPasswordBox.reset();
        ToFailState();
        return;
    }
    if (CheckLoginWebResult(reply)) {
        ToNextState();
        return;
    }
    // A reply that cannot be parsed or names another account is no reason to ask for a password,
    // so no box opens for it.
    if (mErrorId == kServerErrorStringId) return;
    OpenInputPasswordWnd();
    ToFailState();
}

// Takes over the session only after every check has passed, so a rejected reply leaves the
// member's name and the reconnecter's fields unchanged.
bool ReLoginWebState::CheckLoginWebResult(const std::string& reply) {
    KeyValueParams params;
    if (!params.Parse(reply, '=', ';', '\\')) {
        TV_LOG_ERROR("parse error " << FormatNameValue("length", reply.size()));
        mMessage = Helper::LoadResourceString(kServerErrorStringId);
        mErrorId = kServerErrorStringId;
        return false;
    }
    if (params.GetString("result") != "true") {
        mMessage = params.GetString("message");
        return false;
    }
    // A session for another account than the member's is no answer to this request: the id and the
    // name are the member's.
    const UserInfo& user = UserInfo::GetInstance();
    // An id of 0 or an empty name is not known yet and is not compared. With id 42 on record, a
    // reply for 43 is rejected.
    const bool otherId = user.mAccountId != 0 && params.GetInt("account_id") != user.mAccountId;
    const bool otherName =
        !user.mAccountName.empty() && params.GetString("account_name") != user.mAccountName;
    if (otherId || otherName) {
        TV_LOG_ERROR("reply for another account " << FormatNameValue("account_id", params.GetInt("account_id")));
        mMessage = Helper::LoadResourceString(kServerErrorStringId);
        mErrorId = kServerErrorStringId;
        return false;
    }
    // This changes the name only when it was empty, as a different one was rejected above.
    UserInfo::GetInstance().mAccountName = params.GetString("account_name");
    // Kept in the reconnecter because this state is destroyed before ConnectPresence reads them.
    mReconnecter->mAccountId = params.GetInt("account_id");
    mReconnecter->mPresenceHost = params.GetString("presence_host");
    mReconnecter->mPresencePort = params.GetInt("presence_port");
    mReconnecter->mSessionId = params.GetString("session_id");
    return true;
}

void ReLoginWebState::OpenInputPasswordWnd() {
    // An open box is reused with the new message, so a second refusal does not stack another
    // window.
    if (mPasswordBox) {
        mPasswordBox->SetPrompt(mMessage);
        mPasswordBox->ShowForeground();
        mMessage.clear();
        return;
    }
    // The hook may give no box; mPasswordBox then stays empty and the next tick tries the web
    // login again.
    mPasswordBox = CallSessionHook(GetSessionHooks().openPasswordBox, "InputPasswordWnd");
    if (mPasswordBox) mPasswordBox->ShowForeground();
}

// ---- presence state ----

void ReLoginPresenceState::Enter() {
    // RECONNECT_TIME is a number of attempts, not a duration. Below 1 no attempt is made.
    if (gLayout.RECONNECT_TIME < 1) {
        ToFailState();
        return;
    }
    Attempt();
}

void ReLoginPresenceState::Handle(Event* event) {
    if (!IsStatus(event, LoginStatus::Login)) return;
    TV_LOG_EVENT_BEGIN(LEC::LoginStatusChange);
    ToNextState();
    TV_LOG_EVENT_END(LEC::LoginStatusChange);
}

void ReLoginPresenceState::OnTick() {
    // With RECONNECT_TIME 3, Enter makes the first attempt and two ticks the others; the next tick
    // gives up. The last attempt thus gets a full interval to succeed.
    if (mAttempts >= gLayout.RECONNECT_TIME) {
        ToFailState();
        return;
    }
    Attempt();
}

void ReLoginPresenceState::ToNextState() {
    mReconnecter->SetState(std::make_unique<ReconnectEmptyState>(mReconnecter));
}

// Back to the web login, which asks for a new session rather than retrying the old one.
void ReLoginPresenceState::ToFailState() {
    mReconnecter->SetState(std::make_unique<ReLoginWebState>(mReconnecter));
}

void ReLoginPresenceState::Attempt() {
    ++mAttempts;
    TV_LOG_INFO(TV_NV(mAttempts));
    mReconnecter->ConnectPresence();
}

// ---- reconnecter ----

LoginReconnecter::LoginReconnecter(Connect connect)
    : mState(std::make_unique<ReconnectEmptyState>(this)), mConnect(std::move(connect)) {}

LoginReconnecter::~LoginReconnecter() {
    Stop();
}

void LoginReconnecter::Start() {
    // Drops the earlier task and registrations first, so a second Start does not leave two tasks
    // ticking.
    Stop();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        dispatcher->Register(EventType::Logic, this);
        dispatcher->Register(EventType::UserInterface, this);
    }
    // A configured interval of zero or less falls back to the default.
    const int32_t interval =
        gSysCfg->GetInt(gClientConst.CONST_SEC, "SURVIVAL_TASK_INTERVAL", int32_t(kDefaultTickMilliseconds));
    mTaskId = Helper::ScheduleTimeTask(this, 0, interval > 0 ? uint32_t(interval) : kDefaultTickMilliseconds);
}

// The state is left as it is, so a later Start goes on from there.
void LoginReconnecter::Stop() {
    Helper::TerminateTask(mTaskId);
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

int32_t LoginReconnecter::Execute(int32_t id, uint32_t, uint32_t, int32_t) {
    if (id != 0 && id == mTaskId) Run([this] { mState->OnTick(); });
    return 0;
}

void LoginReconnecter::Handle(Event* event) {
    Run([this, event] { mState->Handle(event); });
}

void LoginReconnecter::OnFetchReply(int32_t status, const std::string& reply) {
    DeliverWebReply(true, status, reply);
}

void LoginReconnecter::OnFetchFailed() {
    DeliverWebReply(false, 0, {});
}

void LoginReconnecter::DeliverWebReply(bool answered, int32_t status, const std::string& reply) {
    // A reply counts only for the state that asked. If state 3 started the fetch and a Login event
    // has since brought in state 4, the reply is dropped.
    const bool forCurrent = mFetchOwner == mStateSerial;
    // Released before the state sees the reply, so that its step may start another fetch.
    mFetchOwner = 0;
    if (forCurrent) Run([&] { mState->OnWebReply(answered, status, reply); });
}

// Allows one fetch at a time. False means that no reply will come for this call, so the caller has
// to deal with the failure itself.
bool LoginReconnecter::FetchWebReply(const std::string& url, const std::string& shownUrl) {
    if (mFetchOwner != 0) return false;
    TvThreadManager* transfers = Helper::GetThreadManager();
    if (!transfers) {
        TV_LOG_ERROR("transfers is null ");
        return false;
    }
    // Set before the request starts, so that even a reply delivered during the call finds its
    // owner. 0 stands for no fetch, so a state with serial 0 must not fetch.
    mFetchOwner = mStateSerial;
    transfers->FetchReply(url, shownUrl, this);
    return true;
}

// Returns no result: success shows as a Login status event. A missing presence handler is only
// logged, and the attempt still counts.
void LoginReconnecter::ConnectPresence() {
    const int32_t domainId = UserInfo::GetInstance().mLoginDomainId;
    if (mConnect) {
        mConnect(mAccountId, mSessionId, mPresenceHost, mPresencePort, domainId);
        return;
    }
    PresenceHandler* presence = Helper::GetPresenceHandler();
    if (!presence) {
        TV_LOG_ERROR("presence is null ");
        return;
    }
    presence->ConnectPresenceServer(mAccountId, mSessionId, mPresenceHost, mPresencePort, domainId);
}

// Takes effect at once outside a step, otherwise when the outermost step ends. A second call
// before that replaces the first.
void LoginReconnecter::SetState(std::unique_ptr<ReconnectState> next) {
    mPending = std::move(next);
    ApplyPending();
}

// Steps can nest, for instance when one raises an event that comes back to Handle. The depth count
// keeps the current state alive until the outermost step is done.
void LoginReconnecter::Run(const std::function<void()>& step) {
    ++mDepth;
    step();
    --mDepth;
    ApplyPending();
}

void LoginReconnecter::ApplyPending() {
    // Loops because Enter may ask for another state: with RECONNECT_TIME 0 the presence state
    // passes straight on to a new web state.
    while (mPending && mDepth == 0) {
        std::unique_ptr<ReconnectState> old = std::move(mState);
        mState = std::move(mPending);
        ++mStateSerial;
        // Destroyed only after mState holds the new state, so nothing its destructor sets off can
        // reach the old one through mState.
        old.reset();
        // Counts Enter as a step, so a SetState inside it only fills mPending and does not destroy
        // the state that is running.
        ++mDepth;
        mState->Enter();
        --mDepth;
    }
}

}  // namespace tavlin
