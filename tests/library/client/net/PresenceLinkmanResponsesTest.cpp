/*
 * Feeds hand-built server messages to a PresenceLinkman and checks the network events that come
 * out. WireBuilder makes the bytes, Feed passes them to the link on the test's thread, and the
 * probe notes each event code and runs the current check while the event is being delivered. The
 * link keeps state between bodies: it holds back ordinary messages until a login has been
 * accepted, and it remembers the last logout reason. A test about other messages therefore has to
 * get a login accepted first. The last test also uses a real connection.
 */
#include "library/client/net/PresenceLinkman.h"

#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "tests/library/client/net/LinkTestSupport.h"
#include "tests/library/client/net/WireBytes.h"

namespace tavlin {
namespace {

using Check = std::function<void(Event*)>;

// Two different values, so that a reply read with seqId and result swapped fails the checks.
constexpr int32_t kSeqId = 7;
constexpr int32_t kResult = 3;

// Reply head in the record's own order.
WireBuilder SeqFirst(uint16_t code) {
    return std::move(WireBuilder().U16(code).I32(kSeqId).I32(kResult));
}
// For replies that carry the result before the seqId. The difference ends at the wire: the events
// of both kinds have seqId in parameter 2 and result in parameter 3.
WireBuilder ResultFirst(uint16_t code) {
    return std::move(WireBuilder().U16(code).I32(kResult).I32(kSeqId));
}

template <class T>
const T& Param(const UserData& slot) {
    const T* value = slot.Get<T>();
    EXPECT_NE(value, nullptr);
    // The function returns a reference, so the fallback has to outlive the call. An empty slot
    // marks the test as failed, and the default value lets the check run on.
    static const T none{};
    return value != nullptr ? *value : none;
}

// Parameter 1 points to an R; then checks more of it.
template <class R>
Check Record(std::function<void(const R&)> more = nullptr) {
    return [more](Event* event) {
        const R* record = PointerParam<R>(event->GetUserData());
        // Leaves this lambda on null, so the further check is not called without a record.
        ASSERT_NE(record, nullptr);
        if (more) more(*record);
    };
}

// Parameters 2 and 3 point to the record's seqId and result.
template <class R>
Check SeqResult(std::function<void(const R&)> more = nullptr) {
    return [more](Event* event) {
        Record<R>(more)(event);
        const R* record = PointerParam<R>(event->GetUserData());
        // Compares addresses, not values: parameters 2 and 3 must point into the record that
        // parameter 1 carries, not to copies of its fields.
        EXPECT_EQ(PointerParam<int32_t>(event->GetPayload2()), &record->seqId);
        EXPECT_EQ(PointerParam<int32_t>(event->GetPayload3()), &record->result);
        EXPECT_EQ(record->seqId, kSeqId);
        EXPECT_EQ(record->result, kResult);
    };
}

// One row of the table: a body as the server sends it, the code of the single event it must cause,
// and the check of that event's parameters.
struct ResponseCase {
    std::string body;
    int32_t nec;
    Check check;
};

class PresenceLinkmanResponsesTest : public LoopbackTest {
protected:
    void TearDown() override {
        mLink.Fini();
        LoopbackTest::TearDown();
    }
    void Feed(const std::string& body) {
        // Skips socket and queue, so the events caused by the body have been delivered when Feed
        // returns and mCodes can be read at once.
        ACE_Message_Block* block = BodyBlock(body);
        mLink.ExecuteCommand(block);
    }
    // The server accepts the login; the tests see only what follows.
    void SignIn() {
        // The first integer decides: zero accepts the login. The event this causes is then removed
        // from the list.
        Feed(WireBuilder().U16(PresenceProtocol::S_RSP_LOGIN_PRESENCE).I32(0).I32(0).Bytes());
        mCodes.clear();
    }

