/*
 * Checks what a requester is told after TvThreadManager::FetchReply asks a local web host for a
 * text. Each test hands in a recording listener, then waits while DeliverResults runs on the test
 * thread, until the listener holds an event. Replies of any HTTP status and outright failures come
 * through different callbacks, which the listener flattens into comparable strings. The tests also
 * cover redirects and a listener destroyed before its result is delivered.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "library/client/net/FetchCommand.h"
#include "library/client/net/TvThreadManager.h"
#include "tests/library/client/net/TransferTestHost.h"
#include "tests/support/Wait.h"

namespace tavlin::test {
namespace {

class RecordingFetchListener : public FetchCallbackListener {
public:
    void OnFetchReply(int32_t status, const std::string& reply) override {
        // One space joins status and body even when the body is empty, which is why the table
        // below expects "404 " with a trailing space.
        events.push_back(std::to_string(status) + " " + reply);
    }
    void OnFetchFailed() override { events.push_back("failed"); }

    std::vector<std::string> events;
};

class FetchReplyTest : public TransferTestHost {
protected:
    void SetUp() override {
        TransferTestHost::SetUp();
        TransferSettings settings;
        // The host's address is looked up through mHost when the manager asks for it, so mHost has
        // to outlive mManager.
        settings.webHost = [this] { return mHost->GetHostOption(); };
        settings.nextRandom = [] { return 0; };
        settings.localFolder = Local();
        // Kept short because the /slow.txt case has to run into this limit before it can end as
        // "failed".
        settings.timeouts.stallSeconds = 1;
        mManager = std::make_unique<TvThreadManager>(settings);
    }
    void TearDown() override {
        // The manager goes first: its settings hold a lambda that reads mHost, which belongs to
        // the base fixture.
        mManager.reset();
        TransferTestHost::TearDown();
    }

    std::string Url(const std::string& path) const { return "http://" + mHost->GetHostOption() + path; }

    ::testing::AssertionResult DeliverUntil(const std::function<bool()>& done) {
        return tavlin::test::WaitUntil(done, [&] { mManager->DeliverResults(); });
    }

    std::unique_ptr<TvThreadManager> mManager;
};

TEST_F(FetchReplyTest, RepliesAndFailuresReachTheRequester) {
    WriteFile(Www() + "/reply.txt", "a=1;b=2");
    mHost->SetFailure("/slow.txt", {testservice::Failure::Slow, std::string(4, 'x'), 1500});
    // One byte over the limit, the smallest reply that must be refused. The expected result is a
    // failure, not a shortened body.
    const std::string big(FetchCommand::kMaxReplyBytes + 1, 'b');
    WriteFile(Www() + "/big.txt", big);
    struct Case {
        std::string path;
        std::string expected;
    };
    // An HTTP error is still a reply: 404 arrives through OnFetchReply with an empty body. Only
    // the stalled and the oversized transfers end in OnFetchFailed.
    const Case cases[] = {
        {"/reply.txt", "200 a=1;b=2"},
        {"/missing.txt", "404 "},
        {"/slow.txt", "failed"},
        {"/big.txt", "failed"},
    };
    for (const Case& c : cases) {
        RecordingFetchListener listener;
        mManager->FetchReply(Url(c.path), c.path, &listener);
        ASSERT_TRUE(DeliverUntil([&] { return !listener.events.empty(); })) << c.path;
        // Comparing the whole vector also catches a second event already recorded for the same
        // request.
        EXPECT_EQ(listener.events, std::vector<std::string>{c.expected}) << c.path;
    }
}

// A reply redirected to another host, as a sign-in's would be: the answer is the redirect, which no
// requester takes for a reply, and the other host is never asked, so the address's secret stays home.
TEST_F(FetchReplyTest, ARedirectIsTheAnswerAndTheOtherHostIsNeverAsked) {
    // This host serves the same folder, so following the redirect would succeed and bring back the
    // session_id text that is checked for below.
    testservice::WebHost other(Www());
    ASSERT_TRUE(other.Start());
    WriteFile(Www() + "/reply.txt", "result=true;presence_host=elsewhere;session_id=theirs");
    mHost->SetFailure("/client/user/reconnect/name/digest",
                      {testservice::Failure::Redirect, "http://" + other.GetHostOption() + "/reply.txt?digest"});
    RecordingFetchListener listener;
    mManager->FetchReply(Url("/client/user/reconnect/name/digest"), "reconnect", &listener);
    ASSERT_TRUE(DeliverUntil([&] { return !listener.events.empty(); }));
    ASSERT_EQ(listener.events.size(), 1u);
    // Any 30x status will do; the prefix leaves the exact redirect code to the test host.
    EXPECT_EQ(listener.events[0].substr(0, 2), "30") << listener.events[0];
    EXPECT_EQ(listener.events[0].find("session_id"), std::string::npos);
    EXPECT_TRUE(other.GetRequests().empty());
    other.Stop();

    // A redirect within the host is followed, as the site's redirect service does.
    mHost->SetFailure("/moved.txt", {testservice::Failure::Redirect, Url("/reply.txt")});
    RecordingFetchListener moved;
    mManager->FetchReply(Url("/moved.txt"), "moved", &moved);
    ASSERT_TRUE(DeliverUntil([&] { return !moved.events.empty(); }));
    EXPECT_EQ(moved.events, std::vector<std::string>{"200 result=true;presence_host=elsewhere;session_id=theirs"});
}

TEST_F(FetchReplyTest, AGoneListenerGetsNothing) {
    WriteFile(Www() + "/reply.txt", "r");
    RecordingFetchListener after;
    {
        // This listener dies before DeliverResults has run for its request. The second request
        // asks for the same address and must still get its own reply, so dropping one listener may
        // not disturb another.
        RecordingFetchListener gone;
        mManager->FetchReply(Url("/reply.txt"), "/reply.txt", &gone);
    }
    mManager->FetchReply(Url("/reply.txt"), "/reply.txt", &after);
    ASSERT_TRUE(DeliverUntil([&] { return !after.events.empty(); }));
    EXPECT_EQ(after.events, std::vector<std::string>{"200 r"});
}

}  // namespace
}  // namespace tavlin::test
