#include "library/client/chat/ChatBubbleWndLogic.h"

#include <algorithm>
#include <string>

#include "library/client/chat/BubbleFrameWnd.h"
#include "library/common/LayoutKeys.h"

#include "library/client/scene/SceneSprite.h"
#include "library/common/EventType.h"
#include "library/common/IEventHandler.h"
#include "library/common/LEC.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"
#include "tests/library/client/chat/BubbleTestSupport.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin {
namespace {

constexpr int32_t kSelf = 7;

// Answers whether the chat is visible and counts the flash requests.
struct ChatRoomStandIn : IEventHandler {
    void Handle(Event* event) override {
        if (event->GetType() != EventType::Logic) return;
        if (event->GetCode() == LEC::IsChatIsVisible) {
            // The event holds the address of the asker's bool, and Get returns a pointer to that
            // held address or null, hence the double dereference to write the answer.
            if (bool** answer = event->GetUserData().Get<bool*>()) **answer = visible;
        } else if (event->GetCode() == LEC::FlashMessage) {
            ++flashes;
        }
    }
    bool visible = true;
    int flashes = 0;
};

class ChatBubbleWndLogicTest : public test::BubbleFixture {
protected:
    void SetUp() override {
        BubbleFixture::SetUp();
        // UserInfo is shared by the whole process, so a copy is kept and put back in TearDown;
        // otherwise the account id set here would reach later tests.
        mSavedUser = UserInfo::GetInstance();
        UserInfo::GetInstance().mAccountId = kSelf;
        mApp.dispatcher.Register(EventType::Logic, &mRoom);
        mLogic = std::make_unique<ChatBubbleWndLogic>();
    }
    void TearDown() override {
        // The logic goes first because its destructor returns its bubbles to the pool, which the
        // base TearDown destroys.
        mLogic.reset();
        mApp.dispatcher.UnregisterAll(&mRoom);
        UserInfo::GetInstance() = mSavedUser;
        BubbleFixture::TearDown();
    }
    // A user the logic doesn't know yields a shared empty list, so tests can take its size or loop
    // over it without a null check.
    const std::list<BubbleFrameWnd*>& Bubbles(int32_t userId) {
        static const std::list<BubbleFrameWnd*> none;
        const auto* list = mLogic->GetUserBubbles(userId);
        return list ? *list : none;
    }
    // New bubbles join at the back of the list. The user must have at least one, since back() on
    // an empty list is undefined.
    BubbleFrameWnd* Newest(int32_t userId) { return Bubbles(userId).back(); }
    // The event queue's deliveries.
    void Deliver() { mApp.dispatcher.DispatchAll(); }