    EventDispatcher mDispatcher;
    PresenceLinkman mLink{mDispatcher};
    std::vector<int32_t> mCodes;
    Check mCheck;
    // Declared after mCodes and mCheck because its callback uses both. The check has to run during
    // delivery, since the event's pointers lead to records that live no longer than that.
    EventProbe mProbe{mDispatcher, EventType::Network, [this](Event* event) {
                          mCodes.push_back(event->GetCode());
                          if (mCheck) mCheck(event);
                      }};
};

TEST_F(PresenceLinkmanResponsesTest, EveryResponseRowDeliversItsEvent) {
    using P = PresenceProtocol;
    // The assertion leaves the helper before an empty list could be indexed. The second argument
    // of Item arrives as templateId, so a list built with Item(0, 8) is checked against 8.
    const auto items = [](const std::vector<ItemInfo>& list, int32_t templateId) {
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].templateId, templateId);
    };
    const auto category = [](uint16_t code) {
        // After the head comes a list of one entry: three integers, of which the third, 5, is the
        // introId, and then the name.
        return ResultFirst(code).Count(1).I32(11).I32(0).I32(5).Str("ab").Bytes();
    };
    const auto categoryCheck = SeqResult<CategoriesRsp>([](const CategoriesRsp& r) {
        ASSERT_EQ(r.categories.size(), 1u);
        EXPECT_EQ(r.categories[0].introId, 5);
        EXPECT_EQ(r.categories[0].name, "ab");
    });
    // These bytes are aligned from their own start. The rows that use them put a two-byte code and
    // two zero bytes in front, which shifts everything by four and keeps the integers aligned. The
    // odd length of "abc" also forces padding before the integer 3.
    const std::string pet =
        WireBuilder().I32(1).I32(2).Str("abc").I32(3).I32(4).I32(5).I32(6).Str("").I32(7).Bytes();
    const auto petCheck = Record<PetMessageItemInf>([](const PetMessageItemInf& r) {
        EXPECT_EQ(r.text1, "abc");
        EXPECT_EQ(r.value7, 7);
    });

