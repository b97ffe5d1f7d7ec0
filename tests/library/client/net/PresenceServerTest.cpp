#include "tools/testservice/PresenceServer.h"

#include "library/client/net/NetworkEvent.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "tests/library/client/net/LinkTestSupport.h"

namespace tavlin {
namespace {

// The presence link against the stand-in presence server: connect, sign in, domain and version.
class PresenceServerTest : public LoopbackTest {
protected:
    void SetUp() override {
        LoopbackTest::SetUp();
        ASSERT_TRUE(mServer.Start());
    }
    void TearDown() override {
        mLink.Fini();
        mServer.Stop();
        LoopbackTest::TearDown();
    }
    void Connect() {
        int32_t port = mServer.Port();
        std::string host = "127.0.0.1";
        SendLogic(mDispatcher, LEC::ConnectPresenceServer, &port, {}, &host);
        ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    }

    static testservice::PresenceScript Script() {
        testservice::PresenceScript script;
        script.accountId = 1000;
        script.sessionId = "ab";
        script.domain = DomainRsp{2, "skin/blue", "0123"};
        script.usingItems.resize(2);
        script.usingItems[0].templateId = 1001;
        script.usingItems[1].templateId = 1002;
        return script;
    }

    testservice::PresenceServer mServer{Script()};
    EventDispatcher mDispatcher;
    PresenceLinkman mLink{mDispatcher};
    std::vector<std::string> mSeen;
    EventProbe mProbe{mDispatcher, EventType::Network, [this](Event* e) {
                          std::string seen = NEC::Name(e->GetCode());
                          if (e->GetCode() == NEC::PresenceConnected) {
                              seen += " " + std::to_string(*e->GetUserData().Get<int32_t>());
                          } else if (e->GetCode() == NEC::LoginPresence) {
                              seen += *e->GetUserData().Get<bool>() ? " true" : " false";
                          } else if (e->GetCode() == NEC::DomainInf) {
                              const DomainRsp* domain = PointerParam<DomainRsp>(e->GetUserData());
                              seen += " " + std::to_string(domain->domainId) + " " + domain->skinPath;
                          } else if (e->GetCode() == NEC::UsingItemInf) {
                              for (const ItemInfo& item : *PointerParam<std::vector<ItemInfo>>(e->GetUserData())) {
                                  seen += " " + std::to_string(item.templateId);
                              }
                          }
                          mSeen.push_back(seen);
                      }};
};

TEST_F(PresenceServerTest, ConnectSignInAndDomain) {
    Connect();
    LoginPresenceReq login{1000, "ab"};
    SendLogic(mDispatcher, LEC::LoginPresence, &login);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    DomainReq domain{1, 0};
    SendLogic(mDispatcher, LEC::DomainReq, &domain);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    EXPECT_EQ(mSeen, (std::vector<std::string>{"PresenceConnected 1", "LoginPresence true",
                                               "DomainInf 2 skin/blue", "CheckVersion"}));
}

TEST_F(PresenceServerTest, UnknownSessionIsRefused) {
    Connect();
    LoginPresenceReq login{1000, "zz"};
    SendLogic(mDispatcher, LEC::LoginPresence, &login);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    EXPECT_EQ(mSeen, (std::vector<std::string>{"PresenceConnected 1", "LoginPresence false"}));
}

TEST_F(PresenceServerTest, WornItemsAnswerTheirRequest) {
    Connect();
    LoginPresenceReq login{1000, "ab"};
    SendLogic(mDispatcher, LEC::LoginPresence, &login);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    SendLogic(mDispatcher, LEC::ReqUsingItems);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    EXPECT_EQ(mSeen, (std::vector<std::string>{"PresenceConnected 1", "LoginPresence true", "UsingItemInf 1001 1002"}));
}

}  // namespace
}  // namespace tavlin