    ChatRoomStandIn mRoom;
    std::unique_ptr<ChatBubbleWndLogic> mLogic;
    UserInfo mSavedUser;
};

TEST_F(ChatBubbleWndLogicTest, AThirdLineFadesTheFirstOutAndStacksTheOthers) {
    mLogic->ShowBubbleFrame(8, {500, 400}, "one", false, true);
    BubbleFrameWnd* first = Newest(8);
    mLogic->ShowBubbleFrame(8, {500, 400}, "two", false, true);
    BubbleFrameWnd* second = Newest(8);
    // The first bubble has to be fully faded in before the third line comes, or an alpha below 100
    // later on would prove nothing.
    ASSERT_TRUE(TickUntil([&] { return first->GetAlpha() >= 100; }));
    const int32_t secondY = second->GetPosition().y;
    mLogic->ShowBubbleFrame(8, {500, 400}, "three three three three three", false, true);
    BubbleFrameWnd* third = Newest(8);
    // The first leaves the list at once, although its window is still fading and its alpha is read
    // below.
    EXPECT_EQ(Bubbles(8), (std::list<BubbleFrameWnd*>{second, third}));
    const int32_t thirdY = third->GetPosition().y;
    mApp.Tick(33);
    mApp.Tick(33);
    EXPECT_LT(first->GetAlpha(), 100);
    // The second rises by the third's height and the gap; the third stays at the head.
    const int32_t rise = third->GetClientRect().bottom + 4;
    // Screen y grows downwards, so rising means a smaller y: with a third bubble 30 high the
    // second has to end 34 above its old place.
    ASSERT_TRUE(TickUntil([&] { return second->GetPosition().y <= secondY - rise; }, 400));
    // About one more second of ticks shows that the move stops at its target; the <= above would
    // also accept a bubble that runs on past it.
    for (int i = 0; i < 30; ++i) mApp.Tick(33);
    EXPECT_EQ(second->GetPosition().y, secondY - rise);
    EXPECT_EQ(third->GetPosition().y, thirdY);
}

TEST_F(ChatBubbleWndLogicTest, ColoursByKindAndSpeaker) {
    mLogic->ShowBubbleFrame(8, {500, 400}, "psst", true, true);
    EXPECT_EQ(Newest(8)->GetIndex().shapeId, 1);
    EXPECT_EQ(Newest(8)->GetIndex().colorId, 0);
    mLogic->ShowBubbleFrame(8, {500, 400}, "hello", false, true);
    const uint8_t colour = Newest(8)->GetIndex().colorId;
    EXPECT_EQ(Newest(8)->GetIndex().shapeId, 0);
    EXPECT_GE(colour, 1);
    EXPECT_LE(colour, 4);
    // The colour is chosen once per speaker, so a second public line must not draw a new one.
    mLogic->ShowBubbleFrame(8, {500, 400}, "again", false, true);
    EXPECT_EQ(Newest(8)->GetIndex().colorId, colour);
    mLogic->ShowBubbleFrame(kSelf, {200, 400}, "mine", false, true);
    EXPECT_EQ(Newest(kSelf)->GetIndex().colorId, 0);
    // The seeded generator gives the same colour on every run.
    Random random(7);
    // Next(4) gives 0 to 3, hence colours 1 to 4, with 0 left for private and own lines. The match
    // also needs the private line above to have taken no draw, as this is the generator's first
    // number.
    EXPECT_EQ(colour, 1 + random.Next(4));
}

TEST_F(ChatBubbleWndLogicTest, BubblesStayOnTheScreen) {
    struct Case {
        win::POINT head;
        bool left;
        bool right;
        bool top;
    } cases[] = {{{5, 300}, true, false, false}, {{1020, 300}, false, true, false}, {{500, 30}, false, false, true}};
    // A new speaker for each case keeps earlier bubbles from stacking with the one being measured.
    int32_t user = 20;
    for (const Case& c : cases) {
        mLogic->ShowBubbleFrame(++user, c.head, "hello there", false, true);
        BubbleFrameWnd* bubble = Newest(user);
        const int32_t w = bubble->GetClientRect().right;
        const int32_t h = bubble->GetClientRect().bottom;
        const win::POINT at = bubble->GetPosition();
        if (c.left) {
            EXPECT_EQ(at.x, 0);
        }
        if (c.right) {
            EXPECT_EQ(at.x, 1024 - w);
        }
        // The bubble's lower edge sits 20 above the head: for a head at y 300 and a height of 40
        // the top is 240. At y 30 the same sum would be negative, so the bubble is held at 0.
        EXPECT_EQ(at.y, c.top ? 0 : c.head.y - h - 20);
    }
}

TEST_F(ChatBubbleWndLogicTest, StackedBubblesFollowTheFigure) {
    mLogic->ShowBubbleFrame(8, {500, 400}, "one", false, true);
    BubbleFrameWnd* early = Newest(8);
    mLogic->ShowBubbleFrame(8, {500, 400}, "two", false, true);
    mLogic->ShowBubbleFrame(8, {500, 400}, "three", false, true);
    std::vector<win::POINT> before;
    // No tick runs between this record and the check, so fades and stacking moves cannot mix with
    // the offset under test.
    for (BubbleFrameWnd* bubble : Bubbles(8)) before.push_back(bubble->GetPosition());
    const win::POINT earlyBefore = early->GetPosition();
    SceneSprite sprite;
    sprite.mId = 8;
    // The fractions show that the offset is cut towards zero: 2.7 moves by 2 and -1.2 by -1, where
    // rounding down would give -2.
    dx::D3DXVECTOR2 move{2.7f, -1.2f};
    dx::D3DXVECTOR2 position{0, 0};
    Helper::SendEvent(EventType::UserInterface, UEC::SceneSpriteViewCenterChange, UserData(&sprite), UserData(&move),
                      UserData(&position));
    size_t i = 0;
    for (BubbleFrameWnd* bubble : Bubbles(8)) {
        EXPECT_EQ(bubble->GetPosition().x, before[i].x + 2);
        EXPECT_EQ(bubble->GetPosition().y, before[i].y - 1);
        ++i;
    }
    // The third line took the first off the list, so this bubble no longer belongs to the stack
    // and stays where it fades.
    EXPECT_EQ(early->GetPosition().x, earlyBefore.x);
    EXPECT_EQ(early->GetPosition().y, earlyBefore.y);
}

TEST_F(ChatBubbleWndLogicTest, TheDesktopHidesAndShowsBubbles) {
    mLogic->ShowBubbleFrame(8, {500, 400}, "one", false, true);
    Helper::SendEvent(EventType::UserInterface, UEC::HideDesktop);
    EXPECT_FALSE(win::IsWindowVisible(Newest(8)->GetSafeHwnd()));
    // A new bubble starts hidden when the room reports that the chat is not visible.
    mRoom.visible = false;
    mLogic->ShowBubbleFrame(9, {300, 400}, "two", false, true);
    EXPECT_FALSE(win::IsWindowVisible(Newest(9)->GetSafeHwnd()));
    mRoom.visible = true;
    mLogic->ShowBubbleFrame(10, {700, 400}, "three", false, true);
    // No ShowDesktop has been sent yet, so a new bubble goes by the room's answer and not by the
    // earlier HideDesktop.
    EXPECT_TRUE(win::IsWindowVisible(Newest(10)->GetSafeHwnd()));
    Helper::SendEvent(EventType::UserInterface, UEC::ShowDesktop);
    EXPECT_TRUE(win::IsWindowVisible(Newest(8)->GetSafeHwnd()));
}

TEST_F(ChatBubbleWndLogicTest, SoundsAndTheFlashRequest) {
    test::LogCapture log;
    mLogic->ShowBubbleFrame(8, {500, 400}, "psst", true, false);
    EXPECT_TRUE(log.Has(LogLevel::Debug, "name=PrivateBubble.wav "));
    mLogic->ShowBubbleFrame(8, {500, 400}, "hi", false, true);
    EXPECT_TRUE(log.Has(LogLevel::Debug, "name=PublicBubble.wav "));
    Deliver();
    // With no active window, both the private and the public line ask for a flash. The requests
    // wait in the queue, so the count is right only after Deliver.
    EXPECT_EQ(mRoom.flashes, 2);
    ui::Wnd active;
    ASSERT_TRUE(active.CreateEx(0, "", "active", win::WS_POPUP | win::WS_VISIBLE,
                                win::RECT{0, 0, 50, 50}, nullptr, 0));
    win::SetActiveWindow(active.GetSafeHwnd());
    // Guards the premise of the next check: without an active window an unchanged count would mean
    // something else.
    ASSERT_NE(win::GetActiveWindow(), nullptr);
    mLogic->ShowBubbleFrame(8, {500, 400}, "hi", false, true);
    Deliver();
    EXPECT_EQ(mRoom.flashes, 2);
    active.DestroyWindow();
}

TEST_F(ChatBubbleWndLogicTest, FinishedBubblesGoBackToThePool) {
    mLogic->ShowBubbleFrame(8, {500, 400}, "one", false, true);
    mLogic->ShowBubbleFrame(9, {300, 400}, "two", false, true);
    // Removing the bubbles of an unknown user must do nothing to the others.
    mLogic->RemoveUserBubbles(42);
    EXPECT_EQ(Bubbles(8).size(), 1u);
    EXPECT_EQ(Bubbles(9).size(), 1u);
    mLogic->RemoveUserBubbles(9);
    EXPECT_TRUE(Bubbles(9).empty());
    // An explicit removal returns the window at once, without waiting for a fade, so only user 8's
    // is still in use.
    EXPECT_EQ(mApp.bubbles->GetUsedCount(), 1u);
    Newest(8)->SetHoldingTime(10);
    ASSERT_TRUE(TickUntil([&] { return Bubbles(8).empty(); }));
    EXPECT_EQ(mApp.bubbles->GetUsedCount(), 0u);
    mLogic->ShowBubbleFrame(8, {500, 400}, "one", false, true);
    mLogic->ShowBubbleFrame(9, {500, 400}, "two", false, true);
    // Destroying the logic must hand back bubbles that are still showing. TearDown's own reset
    // then finds an empty pointer and does nothing.
    mLogic.reset();
    EXPECT_EQ(mApp.bubbles->GetUsedCount(), 0u);
}

TEST_F(ChatBubbleWndLogicTest, AFloodKeepsTheBubblesUnderTheCapAndThePoolShrinksBackAfterAQuietWhile) {
    const size_t cache = static_cast<size_t>(gLayout.WND_CACHE_NUM);
    // One speaker piles all lines on a single stack; 500 speakers, ids 100 to 599, spread them at
    // 20 lines each, so the cap has to hold across users too.
    for (const int32_t speakers : {1, 500}) {
        SCOPED_TRACE(speakers);
        size_t mostUsed = 0;
        for (int32_t line = 0; line < 10000; ++line) {
            mLogic->ShowBubbleFrame(100 + line % speakers, {500, 400}, "line " + std::to_string(line), false, true);
            mostUsed = std::max(mostUsed, mApp.bubbles->GetUsedCount());
            // Only 100 ticks, about 3.3 s, pass during 10000 lines, so bubbles come far faster
            // than they can run out.
            if (line % 100 == 0) mApp.Tick(33);
        }
        EXPECT_LE(mostUsed, ChatBubbleWndLogic::kMostBubbles);
        EXPECT_LE(mLogic->GetBubbleCount(), ChatBubbleWndLogic::kMostBubbles);
        EXPECT_LE(mApp.bubbles->GetFreeCount() + mApp.bubbles->GetUsedCount(),
                  ChatBubbleWndLogic::kMostBubbles + cache);
        ASSERT_TRUE(TickUntil([&] { return mLogic->GetBubbleCount() == 0; }, 5000));
        EXPECT_EQ(mApp.bubbles->GetUsedCount(), 0u);
        // The pool must hold more than the cache size here, or the shrinking checked next would
        // not be visible.
        EXPECT_GT(mApp.bubbles->GetFreeCount(), cache);
        // One tick just longer than the quiet time is enough to bring the free windows down to the
        // cache size.
        mApp.Tick(BubbbleWndManager::kQuietMs + 1);
        EXPECT_EQ(mApp.bubbles->GetFreeCount(), cache);
    }
}

TEST_F(ChatBubbleWndLogicTest, AMegabyteLineIsCutBeforeItIsLaidOut) {
    mLogic->ShowBubbleFrame(8, {500, 400}, std::string(1 << 20, 'a'), false, true);
    ASSERT_EQ(Bubbles(8).size(), 1u);
    EXPECT_LE(Newest(8)->GetText().size(), static_cast<size_t>(ChatBubbleWndLogic::kMostTextBytes) + 3);
}

TEST_F(ChatBubbleWndLogicTest, ABubbleOfAnotherOwnerIsLeftToThatOwner) {
    test::LogCapture log;
    mLogic->ShowBubbleFrame(8, {500, 400}, "one", false, true);
    // A figure's behaviour text, taken from the pool as its player takes it.
    BubbleFrameWnd* behaviour = mApp.bubbles->GetBubbleWnd(BubbleWndIndex{0, 2, 0});
    ASSERT_NE(behaviour, nullptr);
    behaviour->SetHoldingTime(10);
    Newest(8)->SetHoldingTime(10);
    ASSERT_TRUE(TickUntil([&] { return Bubbles(8).empty(); }));
    ASSERT_TRUE(TickUntil([&] { return mApp.bubbles->GetUsedCount() == 1; }));
    // Another 3.3 s of ticks give the logic time to return the foreign bubble, which it must not
    // do even though that one has finished too.
    for (int i = 0; i < 100; ++i) mApp.Tick(33);
    EXPECT_EQ(mApp.bubbles->GetUsedCount(), 1u) << "the room gave back only its own bubble";
    const size_t free = mApp.bubbles->GetFreeCount();
    mApp.bubbles->RecycleBubbleWnd(behaviour);
    EXPECT_EQ(mApp.bubbles->GetUsedCount(), 0u);
    EXPECT_EQ(mApp.bubbles->GetFreeCount(), free + 1);
    EXPECT_FALSE(log.Has(LogLevel::Error, "sth wrong"));
}

}  // namespace
}  // namespace tavlin