    // The rows share one link and their order matters. The logout and the refused login come first
    // because they are delivered without an accepted login; the third row then accepts it, and
    // without that the rows after it would cause no event.
    const ResponseCase cases[] = {
        {WireBuilder().U16(2).U16(0xFFFF).Bytes(), NEC::NetLogout,
         [](Event* e) { EXPECT_EQ(*PointerParam<LogoutReason::Enum>(e->GetUserData()), 65535); }},
        {WireBuilder().U16(3).I32(5).I32(0).Bytes(), NEC::LoginPresence,
         [](Event* e) { EXPECT_FALSE(Param<bool>(e->GetUserData())); }},
        {WireBuilder().U16(P::S_RSP_LOGIN_PRESENCE).I32(0).I32(9).Bytes(), NEC::LoginPresence,
         [](Event* e) { EXPECT_TRUE(Param<bool>(e->GetUserData())); }},
        {WireBuilder().U16(P::S_INF_VERSION).Str("2.0").Bytes(), NEC::CheckVersion,
         [](Event* e) { EXPECT_EQ(*PointerParam<std::string>(e->GetUserData()), "2.0"); }},
        {WireBuilder().U16(P::S_RSP_UPDATE_LIST).I32(5).Count(2).Str("a").Str("bc").Bytes(), NEC::UpdateList,
         [](Event* e) {
             EXPECT_EQ(*PointerParam<std::vector<std::string>>(e->GetUserData()),
                       (std::vector<std::string>{"a", "bc"}));
         }},
        {WireBuilder().U16(P::S_INF_NOTIFY_USER).Str("hi").I32(4).Bytes(), NEC::NotifyUser,
         [](Event* e) {
             EXPECT_EQ(*PointerParam<std::string>(e->GetUserData()), "hi");
             EXPECT_EQ(*PointerParam<int32_t>(e->GetPayload2()), 4);
         }},
        {WireBuilder()
             .U16(P::S_INF_ROLE)
             .I32(1)
             .I32(2)
             .I32(3)
             .I32(4)
             .I32(5)
             .I32(6)
             .I32(7)
             .Str("nick")
             .Str("role")
             .Str("mood")
             .Bytes(),
         NEC::RoleInf, Record<RoleInfo>([](const RoleInfo& r) {
             EXPECT_EQ(r.userId, 1);
             EXPECT_EQ(r.token, 6);
             EXPECT_EQ(r.value4, 7);
             EXPECT_EQ(r.nickName, "nick");
             EXPECT_EQ(r.signature, "mood");
             // The body has three strings and ends there. The missing text stays empty, and the
             // event is still sent.
             EXPECT_EQ(r.extraText, "");
         })},
        {WireBuilder().U16(P::S_RSP_GET_IDLE_ANIMATION).Item(1, 2).Count(1).Item(3, 4).Bytes(),
         NEC::IdleAnimation, Record<IdleAnimationRsp>([&](const IdleAnimationRsp& r) {
             EXPECT_EQ(r.animation.id, 1);
             items(r.itemInfos, 4);
         })},
        {SeqFirst(P::S_RSP_PLAYER_IDLE_ANIMATION).I32(5).I32(6).Item(1, 2).Count(0).Bytes(),
         NEC::PlayIdleAnimation, SeqResult<PlayerIdleAnimationRsp>([](const PlayerIdleAnimationRsp& r) {
             EXPECT_EQ(r.bodyCardId, 6);
         })},
        {SeqFirst(P::S_RSP_TOKEN).I32(99).Bytes(), NEC::TokenInfo,
         SeqResult<TokenRsp>([](const TokenRsp& r) { EXPECT_EQ(r.token, 99); })},
        {WireBuilder().U16(P::S_INF_UPDATE_COINS_TOKEN).I32(10).I32(20).Bytes(), NEC::UpdateCoinsToken,
         [](Event* e) {
             // The parameters are in the reverse of the wire order: 10 comes first in the body but
             // is parameter 2, while 20 is parameter 1. Parameter 3 holds a plain zero and not a
             // pointer, hence Param.
             EXPECT_EQ(*PointerParam<int32_t>(e->GetUserData()), 20);
             EXPECT_EQ(*PointerParam<int32_t>(e->GetPayload2()), 10);
             EXPECT_EQ(Param<int32_t>(e->GetPayload3()), 0);
         }},
        {SeqFirst(P::S_RSP_PLAYER_INFO_LIST).Count(1).I32(5).Str("bob").Bytes(), NEC::SetPlayerInfoList,
         SeqResult<PlayerInfoListRsp>(
             [](const PlayerInfoListRsp& r) { EXPECT_EQ(r.players.at(0).name, "bob"); })},
        {category(P::S_RSP_SCRIPT_CATEGORIES), NEC::ScriptCategories, categoryCheck},
        {category(P::S_RSP_ANIMATION_CATEGORIES), NEC::AnimationCategories, categoryCheck},
        {category(P::S_RSP_ASPECT_CATEGORIES), NEC::AspectCategories, categoryCheck},
        {category(P::S_RSP_BODYCARD_CATEGORIES), NEC::BodycardCategories, categoryCheck},
        {category(P::S_RSP_BACKGROUND_CATEGORIES), NEC::BackgroundCategories, categoryCheck},
        {category(P::S_RSP_EXPRESSION_CATEGORIES), NEC::ExpressionCategories, categoryCheck},
        {SeqFirst(P::S_RSP_SCRIPT_LIST)
             .I32(1)
             .I32(2)
             .I32(3)
             .Count(1)
             .I32(77)
             .I32(0)
             .I32(0)
             .I32(0)
             .Str("")
             .Str("t")
             .Str("")
             .Bytes(),
         NEC::ScriptList, SeqResult<ScriptListRsp>([](const ScriptListRsp& r) {
             // The integers after the head are 1, 2 and 3, so pageCount is the third. The title is
             // the second of three strings, and its empty neighbours reveal a read that is off by
             // one.
             EXPECT_EQ(r.pageCount, 3);
             EXPECT_EQ(r.scripts.at(0).mediaId, 77);
             EXPECT_EQ(r.scripts.at(0).title, "t");
         })},
        {SeqFirst(P::S_RSP_ANIMATION_LIST).I32(1).I32(2).I32(3).I32(4).I32(5).Count(1).Item(0, 8).Bytes(),
         NEC::AnimationList, SeqResult<AnimationListRsp>([&](const AnimationListRsp& r) {
             // Animation and aspect lists have five integers before their items. This row checks
             // the third, bodyType, and the next row the fifth, pageCount.
             EXPECT_EQ(r.bodyType, 3);
             items(r.itemInfos, 8);
         })},
        {SeqFirst(P::S_RSP_ASPECT_LIST).I32(1).I32(2).I32(3).I32(4).I32(5).Count(1).Item(0, 8).Bytes(),
         NEC::AspectList, SeqResult<AspectListRsp>([&](const AspectListRsp& r) {
             EXPECT_EQ(r.pageCount, 5);
             items(r.itemInfos, 8);
         })},
        {SeqFirst(P::S_RSP_BODYCARD_LIST).I32(1).I32(2).I32(3).I32(4).Count(0).Bytes(), NEC::BodycardList,
         SeqResult<BodycardListRsp>([](const BodycardListRsp& r) { EXPECT_EQ(r.pageCount, 4); })},
        {SeqFirst(P::S_RSP_BACKGROUND_LIST).I32(1).I32(2).I32(3).Count(0).Bytes(), NEC::BackgroundList,
         SeqResult<BackgroundListRsp>([](const BackgroundListRsp& r) { EXPECT_EQ(r.pageCount, 3); })},
        {ResultFirst(P::S_RSP_FACE_LIST).I32(1).I32(2).I32(3).Count(0).Bytes(), NEC::FaceList,
         SeqResult<FaceListRsp>([](const FaceListRsp& r) { EXPECT_EQ(r.pageCount, 3); })},
        {WireBuilder().U16(P::S_RSP_ITEM_INFO_LIST).I32(kSeqId).Count(1).Item(0, 8).Bytes(),
         NEC::ItemInfoList,
         [&](Event* e) {
             const auto* r = PointerParam<ItemInfoListRsp>(e->GetUserData());
             ASSERT_NE(r, nullptr);
             // This reply has no result on the wire, so SeqResult does not fit: parameter 2 still
             // points into the record, and parameter 3 stays empty.
             EXPECT_EQ(PointerParam<int32_t>(e->GetPayload2()), &r->seqId);
             EXPECT_TRUE(e->GetPayload3().Empty());
             items(r->itemInfos, 8);
         }},
        {SeqFirst(P::S_RSP_DEFAULT_BODY).Count(0).Bytes(), NEC::DefaultBodyRsp, SeqResult<DefaultBodyRsp>()},
        {SeqFirst(P::S_RSP_BUY_ITEM).Count(1).I32(5).I32(50).Bytes(), NEC::BuyItemRsp,
         SeqResult<BuyItemRsp>([](const BuyItemRsp& r) { EXPECT_EQ(r.itemsMapping.at(0).itemId, 50); })},
        {SeqFirst(P::S_RSP_GET_PURCHASE_CAR).Count(0).Count(1).I32(1).I32(30).I32(0).Bytes(),
         NEC::GetPurchaseCar, SeqResult<GetPurchaseCarRsp>([](const GetPurchaseCarRsp& r) {
             // The first of the two lists is empty; the entry of the second is 1, 30, 0, with the
             // price in the middle.
             EXPECT_EQ(r.prices.at(0).price, 30);
         })},
        {ResultFirst(P::S_RSP_USE_ASPECT).Count(0).Count(1).I32(4).Bytes(), NEC::UseAspect,
         SeqResult<UseAspectRsp>()},
        {ResultFirst(P::S_RSP_USE_SUIT).Count(0).Count(1).I32(4).Bytes(), NEC::UseSuit,
         SeqResult<UseAspectRsp>()},
        {WireBuilder().U16(P::S_RSP_USE_SCRIPT).I32(0).I32(1).I32(2).Str("f.tvs").Str("t").Bytes(),
         NEC::UseScript,
         [](Event* e) {
             EXPECT_EQ(*PointerParam<std::string>(e->GetUserData()), "f.tvs");
             EXPECT_EQ(*PointerParam<std::string>(e->GetPayload2()), "t");
             // The first integer of the body becomes the last parameter, after the two strings;
             // the integers 1 and 2 are not looked at.
             EXPECT_EQ(*PointerParam<int32_t>(e->GetPayload3()), 0);
         }},
        {ResultFirst(P::S_RSP_USE_BODYCARD).Count(0).Bytes(), NEC::UseBodyCard, SeqResult<UseBodycardRsp>()},
        {SeqFirst(P::S_RSP_GET_BODYCARD_CONTENT).Count(1).Item(0, 8).Bytes(), NEC::BodycardContent,
         SeqResult<GetBodycardContentRsp>([&](const GetBodycardContentRsp& r) { items(r.itemInfos, 8); })},
        {SeqFirst(P::S_RSP_RESTORE_BODYCARD).Count(1).Item(0, 8).Bytes(), NEC::RestoreBodyCard,
         SeqResult<RestoreBodycardRsp>()},
        {SeqFirst(P::S_RSP_RESTORE_FACE).Count(1).Item(0, 8).Bytes(), NEC::RestoreFace,
         SeqResult<RestoreFaceRsp>()},
        {WireBuilder().U16(P::S_INF_USING_ITEMS).Count(1).Item(0, 8).Bytes(), NEC::UsingItemInf,
         [&](Event* e) { items(*PointerParam<std::vector<ItemInfo>>(e->GetUserData()), 8); }},
        {SeqFirst(P::S_RSP_PLAYER_USING_ITEMS_LIST)
             .Count(2)
             .I32(1)
             .Count(0)
             .I32(2)
             .Count(1)
             .Item(0, 8)
             .Bytes(),
         NEC::SetPlayerUsingItem, SeqResult<PlayerUsingItemRsp>([&](const PlayerUsingItemRsp& r) {
             // Player 1 has no items and player 2 has one. The empty inner list must not take over
             // the bytes of the next player.
             ASSERT_EQ(r.players.size(), 2u);
             EXPECT_TRUE(r.players[0].itemInfos.empty());
             items(r.players[1].itemInfos, 8);
         })},
        {SeqFirst(P::S_RSP_ASPECT_PACK)
             .I32(1)
             .I32(2)
             .I32(1)
             .I32(4)
             .Count(0)
             .Count(3)
             .I32(1)
             .I32(2)
             .I32(3)
             .Bytes(),
         NEC::PackAspectList, SeqResult<AspectPackRsp>([](const AspectPackRsp& r) {
             // bodyType is the fourth of the integers 1, 2, 1, 4. An empty list stands between it
             // and the values.
             EXPECT_EQ(r.bodyType, 4);
             EXPECT_EQ(r.values, (std::vector<int32_t>{1, 2, 3}));
         })},
        {SeqFirst(P::S_RSP_BODYCARD_PACK).I32(1).I32(2).Count(0).Bytes(), NEC::PackBodyCardList,
         SeqResult<BodycardPackRsp>()},
        {SeqFirst(P::S_RSP_INTRO).I32(12).Str("n").Str("d").Str("").Str("u").Str("http://x").Bytes(),
         NEC::IntroInfo, SeqResult<IntroRsp>([](const IntroRsp& r) {
             EXPECT_EQ(r.introInfo.id, 12);
             EXPECT_EQ(r.introInfo.url, "http://x");
         })},
        {WireBuilder().U16(P::S_RSP_DOMAIN).I32(2).Str("skin").Str("md5").Bytes(), NEC::DomainInf,
         Record<DomainRsp>([](const DomainRsp& r) { EXPECT_EQ(r.checksum, "md5"); })},
        {WireBuilder().U16(P::S_REQ_QUERY_CHAT).I32(1).I32(8).I32(2).Str("amy").Bytes(), NEC::QueryChatReq,
         [](Event* e) {
             const auto* r = PointerParam<ServerQueryChatReq>(e->GetUserData());
             ASSERT_NE(r, nullptr);
             EXPECT_EQ(r->inviterName, "amy");
             // The integers are 1, 8 and 2, so parameter 2 points to the second of them.
             EXPECT_EQ(*PointerParam<int32_t>(e->GetPayload2()), 8);
         }},
        {WireBuilder()
             .U16(P::S_RSP_QUERY_CHAT)
             .I32(1)
             .I32(kResult)
             .I32(2)
             .I32(kSeqId)
             .Str("a")
             .Str("b")
             .Bytes(),
         NEC::QueryChatRsp,
         SeqResult<ServerQueryChatRsp>([](const ServerQueryChatRsp& r) { EXPECT_EQ(r.secondName, "b"); })},
        {WireBuilder().U16(P::S_INF_CHAT_HOST).Str("10.0.0.1").I32(5000).Str("room").I32(9).Bytes(),
         NEC::ChatHost, Record<ChatHostInf>([](const ChatHostInf& r) {
             EXPECT_EQ(r.port, 5000);
             EXPECT_EQ(r.roomId, 9);
         })},
        {ResultFirst(P::S_RSP_CHAT_ANIMATIONS).Count(1).Item(0, 8).Count(1).Item(0, 9).Bytes(),
         NEC::ChatAnimation, SeqResult<ChatAnimationsRsp>([&](const ChatAnimationsRsp& r) {
             items(r.animationItems, 8);
             items(r.pairedItems, 9);
         })},
        {WireBuilder().U16(P::S_RSP_CANCEL_QUERY_CHAT).I32(0).I32(7).Bytes(), NEC::CancelQueryChatFailed,
         [](Event* e) { EXPECT_TRUE(e->GetUserData().Empty()); }},
        {WireBuilder().U16(P::S_INF_CANCEL_QUERY_CHAT).I32(0).I32(6).Bytes(), NEC::CancelQueryChat,
         [](Event* e) { EXPECT_EQ(*PointerParam<int32_t>(e->GetUserData()), 6); }},
        {WireBuilder().U16(P::S_INF_ONLINE_PARAM).I32(60).I32(5).I32(0).I32(0).Bytes(), NEC::OnlineParam,
         Record<OnlineParamInf>([](const OnlineParamInf& r) { EXPECT_EQ(r.rewardPoints, 5); })},
        {WireBuilder().U16(P::S_INF_PET_MESSAGE_ITEM).Bytes() + std::string(2, '\0') + pet, NEC::PetMessage,
         petCheck},
        {WireBuilder().U16(P::S_INF_PLAY_PET_ITEM).Bytes() + std::string(2, '\0') + pet, NEC::PlayPetItem,
         petCheck},
        {WireBuilder().U16(P::S_INF_NOT_PLAY_PET_MSG).I32(3).Bytes(), NEC::NotPlayPetMsg,
         Record<NotPlayPetMsgInf>()},
        {WireBuilder().U16(P::S_INF_PET_LIST).Count(1).I32(4).Str("cat").Bytes(), NEC::PetList,
         Record<PetListInf>([](const PetListInf& r) { EXPECT_EQ(r.pets.at(0).name, "cat"); })},
        {WireBuilder().U16(P::S_INF_BUY_PET).I32(4).Str("cat").Bytes(), NEC::BuyPet, Record<BuyPetInf>()},
        {WireBuilder().U16(P::S_INF_LOST_PET).I32(4).Str("cat").Bytes(), NEC::LostPet, Record<LostPetInf>()},
        {WireBuilder().U16(P::S_INF_PET_CHANGE_APPEARANCE).I32(4).Count(0).Bytes(), NEC::PetChangeAppearance,
         Record<PetChangeAppearanceInf>()},
        {ResultFirst(P::S_RSP_USER_ITEMS).Count(0).Bytes(), NEC::UserItems, SeqResult<UserItemsRsp>()},
        {SeqFirst(P::S_RSP_EXPRESSION_LIST).I32(1).I32(2).I32(3).I32(4).Count(0).Bytes(), NEC::ExpressionList,
         SeqResult<ExpressionListRsp>([](const ExpressionListRsp& r) { EXPECT_EQ(r.pageCount, 4); })},
    };
    for (const ResponseCase& c : cases) {
        mCodes.clear();
        mCheck = c.check;
        Feed(c.body);
        // Requires exactly one event for the row. It also catches a body that causes none, in
        // which case the row's check would not have run at all.
        EXPECT_EQ(mCodes, std::vector<int32_t>{c.nec}) << "NEC " << c.nec;
    }
}

