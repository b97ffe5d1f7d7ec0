/*
 * Exercises the ConfirmBox singleton through its static Show functions and real window commands. A
 * Show function takes over an event from the pool and fills caption and text; OK then sends that
 * event, while Cancel announces it and gives it back. Requests that cannot be shown are released
 * at once. The tests compare the number of events in use with the number at the start, so a leaked
 * or doubly returned event shows up. The texts name the member's current figure, which the fixture
 * supplies through the body card hook.
 */
#include "library/client/studio/window/ConfirmBox.h"

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "library/client/net/ItemInfo.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/studio/logic/CategoryTree.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/ClientOptions.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/UEC.h"
#include "platform/ui/Constants.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"
#include "tests/library/client/studio/window/BoxTestSupport.h"

namespace tavlin {
namespace {

using Items = ConfirmBox::Items;

ItemInfo Item(const std::string& name, int32_t price, int32_t templateId = 0) {
    ItemInfo item;
    item.name = name;
    item.price = price;
    item.templateId = templateId;
    return item;
}

// A purchase request as the shop holds it: a logic event with its sequence id in the second payload.
Event* Request(int32_t code, int32_t* seqId = nullptr) {
    // The event comes from the pool and passes to the box with the Show call, so the tests do not
    // release it themselves.
    Event* event = Event::Acquire();
    event->SetType(EventType::Logic);
    event->SetCode(code);
    // Stores the address of the caller's id, not its value; that is why later tests can change the
    // id while the box waits.
    if (seqId) event->SetPayload2(seqId);
    return event;
}

class ConfirmBoxTest : public test::BoxFixture {
protected:
    void SetUp() override {
        BoxFixture::SetUp();
        ConfirmBox::InstallHooks();
        // The flag is read on each call, so a test can take the figure away between two boxes.
        GetSessionHooks().defaultBodyCard = [this]() -> const ItemInfo* { return mWithFigure ? &mBody : nullptr; };
    }
    void TearDown() override {
        // The box goes while the dispatcher and its probes still stand, because destroying a shown
        // box gives back its event and announces the closing. Some tests end with the box open.
        ConfirmBox::DestroyInstance();
        GetCategoryTreeHooks().confirmChange = nullptr;
        BoxFixture::TearDown();
    }
    static ConfirmBox* Box() { return ConfirmBox::GetInstance(); }
    // Null while there is no box, so visibility checks also work before the first box is made.
    static win::HWND Hwnd() { return Box() ? Box()->GetSafeHwnd() : nullptr; }
    static std::string Caption() { return win::GetWindowText(Hwnd()); }
    static win::HWND Child(uint32_t id) { return Box()->GetDlgItem(static_cast<int>(id)); }
    static bool Visible(uint32_t id) { return win::IsWindowVisible(Child(id)); }
    // Sends the command straight to the box and bypasses the button, so it arrives even if that
    // button is disabled or hidden.
    static void Press(int id) { win::SendMessage(Hwnd(), win::WM_COMMAND, static_cast<win::WPARAM>(id), 0); }

