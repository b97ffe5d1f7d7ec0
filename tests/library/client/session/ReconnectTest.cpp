/*
 * Drives LoginReconnecter through a lost link and checks the web requests, presence attempts and
 * password box calls that follow. The fixture puts a local WebHost behind a TvThreadManager,
 * replaces the password box with a recorder and collects the attempts from the callback given to
 * the reconnecter. Events come in through Send, reconnect ticks through Tick, and web answers
 * reach the reconnecter when Answered delivers the transfer results. A typical test loses the
 * link, sets a reply, ticks once, waits for the answer and then looks at the state and the
 * recorded calls.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "library/client/net/TvThreadManager.h"
#include "library/client/session/LoginReconnecter.h"
#include "library/common/LEC.h"
#include "library/common/LoginStatus.h"
#include "library/common/UEC.h"
#include "tests/library/client/session/SessionTestSupport.h"
#include "tests/library/common/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "tools/testservice/web/WebHost.h"

namespace tavlin::test {
namespace {

constexpr const char* kDigest = "0123456789abcdef0123456789abcdef";
// The reconnecter's own default tick length, so that one Tick of the fixture stands for one step
// of the reconnect.
constexpr uint32_t kTick = LoginReconnecter::kDefaultTickMilliseconds;

class ReconnectApplication : public SessionApplication {
public:
    // Null until SetUp fills it and again after TearDown has reset it; the fixture owns the
    // manager through the application.
    TvThreadManager* GetThreadManager() override { return transfers.get(); }
    std::unique_ptr<TvThreadManager> transfers;
};

// The password box as the web state drives it.
class FakePasswordBox : public ReLoginPasswordBox {
public:
    // Opening and destruction are recorded too, so a test can tell from the last entry whether a
    // box is still open. The list is held by reference and must outlive the box.
    explicit FakePasswordBox(std::vector<std::string>& calls) : mCalls(calls) { mCalls.push_back("open"); }
    ~FakePasswordBox() override { mCalls.push_back("close"); }
    void SetPrompt(const std::string& text) override { mCalls.push_back("prompt " + text); }
    void ShowForeground() override { mCalls.push_back("show"); }

private:
    std::vector<std::string>& mCalls;
};

class ReconnectTest : public SessionTest<ReconnectApplication> {
protected:
    void SetUp() override {
        SessionTest<ReconnectApplication>::SetUp();
        ASSERT_TRUE(mWeb.Start());
        TransferSettings settings;
        settings.webHost = [this] { return mWeb.GetHostOption(); };
        // A constant in place of a random number keeps the transfers the same in every run.
        settings.nextRandom = [] { return 1; };
        settings.localFolder = mTemp.Path();
        // Kept to one second so that the stalled reply in the failure test ends well within the
        // time Answered waits.
        settings.timeouts.stallSeconds = 1;
        mApp.transfers = std::make_unique<TvThreadManager>(settings);
        GetSessionHooks().openPasswordBox = [this] { return std::make_unique<FakePasswordBox>(boxCalls); };
        UserInfo& user = UserInfo::GetInstance();
        user.mAccountName = "member";
        user.mPasswordDigest = kDigest;
        // The entry is written in another order than the parameters: id 7, session "s", host "h"
        // and port 8000 become "7 h 8000 s".
        mReconnecter = std::make_unique<LoginReconnecter>(
            [this](int32_t id, const std::string& session, const std::string& host, int32_t port, int32_t) {
                attempts.push_back(std::to_string(id) + " " + host + " " + std::to_string(port) + " " + session);
            });
        mReconnecter->Start();
    }
    void TearDown() override {
        // The reverse of SetUp: the reconnecter goes before the transfers it fetches through, and
        // those before the web host that answers them.
        mReconnecter.reset();
        mApp.transfers.reset();
        mWeb.Stop();
        SessionTest<ReconnectApplication>::TearDown();
    }

    void LoseLink() { Send(EventType::Logic, LEC::LoginStatusChange, LoginStatus::LinkLost); }
    void SignedIn() { Send(EventType::Logic, LEC::LoginStatusChange, LoginStatus::Login); }
    void Tick() { mApp.Tick(kTick); }
    // The reconnect requests the web host has seen, by path.
    std::vector<std::string> Requests() const {
        std::vector<std::string> paths;
        for (const auto& request : mWeb.GetRequests()) {
            // Other requests to the host are left out, so they cannot change the counts the tests
            // compare.
            if (request.path.starts_with("/client/user/reconnect/")) paths.push_back(request.target);
        }
        return paths;
    }
    // Delivers transfer results until the web answer has come back.
    bool Answered() {
        // Gives up after 10000 rounds of at least a millisecond each, so a request that never ends
        // fails the test instead of hanging it. With no request under way it returns true at once,
        // which is why callers also check the request count or the state.
        for (int i = 0; i < 10000 && mReconnecter->IsFetching(); ++i) {
            mApp.transfers->DeliverResults();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !mReconnecter->IsFetching();
    }
    // Lost link, one tick: one web request answered with the reply.
    void WebRound(const std::string& reply) {
        // The reply must be in place before the tick, because the tick sends the request. A failed
        // ASSERT in here leaves only this helper, not the calling test.
        mWeb.SetReconnectReply(reply);
        Tick();
        ASSERT_TRUE(mReconnecter->IsFetching());
        ASSERT_TRUE(Answered());
    }
    template <class State>
    bool In() const {
        // A null state gives false as well, since dynamic_cast of a null pointer is null.
        return dynamic_cast<State*>(mReconnecter->GetState()) != nullptr;
    }

    // Declared before the web host, whose initialiser takes the folder's path.
    TempFolder mTemp{"tavlin-reconnect"};
    testservice::WebHost mWeb{mTemp.Path()};
    std::unique_ptr<LoginReconnecter> mReconnecter;
    std::vector<std::string> attempts;
    std::vector<std::string> boxCalls;
};

TEST_F(ReconnectTest, TheAddressCarriesTheNameAndThePasswordText) {
    struct Case {
        std::string name;
        std::string digest;
        std::string target;
    };
    // A guest name gets a fixed last part even with a digest set, and an empty digest gives 681 in
    // its place. The slash in "a b/c" has to become %2F, or the name would split into two path
    // parts.
    const Case cases[] = {
        {"guest_7", kDigest, "/client/user/reconnect/guest_7/5f1c9d27e8ab3640c7d2e91f04ba6e5d"},
        {"member", "", "/client/user/reconnect/member/681"},
        {"member", kDigest, std::string("/client/user/reconnect/member/") + kDigest},
        {"a b/c", "", "/client/user/reconnect/a%20b%2Fc/681"},
    };
    for (const Case& c : cases) {
        UserInfo::GetInstance().mAccountName = c.name;
        UserInfo::GetInstance().mPasswordDigest = c.digest;
        EXPECT_EQ(ReLoginWebState::MakeUrl("127.0.0.1:1", nullptr), "http://127.0.0.1:1" + c.target);
        // The web host's own scheme, where it names one.
        EXPECT_EQ(ReLoginWebState::MakeUrl("https://127.0.0.1:1", nullptr), "https://127.0.0.1:1" + c.target);
    }
    UserInfo::GetInstance().mAccountName = "guest_7";
    LoseLink();
    ASSERT_TRUE(In<ReLoginWebState>());
    EXPECT_TRUE(Requests().empty());  // the first request comes with the next tick
    WebRound("result=false;message=m");
    EXPECT_EQ(Requests(), std::vector<std::string>{cases[0].target});
}

TEST_F(ReconnectTest, ASuccessfulReplyStartsThePresenceAttemptsAndSignInEndsThem) {
    LoseLink();
    WebRound("result=true;account_name=member;account_id=7;presence_host=h;presence_port=8000;session_id=s");
    ASSERT_TRUE(In<ReLoginPresenceState>());
    EXPECT_EQ(attempts, std::vector<std::string>{"7 h 8000 s"});
    EXPECT_EQ(UserInfo::GetInstance().mAccountName, "member");
    SignedIn();
    EXPECT_TRUE(In<ReconnectEmptyState>());
    // Still in the presence state, this tick would have made a second attempt.
    Tick();
    EXPECT_EQ(attempts.size(), 1u);
    EXPECT_TRUE(boxCalls.empty());
}

TEST_F(ReconnectTest, ASignInEndsTheReconnectInEveryStateWithoutARequestOrABox) {
    struct Case {
        const char* name;
        std::string reply;  // of the web round before the sign-in; empty: none
    };
    const Case cases[] = {
        {"web state, before its request", ""},
        {"web state, password box open", "result=false;message=m"},
        {"presence state", testservice::WebHost::ReconnectSuccess("member", 7, "h", 8000, "s")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxCalls.clear();
        LoseLink();
        if (!c.reply.empty()) WebRound(c.reply);
        // Only boxCalls is cleared between the cases, so the other two lists are compared with
        // their size just before the sign-in.
        const size_t requests = Requests().size();
        const size_t tries = attempts.size();
        SignedIn();
        EXPECT_TRUE(In<ReconnectEmptyState>());
        // Cases that never open a box pass as empty; an opened one must have been closed last. The
        // same check after the ticks catches a box that opens again.
        EXPECT_TRUE(boxCalls.empty() || boxCalls.back() == "close");
        Tick();
        Tick();
        EXPECT_FALSE(mReconnecter->IsFetching());
        EXPECT_EQ(Requests().size(), requests);
        EXPECT_EQ(attempts.size(), tries);
        EXPECT_TRUE(boxCalls.empty() || boxCalls.back() == "close");
    }
}

// The member is 7, "member": an answer with another id, another name or both is refused and renames
// nobody.
TEST_F(ReconnectTest, AnAnswerForAnotherAccountIsARefusal) {
    UserInfo::GetInstance().mAccountId = 7;
    LoseLink();
    const struct {
        const char* name;
        int32_t id;
    } kOthers[] = {{"intruder", 8}, {"intruder", 7}, {"member", 8}, {"Member", 7}, {"", 7}};
    // All of them run within one lost link: a refused answer stays in the web state without a box,
    // so the next tick can ask again. "Member" shows that letter case counts, and the empty name
    // that a missing name does not pass for a match.
    for (const auto& other : kOthers) {
        SCOPED_TRACE(std::string(other.name) + " " + std::to_string(other.id));
        WebRound(testservice::WebHost::ReconnectSuccess(other.name, other.id, "h", 8000, "s"));
        EXPECT_TRUE(In<ReLoginWebState>());
        EXPECT_TRUE(attempts.empty());
        EXPECT_EQ(UserInfo::GetInstance().mAccountName, "member");
        EXPECT_TRUE(boxCalls.empty());
    }
    WebRound(testservice::WebHost::ReconnectSuccess("member", 7, "h", 8000, "s"));
    EXPECT_TRUE(In<ReLoginPresenceState>());
    EXPECT_EQ(attempts, std::vector<std::string>{"7 h 8000 s"});
    // SetUp of this fixture sets the name and the digest but not the id, so the id in the shared
    // UserInfo is put back here.
    UserInfo::GetInstance().mAccountId = 0;
}

TEST_F(ReconnectTest, RefusalsOpenThePasswordBoxWhoseOkRetries) {
    LoseLink();
    WebRound("result=false;message=first");
    // The first refusal shows the box without the message; a refusal while the box is open sets it
    // as the prompt, as the entries after the retry show.
    EXPECT_EQ(boxCalls, (std::vector<std::string>{"open", "show"}));
    Tick();  // no retry while the box is open
    EXPECT_FALSE(mReconnecter->IsFetching());
    EXPECT_EQ(Requests().size(), 1u);

    mWeb.SetReconnectReply("result=false;message=m");
    // OK sends the request at once, without a tick, so the new reply is set before the event.
    Send(EventType::UserInterface, UEC::InputPasswordOK);
    ASSERT_TRUE(Answered());
    EXPECT_EQ(boxCalls, (std::vector<std::string>{"open", "show", "prompt m", "show"}));
    EXPECT_EQ(Requests().size(), 2u);

    mWeb.SetReconnectReply(testservice::WebHost::ReconnectSuccess("member", 7, "h", 1, "s"));
    Send(EventType::UserInterface, UEC::InputPasswordOK);
    ASSERT_TRUE(Answered());
    EXPECT_TRUE(In<ReLoginPresenceState>());
    EXPECT_EQ(boxCalls.back(), "close");
}

TEST_F(ReconnectTest, AfterThreeRefusedAttemptsTheNextTickAsksTheSiteAgain) {
    LoseLink();
    WebRound(testservice::WebHost::ReconnectSuccess("member", 7, "h", 8000, "s"));
    ASSERT_EQ(attempts.size(), 1u);
    // The web answer has already made the first attempt; these two ticks make the second and the
    // third.
    Tick();
    Tick();
    EXPECT_EQ(attempts.size(), 3u);
    EXPECT_EQ(Requests().size(), 1u);
    // With three attempts made, this tick only goes back to the web state. The request follows on
    // the next one, and its answer, still the success set above, makes the fourth attempt.
    Tick();
    EXPECT_TRUE(In<ReLoginWebState>());
    EXPECT_EQ(attempts.size(), 3u);
    Tick();
    EXPECT_TRUE(mReconnecter->IsFetching());
    ASSERT_TRUE(Answered());
    EXPECT_EQ(Requests().size(), 2u);
    EXPECT_EQ(attempts.size(), 4u);
}

TEST_F(ReconnectTest, FailuresRetryOnTheNextTickWithoutABox) {
    struct Case {
        const char* name;  // the account name, one path each
        std::string reply;
        bool slow;
        bool logsParseError;
    };
    // A text that arrives but does not parse, no reply text, and an answer that comes too late.
    // Only the first logs a parse error and sets the error id to 314; the others leave it at 0.
    const Case cases[] = {
        {"unparsable", "result=true=yes", false, true},
        {"notfound", "", false, false},
        {"slow", "result=true", true, false},
    };
    for (const Case& c : cases) {
        UserInfo::GetInstance().mAccountName = c.name;
        mWeb.SetReconnectReply(c.reply);
        if (c.slow) {
            mWeb.SetFailure(std::string("/client/user/reconnect/") + c.name + "/" + kDigest,
                            {testservice::Failure::Slow, c.reply, 1500});
        }
        LogCapture log;
        // A fresh reconnecter drops the state and error id of the case before. It gets no attempt
        // callback, as no case reaches the presence state.
        mReconnecter = std::make_unique<LoginReconnecter>();
        mReconnecter->Start();
        LoseLink();
        const size_t before = Requests().size();
        Tick();
        ASSERT_TRUE(mReconnecter->IsFetching()) << c.name;
        Tick();  // a request under way: no second one, and the tick returns at once
        ASSERT_TRUE(Answered()) << c.name;
        EXPECT_EQ(Requests().size(), before + 1) << c.name;
        EXPECT_TRUE(In<ReLoginWebState>()) << c.name;
        EXPECT_EQ(log.Has(LogLevel::Error, "parse error"), c.logsParseError) << c.name;
        EXPECT_EQ(dynamic_cast<ReLoginWebState*>(mReconnecter->GetState())->GetErrorId(),
                  c.logsParseError ? 314 : 0);
        EXPECT_TRUE(boxCalls.empty()) << c.name;
        Tick();
        EXPECT_TRUE(mReconnecter->IsFetching()) << c.name;
        // Waits for the retry too, so that no request is under way when the next case replaces the
        // reconnecter.
        ASSERT_TRUE(Answered());
    }
}

TEST_F(ReconnectTest, NoLogLineHoldsTheDigestOrTheSession) {
    LogCapture log;
    LoseLink();
    WebRound(testservice::WebHost::ReconnectSuccess("member", 7, "h", 8000, "s3cret-session"));
    mApp.transfers.reset();  // the worker's last line is written
    // Without a captured line the search below would pass without having checked anything.
    ASSERT_FALSE(log.Lines().empty());
    for (const LogCapture::Line& line : log.Lines()) {
        EXPECT_EQ(line.text.find(kDigest), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("s3cret-session"), std::string::npos) << line.text;
    }
}

}  // namespace
}  // namespace tavlin::test