TEST(ChatAnimationsRspTest, PairsOnlyThePositionsBothListsHave) {
    ChatAnimationsRsp reply;
    reply.animationItems.resize(3);
    reply.pairedItems.resize(2);
    for (int32_t i = 0; i < 3; ++i) reply.animationItems[i].id = 10 + i;
    for (int32_t i = 0; i < 2; ++i) reply.pairedItems[i].id = 20 + i;
    // With ids 10, 11, 12 on one side and 20, 21 on the other, the pairs are (10, 20) and (11,
    // 21); 12 has no partner and is left out.
    const auto pairs = PairChatAnimations(reply);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1].first.id, 11);
    EXPECT_EQ(pairs[1].second.id, 21);
    // Now the second list is the longer one, and the three entries of the first set the limit.
    reply.pairedItems.resize(4);
    EXPECT_EQ(PairChatAnimations(reply).size(), 3u);
}

TEST_F(PresenceLinkmanResponsesTest, UntilTheLoginIsAcceptedOnlyItsAnswerAndALogoutAreDelivered) {
    using P = PresenceProtocol;
    const std::string petMessage = WireBuilder().U16(P::S_INF_NOT_PLAY_PET_MSG).I32(4).Bytes();
    // Two complete messages in one body, both held back because no login has been answered yet.
    Feed(WireBuilder().U16(P::S_INF_VERSION).Str("9.9").U16(P::S_INF_NOTIFY_USER).Str("hi").I32(0).Bytes());
    Feed(petMessage);
    EXPECT_TRUE(mCodes.empty());
    // The refusal itself is delivered, but it does not open the link: the pet message after it is
    // still dropped, while the logout with code 2 gets through.
    Feed(WireBuilder().U16(P::S_RSP_LOGIN_PRESENCE).I32(1).I32(0).Bytes());  // refused
    Feed(petMessage);
    Feed(WireBuilder().U16(2).U16(4).Bytes());
    EXPECT_EQ(mCodes, (std::vector<int32_t>{NEC::LoginPresence, NEC::NetLogout}));
    // The acceptance takes effect within the body: the message behind it in the same block is
    // already delivered.
    Feed(WireBuilder().U16(P::S_RSP_LOGIN_PRESENCE).I32(0).I32(0).U16(P::S_INF_NOT_PLAY_PET_MSG).I32(4).Bytes());
    EXPECT_EQ(mCodes, (std::vector<int32_t>{NEC::LoginPresence, NEC::NetLogout, NEC::LoginPresence, NEC::NotPlayPetMsg}));
}

