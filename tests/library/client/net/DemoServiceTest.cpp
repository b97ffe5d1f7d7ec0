#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "library/client/net/NetworkEvent.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "tests/library/client/net/LinkTestSupport.h"
#include "tests/support/Wait.h"
#include "tools/samplegen/SampleItems.h"
#include "tools/testservice/DemoPresence.h"
#include "tools/testservice/PresenceServer.h"

namespace tavlin {
namespace {

std::string SampleRoot() {
    const char* source = std::getenv("TAVLIN_SOURCE_DIR");
    return std::string(source ? source : ".") + "/assets";
}

// The presence link against the stand-in presence server scripted as the demo scripts it, with the
// committed sample set: what the member's backpack, purchases and outfit bring.
class DemoServiceTest : public LoopbackTest {
protected:
    void SetUp() override {
        LoopbackTest::SetUp();
        ASSERT_TRUE(mServer.Start());
        int32_t port = mServer.Port();
        std::string host = "127.0.0.1";
        SendLogic(mDispatcher, LEC::ConnectPresenceServer, &port, {}, &host);
        ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
        LoginPresenceReq login{testservice::kDemoAccount, testservice::kDemoSession};
        SendLogic(mDispatcher, LEC::LoginPresence, &login);
        ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    }
    void TearDown() override {
        mLink.Fini();
        mServer.Stop();
        LoopbackTest::TearDown();
    }
    // Runs the link's ticks until the condition holds (bounded).
    ::testing::AssertionResult DeliverUntil(const std::function<bool()>& done) {
        return tavlin::test::WaitUntil(
            done, [&] { TickWhenDelivered(mLink, 20); }, tavlin::test::kWaitLimit,
            std::chrono::milliseconds(0));
    }
    ItemInfo Sample(const std::string& name) const { return samplegen::FindSampleItem(mItems, name); }

    const std::map<int32_t, ItemInfo> mItems =
        samplegen::ReadSampleItems(IniConfig(SampleRoot() + "/sample/items.ini"));
    testservice::PresenceServer mServer{testservice::DemoPresence(SampleRoot())};
    EventDispatcher mDispatcher;
    PresenceLinkman mLink{mDispatcher};
    std::vector<ItemInfo> mPack;
    std::vector<ItemInfo> mWorn;
    std::vector<int32_t> mBalances;  // the points of every balance notice
    bool mBought = false;
    bool mDressed = false;
    EventProbe mProbe{mDispatcher, EventType::Network, [this](Event* e) {
                          if (e->GetCode() == NEC::PackAspectList) mPack = PointerParam<AspectPackRsp>(e->GetUserData())->itemInfos;
                          if (e->GetCode() == NEC::UsingItemInf) mWorn = *PointerParam<std::vector<ItemInfo>>(e->GetUserData());
                          if (e->GetCode() == NEC::UpdateCoinsToken) mBalances.push_back(*PointerParam<int32_t>(e->GetUserData()));
                          if (e->GetCode() == NEC::BuyItemRsp) mBought = true;
                          if (e->GetCode() == NEC::UseAspect) mDressed = true;
                      }};
};

// The backpack lists the member's clothes under the names the shop shows, which match their pictures.
TEST_F(DemoServiceTest, TheBackpackShowsTheShopsChineseNames) {
    AspectPackReq request{1, 0, 12, 1, 0};
    SendLogic(mDispatcher, LEC::GetPackAspectList, &request);
    ASSERT_TRUE(DeliverUntil([this] { return !mPack.empty(); }));
    std::map<std::string, std::string> names;
    for (const ItemInfo& item : mPack) names[item.resName] = item.name;
    EXPECT_EQ(names["top01"], "条纹上衣");
    EXPECT_EQ(names["skirt01"], "粉色格子裙");
    EXPECT_EQ(names["hat01"], "红帽子");
    EXPECT_EQ(names["glasses01"], "黑框眼镜");
    SendLogic(mDispatcher, LEC::ReqUsingItems);
    ASSERT_TRUE(DeliverUntil([this] { return !mWorn.empty(); }));
    for (const ItemInfo& item : mWorn) {
        EXPECT_NE(item.name, item.resName) << "a worn item under its file name";
        if (item.itemType == 6) {
            EXPECT_EQ(item.name, "女孩");  // the body card: the upload form's first tag
        }
    }
}

// A purchase is followed by the balance less the price, without the member asking; the balance a
// second sign-in reads and the token request answer agree with it.
TEST_F(DemoServiceTest, APurchaseTellsTheNewBalance) {
    ItemInfo jacket = Sample("suit01top");
    jacket.id = 0;
    std::vector<ItemInfo*> pay{&jacket};
    int32_t seqId = 5;
    SendLogic(mDispatcher, LEC::BuyItemReq, &pay, &seqId);
    ASSERT_TRUE(DeliverUntil([this] { return mBought && !mBalances.empty(); }));
    EXPECT_EQ(mBalances.back(), testservice::kDemoPoints - jacket.price);
    mBalances.clear();
    SendLogic(mDispatcher, LEC::RoleInfoReq);
    ASSERT_TRUE(DeliverUntil([this] { return !mBalances.empty(); }));
    EXPECT_EQ(mBalances.back(), testservice::kDemoPoints - jacket.price);
}

// The outfit the member saved is what the worn-items request brings for the rest of the run.
TEST_F(DemoServiceTest, TheSavedOutfitIsKeptForTheRun) {
    const testservice::ShopScript shop = mServer.Shop().Get();
    const ItemInfo* hat = testservice::shop::FindTemplate(shop.owned, Sample("hat01").templateId);
    ASSERT_NE(hat, nullptr);
    UseAspectReq request{3, {hat->id}, {}};
    SendLogic(mDispatcher, LEC::UseAspectReq, &request);
    ASSERT_TRUE(DeliverUntil([this] { return mDressed; }));
    SendLogic(mDispatcher, LEC::ReqUsingItems);
    ASSERT_TRUE(DeliverUntil([this] { return !mWorn.empty(); }));
    EXPECT_TRUE(testservice::shop::FindTemplate(mWorn, hat->templateId)) << "the hat the member put on";
}

}  // namespace
}  // namespace tavlin