    // The nameless item has a price but no name; the outfit texts must skip it without leaving a
    // stray comma.
    ItemInfo mHat = Item("帽子", 30), mShoe = Item("鞋子", 20), mNameless = Item("", 5);
    ItemInfo mCard = Item("海盗", 40), mOldCard = Item("天使", 10), mFace = Item("圆脸", 10);
    // Template 5000 counts as a figure that would be lost, unlike the default figure 1865, so
    // texts warn about it.
    ItemInfo mBody = Item("水手服", 0, 5000);
    bool mWithFigure = true;
};

TEST_F(ConfirmBoxTest, EachEntryPointFillsCaptionAndTextAndKeepsItsHeldEvent) {
    struct Case {
        const char* name;
        std::function<void(Event*)> show;
        std::string caption;
        std::string text;
    };
    // Worked examples: buying hat and shoe names just the hat but asks for 30 + 20 = 50 points.
    // Buying the hat to wear with a shoe from the backpack costs 30, since owned items are listed
    // but not charged. The dearest case needs 50, so the fixture's 100 points keep OK enabled
    // throughout.
    const Case cases[] = {
        {"change kind", [](Event* e) { ConfirmBox::ShowChangeUsingTab("换装", e); }, "功能切换",
         "【换装】还没有保存，确定要切换吗？"},
        {"switch tab", [](Event* e) { ConfirmBox::ShowSwitchTab("动画", e); }, "功能切换",
         "【动画】还没有保存，确定要切换吗？"},
        {"delete friend", [](Event* e) { ConfirmBox::ShowDeleteFriend(e, "Ann"); }, "删除好友",
         "确定删除好友 'Ann' 吗？"},
        {"message", [](Event* e) { ConfirmBox::ShowMessage(e, "宠物", "要喂它吗？"); }, "宠物", "要喂它吗？"},
        {"save outfit", [this](Event* e) { ConfirmBox::ShowSaveAspect({&mHat, &mNameless, &mShoe}, e); },
         "保存服饰", "确认穿上以下服饰：\n帽子,鞋子"},
        {"save nothing", [](Event* e) { ConfirmBox::ShowSaveAspect({}, e); }, "保存服饰",
         "裸体影响市容，你真的想这样做吗？"},
        {"save card", [this](Event* e) { ConfirmBox::ShowSaveCast({&mCard}, e); }, "保存形象",
         "确认使用：\n【海盗】变身卡。\n使用【海盗】之后，你现在的【水手服】形象将消失。"},
        {"restore outfit", [](Event* e) { ConfirmBox::ShowRestoreAspect(e); }, "恢复服饰",
         "确认恢复为【水手服】的默认服饰？"},
        {"restore figure", [](Event* e) { ConfirmBox::ShowRestoreCast(e); }, "恢复形象",
         "确认恢复为默认形象？\n恢复形象之后，你现在的【水手服】形象将消失。"},
        {"restore face", [](Event* e) { ConfirmBox::ShowRestoreFace(e); }, "恢复脸型",
         "确认恢复为默认脸型？\n恢复脸型之后，你现在的换脸效果将消失。"},
        {"buy outfit", [this](Event* e) { ConfirmBox::ShowBuyAspect({&mHat, &mShoe}, e); }, "购买服饰",
         "确认购买一件【帽子】，\n需要支付50积分\n你可以在背包中使用它。"},
        {"buy card", [this](Event* e) { ConfirmBox::ShowBuyCast({&mCard}, e); }, "购买变身卡",
         "确认购买一个【海盗】变身卡，\n需要支付40积分。\n你可以在背包中使用它。"},
        {"buy face over a card", [this](Event* e) { ConfirmBox::ShowBuyFace({&mFace}, e); }, "换脸",
         "确认使用：[圆脸]脸型，\n需要支付10积分。\n使用换脸之后，你现在的[水手服]形象将消失。"},
        {"buy face over a default figure",
         [this](Event* e) {
             // With a default figure nothing is lost, so the warning about the current figure
             // drops out of the text.
             mBody.templateId = 1865;
             ConfirmBox::ShowBuyFace({&mFace}, e);
         },
         "换脸", "确认使用：[圆脸]脸型，\n需要支付10积分。"},
        {"buy and wear", [this](Event* e) { ConfirmBox::ShowBuyAndSaveAspect({&mHat}, {&mShoe, &mNameless}, e); },
         "保存服饰", "确认购买并穿上以下服饰：帽子，鞋子（背包），\n一共需要支付30积分。"},
        {"buy and wear nothing", [](Event* e) { ConfirmBox::ShowBuyAndSaveAspect({}, {}, e); }, "保存服饰",
         "裸体影响市容，你真的想这样做吗？"},
        {"buy new card", [this](Event* e) { ConfirmBox::ShowBuyNewCast({&mCard}, {&mOldCard}, e); },
         "保存形象", "确认购买并使用：【海盗】变身卡，\n需要支付40积分。\n使用【海盗】之后，你现在的【水手服】形象将消失。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the change made by the case with the default figure, so the cases do not depend
        // on their order.
        mBody.templateId = 5000;
        // The same code serves every entry point, as the box passes on the event it holds without
        // choosing by kind; the totals below rely on that.
        Event* held = Request(LEC::BuyItemReq);
        c.show(held);
        ASSERT_TRUE(Box());
        EXPECT_TRUE(ConfirmBox::IsShown());
        EXPECT_TRUE(win::IsWindowVisible(Hwnd()));
        EXPECT_EQ(Caption(), c.caption);
        EXPECT_EQ(Box()->GetText(), c.text);
        EXPECT_TRUE(Box()->IsOkEnabled());
        EXPECT_TRUE(Visible(ConfirmBox::kTextId));
        EXPECT_FALSE(Visible(ConfirmBox::kNotEnoughId));
        EXPECT_EQ(Box()->GetHeldEvent(), held);
        Press(ui::IDOK);
        EXPECT_FALSE(ConfirmBox::IsShown());
    }
    const int shown = static_cast<int>(std::size(cases));
    EXPECT_EQ(Count(EventType::Logic, LEC::BuyItemReq), shown);
    EXPECT_EQ(Count(EventType::UserInterface, UEC::OpenConfirmBox), shown);
    EXPECT_EQ(Count(EventType::UserInterface, UEC::CloseConfirmBox), shown);
    // Both the sent requests and the box's own announcements are back in the pool.
    EXPECT_EQ(InUse(), mInUseAtStart);
}

TEST_F(ConfirmBoxTest, TheBalanceDecidesBetweenThePriceAndTheNotEnoughView) {
    // One such coat equals a balance of INT_MAX and is affordable. Two add up to 4294967294, which
    // would wrap to -2 in 32 bits and look cheap, so the sum needs a wider type.
    ItemInfo big = Item("大衣", INT_MAX);
    struct Case {
        int32_t balance;
        Items items;
        bool enough;
    };
    const Case cases[] = {
        {50, {&mHat, &mShoe}, true},
        {49, {&mHat, &mShoe}, false},
        {INT_MAX, {&big}, true},
        {INT_MAX, {&big, &big}, false},  // past the int range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance);
        UserInfo::GetInstance().mTokens = c.balance;
        // Hat and shoe cost 50 together: a balance of exactly 50 is enough, 49 is not.
        ConfirmBox::ShowBuyAspect(c.items, Request(LEC::BuyItemReq));
        EXPECT_EQ(Caption(), "购买服饰");
        EXPECT_EQ(Box()->IsOkEnabled(), c.enough);
        EXPECT_EQ(Visible(ConfirmBox::kTextId), c.enough);
        EXPECT_EQ(Visible(ConfirmBox::kNotEnoughId), !c.enough);
        EXPECT_EQ(Visible(ConfirmBox::kHelpLinkId), !c.enough);
        EXPECT_TRUE(Visible(ui::IDCANCEL));
        // Enter reaches OnOK even with OK disabled: the request must not go.
        Press(ui::IDOK);
        EXPECT_EQ(Count(EventType::Logic, LEC::BuyItemReq), c.enough ? 1 : 0);
        // The refused OK leaves the box open, so it has to be cancelled before the next case.
        if (!c.enough) Press(ui::IDCANCEL);
        EXPECT_FALSE(ConfirmBox::IsShown());
        // Starts the next case with an empty log, as the count above is per case.
        mEvents.Clear();
    }
    EXPECT_EQ(InUse(), mInUseAtStart);
    // Closing hides the box without destroying it, so its children can still be read.
    EXPECT_EQ(win::GetWindowText(Child(ConfirmBox::kNotEnoughId)), "很抱歉你的积分余额不足");
}

TEST_F(ConfirmBoxTest, TheHelpLinkOfTheNotEnoughViewOpensTheArticle) {
    ConfirmBox::ShowNotEnoughPoints(324);
    EXPECT_EQ(Caption(), "使用模板");
    EXPECT_TRUE(Visible(ConfirmBox::kHelpLinkId));
    // This view is a notice without a held event, so OK is enabled and Cancel is hidden; a
    // purchase that is too dear shows it the other way round.
    EXPECT_FALSE(Visible(ui::IDCANCEL));
    EXPECT_TRUE(Box()->IsOkEnabled());
    const win::HWND link = Child(ConfirmBox::kHelpLinkId);
    // The link reacts to the press itself; no button release is needed.
    win::SendMessage(link, win::WM_LBUTTONDOWN, 0, 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "http://" + gClientConst.WebHost + "/article/show/32");
}

TEST_F(ConfirmBoxTest, ALongCartIsCutSoThatThePriceLineStays) {
    std::vector<ItemInfo> coats;
    for (int i = 0; i < 8; ++i) coats.push_back(Item("长长的冬季大衣" + std::to_string(i), 1));
    Items toBuy;
    // The pointers are taken after the vector has its final size, because growing it would move
    // the coats and leave the pointers dangling.
    for (ItemInfo& coat : coats) toBuy.push_back(&coat);
    ConfirmBox::ShowBuyAndSaveAspect(toBuy, {&mShoe}, Request(LEC::BuyItemReq));
    const std::vector<std::string> lines = MultiStatic::BreakLines(Box()->GetText(), ConfirmBox::kLineBytes);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("确认购买并穿上以下服饰：长长的冬季大衣0，", 0), 0u);
    // The names are cut at the end of the second line, which keeps the third free for the price.
    EXPECT_TRUE(lines[1].ends_with("...")) << lines[1];
    // Eight coats at 1 point make 8: coats cut from the text are still charged, and the shoe from
    // the backpack adds nothing.
    EXPECT_EQ(lines[2], "一共需要支付8积分。");
}

TEST_F(ConfirmBoxTest, ListsTooShortOrAMissingFigureShowNothingAndGiveTheEventBack) {
    // Purchases and cards need at least one item, and a new card also needs the old one. An empty
    // outfit is different: saving it does show a box, with a question of its own.
    const std::function<void(Event*)> shows[] = {
        [](Event* e) { ConfirmBox::ShowBuyFace({}, e); },
        [](Event* e) { ConfirmBox::ShowSaveCast({}, e); },
        [this](Event* e) { ConfirmBox::ShowBuyNewCast({}, {&mOldCard}, e); },
        [this](Event* e) { ConfirmBox::ShowBuyNewCast({&mCard}, {}, e); },
        [](Event* e) { ConfirmBox::ShowBuyAspect({}, e); },
        [](Event* e) { ConfirmBox::ShowBuyCast({}, e); },
        [this](Event* e) {
            mWithFigure = false;
            ConfirmBox::ShowRestoreCast(e);
        },
        [this](Event* e) {
            mWithFigure = false;
            ConfirmBox::ShowBuyNewCast({&mCard}, {&mOldCard}, e);
        },
        [this](Event* e) {
            mWithFigure = false;
            ConfirmBox::ShowSaveCast({&mCard}, e);
        },
    };
    for (const auto& show : shows) {
        // Restores the figure that some of the cases take away, so each failure has a single
        // cause.
        mWithFigure = true;
        show(Request(LEC::BuyItemReq));
        EXPECT_FALSE(ConfirmBox::IsShown());
        EXPECT_FALSE(win::IsWindowVisible(Hwnd()));
        // The Show call owns the event even when it shows nothing, so it has to return it to the
        // pool itself.
        EXPECT_EQ(InUse(), mInUseAtStart);
    }
    // Nothing was shown, so nothing was announced: the studio stays enabled.
    EXPECT_EQ(Count(EventType::UserInterface, UEC::OpenConfirmBox), 0);
    EXPECT_EQ(Count(EventType::Logic, LEC::BuyItemReq), 0);
}

TEST_F(ConfirmBoxTest, ARequestWhileTheBoxShowsIsDroppedAndTheShownOneStays) {
    Event* held = Request(LEC::BuyItemReq);
    ConfirmBox::ShowBuyAspect({&mHat}, held);
    const std::string text = Box()->GetText();
    // Uses another code than the shown request, so the counts below can tell which of the two was
    // sent.
    ConfirmBox::ShowDeleteFriend(Request(LEC::UseAspectReq), "Bob");
    ConfirmBox::ShowNotEnoughPoints(324);
    EXPECT_EQ(Box()->GetText(), text);
    EXPECT_EQ(Caption(), "购买服饰");
    EXPECT_EQ(Box()->GetHeldEvent(), held);
    // One more than at the start: the shown request is still held, and the dropped one is already
    // back.
    EXPECT_EQ(InUse(), mInUseAtStart + 1);
    Press(ui::IDOK);
    EXPECT_EQ(Count(EventType::Logic, LEC::BuyItemReq), 1);
    EXPECT_EQ(Count(EventType::Logic, LEC::UseAspectReq), 0);
    EXPECT_EQ(Count(EventType::UserInterface, UEC::OpenConfirmBox), 1);
    EXPECT_EQ(InUse(), mInUseAtStart);
}

TEST_F(ConfirmBoxTest, CancelHandsBackTheHeldEventAndACopyOfItsSequenceId) {
    struct Cancelled {
        Event* held = nullptr;
        int32_t seqId = -1;
        bool seqIdIsOwn = false;
        int32_t second = -1;
        int32_t third = -1;
        int count = 0;
    } seen;
    int32_t seqId = 7;
    mOnEvent = [&](Event* e) {
        // The probes pass on both the logic and the user-interface channel, so other events are
        // filtered out here.
        if (e->GetType() != EventType::UserInterface || e->GetCode() != UEC::CancelConfirmBox) return;
        ++seen.count;
        seen.held = *e->GetUserData().Get<Event*>();
        // The second payload holds a pointer when the request had a sequence id and a plain number
        // when it had none.
        if (e->GetPayload2().Holds<int32_t*>()) {
            const int32_t* id = *e->GetPayload2().Get<int32_t*>();
            seen.seqId = *id;
            // A different address proves that the box passes its own copy and not the shop's
            // variable. The value is read during delivery, since the copy need not outlive the
            // event.
            seen.seqIdIsOwn = id != &seqId;
        } else {
            e->GetPayload2().Get(seen.second);
        }
        e->GetPayload3().Get(seen.third);
    };
    Event* held = Request(LEC::BuyItemReq, &seqId);
    ConfirmBox::ShowBuyAspect({&mHat}, held);
    seqId = 0;  // the shop forgets the id while the box waits
    Press(ui::IDCANCEL);
    EXPECT_EQ(seen.count, 1);
    // Compared by address alone; by now the event is back in the pool and its contents must not be
    // read.
    EXPECT_EQ(seen.held, held);
    EXPECT_EQ(seen.seqId, 7);
    EXPECT_TRUE(seen.seqIdIsOwn);
    EXPECT_EQ(seen.third, 0);
    EXPECT_FALSE(ConfirmBox::IsShown());
    EXPECT_EQ(Count(EventType::Logic, LEC::BuyItemReq), 0);
    EXPECT_EQ(InUse(), mInUseAtStart);

    // The not-enough view holds nothing; the title bar's close is a cancel.
    seen = {};
    ConfirmBox::ShowNotEnoughPoints(324);
    win::SendMessage(Hwnd(), win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.held, nullptr);
    EXPECT_EQ(seen.second, 0);
    EXPECT_EQ(seen.third, 0);
    EXPECT_FALSE(ConfirmBox::IsShown());
    EXPECT_EQ(InUse(), mInUseAtStart);
}

TEST_F(ConfirmBoxTest, OkSendsTheRequestWithTheKeptSequenceId) {
    int32_t seqId = 9;
    int32_t sent = 0;
    mOnEvent = [&](Event* e) {
        // Reads the id during delivery, while the pointer in the event is still good.
        if (e->GetType() == EventType::Logic && e->GetCode() == LEC::BuyItemReq) sent = **e->GetPayload2().Get<int32_t*>();
    };
    ConfirmBox::ShowBuyCast({&mCard}, Request(LEC::BuyItemReq, &seqId));
    // Clearing the caller's id after the box is shown makes the 9 below provable as the box's
    // copy.
    seqId = 0;
    Press(ui::IDOK);
    EXPECT_EQ(sent, 9);
    EXPECT_EQ(InUse(), mInUseAtStart);
}

TEST_F(ConfirmBoxTest, ABoxDestroyedWhileShownGivesItsEventBackAndIsAnnouncedClosed) {
    ConfirmBox::ShowRestoreFace(Request(LEC::RestoreFaceReq));
    ASSERT_TRUE(ConfirmBox::IsShown());
    ConfirmBox::DestroyInstance();
    EXPECT_EQ(Box(), nullptr);
    EXPECT_FALSE(ConfirmBox::IsShown());
    EXPECT_EQ(Count(EventType::UserInterface, UEC::OpenConfirmBox), 1);
    // Listeners that reacted to the opening need the matching close even when the box is
    // destroyed, though no request is sent.
    EXPECT_EQ(Count(EventType::UserInterface, UEC::CloseConfirmBox), 1);
    EXPECT_EQ(Count(EventType::Logic, LEC::RestoreFaceReq), 0);
    EXPECT_EQ(InUse(), mInUseAtStart);
    // A later entry point makes a new box.
    ConfirmBox::ShowRestoreFace(Request(LEC::RestoreFaceReq));
    EXPECT_TRUE(ConfirmBox::IsShown());
}

TEST_F(ConfirmBoxTest, AGuestIsAskedOnlyWhetherToQuit) {
    // The account name is the one thing changed here, and it alone turns the member into a guest,
    // who is not asked about online rewards.
    UserInfo::GetInstance().mAccountName = "guest_12";
    ConfirmBox::ShowQuit(Request(UEC::ConfirmExit));
    EXPECT_EQ(Caption(), "退出塔维林");
    EXPECT_EQ(Box()->GetText(), "确定要退出塔维林吗？");
    EXPECT_EQ(Count(EventType::UserInterface, UEC::GetOnlineToken), 0);
}

TEST_F(ConfirmBoxTest, AMemberSeesTheOnlineRewardAndOkStopsTheClientInTheNextTick) {
    mApp.presence = nullptr;
    mOnEvent = [](Event* e) {
        if (e->GetType() != EventType::UserInterface || e->GetCode() != UEC::GetOnlineToken) return;
        // Fills the three answers through the pointers in the event. The box prints the 12 points
        // as given: 75 minutes at 5 points for each full 30 would make 10, so the reward is not
        // worked out from the other two.
        if (int32_t* points = PointerParam<int32_t>(e->GetUserData())) *points = 12;
        if (OnlineParamInf* param = PointerParam<OnlineParamInf>(e->GetPayload2())) *param = {30, 5};
        if (uint32_t* minutes = PointerParam<uint32_t>(e->GetPayload3())) *minutes = 75;
    };
    auto* main = new MainWnd();
    ASSERT_TRUE(main->CreateHidden());
    mApp.mainWnd = main;
    // Starts as false, so the true expected below must have been written by the handler of the
    // event.
    bool ask = false;
    Send(EventType::UserInterface, UEC::NeedConfirmExit, &ask);
    EXPECT_TRUE(ask);
    EXPECT_EQ(Caption(), "退出塔维林");
    EXPECT_EQ(Box()->GetText(), "确定要退出塔维林吗？\n你本次在线75分钟,获得了12积分奖励。\n（每满30分钟奖励5积分）");
    Press(ui::IDOK);
    // OK only queues the stop; the dispatch below carries it out.
    EXPECT_EQ(mApp.stops, 0);
    mApp.dispatcher.DispatchAll();
    EXPECT_EQ(mApp.stops, 1);
    main->DestroyWindow();
    mApp.mainWnd = nullptr;
}

TEST_F(ConfirmBoxTest, TheCategoryTreeAsksThroughTheBox) {
    // Calls the hook that InstallHooks set in SetUp, so this covers the wiring and not just the
    // text.
    GetCategoryTreeHooks().confirmChange("换装", Request(UEC::ConfirmSelectItem));
    EXPECT_EQ(Caption(), "功能切换");
    EXPECT_EQ(Box()->GetText(), "【换装】还没有保存，确定要切换吗？");
}

TEST_F(ConfirmBoxTest, TheBoxSitsOverItsLayout) {
    // A null event is allowed: the box then shows with nothing to send.
    ConfirmBox::ShowRestoreFace(nullptr);
    EXPECT_EQ(WndMethod::GetWindowRect(Hwnd()).Width(), gLayout.COMMON_BOX_RECT.right - gLayout.COMMON_BOX_RECT.left);
    const auto childRect = [](uint32_t id) {
        // The window's rectangle is in screen coordinates and the layout in the box's client
        // coordinates, so the corner is converted and the size kept.
        const win::RECT rect = WndMethod::GetWindowRect(Child(id));
        win::POINT corner{rect.left, rect.top};
        win::ScreenToClient(Hwnd(), &corner);
        return win::RECT{corner.x, corner.y, corner.x + rect.Width(), corner.y + rect.Height()};
    };
    EXPECT_EQ(childRect(ui::IDOK), gLayout.OK_BTN_RECT);
    EXPECT_EQ(childRect(ui::IDCANCEL), gLayout.CANCEL_BTN_RECT);
    EXPECT_EQ(win::GetWindowText(Child(ui::IDOK)), "确定");
    EXPECT_EQ(win::GetWindowText(Child(ui::IDCANCEL)), "取消");
}

}  // namespace
}  // namespace tavlin