TEST_F(PresenceLinkmanResponsesTest, CommandsWithoutEventConsumeTheirPayload) {
    SignIn();
    using P = PresenceProtocol;
    // The last command is the proof. The codes stand at offsets 0, 8, 16 and 28, with their
    // integers aligned to four in between; if one integer were left unread, the next code would be
    // taken from it and NotPlayPetMsg would not come out. A cancel reply of 0, 0 causes no event,
    // unlike the 0, 7 in the table.
    Feed(WireBuilder()
             .U16(P::S_RSP_ROLE)
             .I32(1)
             .U16(P::S_RSP_USING_ITEMS)
             .I32(2)
             .U16(P::S_RSP_CANCEL_QUERY_CHAT)
             .I32(0)
             .I32(0)
             .U16(P::S_INF_NOT_PLAY_PET_MSG)
             .I32(0)
             .Bytes());
    EXPECT_EQ(mCodes, std::vector<int32_t>{NEC::NotPlayPetMsg});
}

TEST_F(PresenceLinkmanResponsesTest, UnknownCodeEndsTheWalkOfItsBody) {
    SignIn();
    // Without the stop, the bytes after 10003 would be read as a login response.
    Feed(WireBuilder()
             .U16(PresenceProtocol::C_REQ_ROLE)
             .U16(PresenceProtocol::S_RSP_LOGIN_PRESENCE)
             .I32(0)
             .I32(0)
             .Bytes());
    EXPECT_TRUE(mCodes.empty());
    EXPECT_TRUE(mLog->Contains("there some thing no due cmd=10003 "));
    // The stop applies to the one body; the next body is handled as usual.
    Feed(WireBuilder().U16(PresenceProtocol::S_INF_NOT_PLAY_PET_MSG).I32(0).Bytes());
    EXPECT_EQ(mCodes, std::vector<int32_t>{NEC::NotPlayPetMsg});
}

TEST_F(PresenceLinkmanResponsesTest, ListCutShortInsideItsItemsSendsNothing) {
    SignIn();
    // The count promises two items and one follows. The record is dropped as a whole, with a log
    // line naming its type, and not delivered with a single item.
    Feed(SeqFirst(PresenceProtocol::S_RSP_FACE_LIST).I32(1).I32(2).I32(3).Count(2).Item(0, 8).Bytes());
    EXPECT_TRUE(mCodes.empty());
    EXPECT_TRUE(mLog->Contains("struct tavlin::FaceListRsp"));
}

TEST_F(PresenceLinkmanResponsesTest, LogoutReasonTravelsWithTheDisconnectionAndResetsOnANewConnection) {
    std::vector<int32_t> reasons;
    mCheck = [&](Event* e) {
        if (e->GetCode() == NEC::NetLogout || e->GetCode() == NEC::PresenceDisconnected) {
            reasons.push_back(*PointerParam<LogoutReason::Enum>(e->GetUserData()));
        }
    };
    Feed(WireBuilder().U16(BaseProtocol::S_INF_LOGOUT).U16(3).Bytes());
    // Queues the close notice by hand, so the first half of the test needs no connection.
    mLink.GetWorker().GetQueue()->Enqueue(new ACE_Message_Block(0, ACE_Message_Block::MB_BREAK));
    mLink.Execute();
    EXPECT_EQ(reasons, std::vector<int32_t>{3});  // the disconnection waits for the event delivery
    mDispatcher.DispatchAll();
    EXPECT_EQ(reasons, (std::vector<int32_t>{3, 3}));

    int32_t port = mService.Port();
    std::string host = "127.0.0.1";
    SendLogic(mDispatcher, LEC::ConnectPresenceServer, &port, {}, &host);
    // This tick handles the notice that the connection is open, which is where the stored reason
    // is cleared. The next tick handles the close by the server.
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    ASSERT_TRUE(mService.WaitForConnections(1, kWaitMs));
    mService.CloseClient();
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    mDispatcher.DispatchAll();
    // The new connection ended without a logout message, so its reason is 0 and not the 3 left
    // from before.
    EXPECT_EQ(reasons, (std::vector<int32_t>{3, 3, 0}));
    // No login was accepted in this test, so the connection events do not depend on one.
    EXPECT_EQ(mCodes, (std::vector<int32_t>{NEC::NetLogout, NEC::PresenceDisconnected, NEC::PresenceConnected,
                                            NEC::PresenceDisconnected}));
}

}  // namespace
}  // namespace tavlin
