/*
 * Runs PetMessageLogic without real windows, figures or network, and follows an item from its
 * arrival to the logic waiting again. Events sent through the application's dispatcher go in;
 * FakeDesktop records the preloads, plays and notices that come out and hands over FakeView
 * windows, whose doings land in shared logs. Nothing proceeds by itself: the test answers for the
 * outside world with Click, Preloaded, PageReady, FilmFinish and CloseView, in the order it wants
 * to check. Idleness asks the logic how busy it is at each stage. Preloads and plays are matched
 * to their answers by number, so the answers use the recorded ones.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/client/desktop/PetMessageDesktop.h"
#include "library/client/desktop/PetMessageLogic.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/common/Event.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "library/common/UEC.h"
#include "tests/library/client/ui/ProgramHome.h"
#include "tests/library/common/TestApplication.h"

namespace tavlin::test {
namespace {

constexpr int32_t kHost = 1000;
constexpr int32_t kGuest = 2000;
constexpr int32_t kProp = 31;
constexpr int32_t kIdleProp = 55;
const win::POINT kCorner{1016, 740};

// What was done to one message window; outlives the window.
struct ViewLog {
    // Null again once the window is recycled, after which PageReady and CloseView do nothing for
    // it.
    PetMessageViewObserver* observer = nullptr;
    std::shared_ptr<PetMessageItem> item;
    int32_t navigated = 0;
    std::vector<int32_t> counts;
    int32_t fadeIns = 0;
    int32_t fadeOuts = 0;
    std::vector<int32_t> holds;
    bool replied = false;
    win::POINT corner{};
    bool recycled = false;
    bool destroyed = false;
};

// Keeps no state of its own. Everything goes to the shared log, so a test can still read it after
// the logic has given the window up.
class FakeView : public PetMessageView {
public:
    explicit FakeView(std::shared_ptr<ViewLog> log) : mLog(std::move(log)) {}
    void SetObserver(PetMessageViewObserver* observer) override { mLog->observer = observer; }
    void SetItem(const std::shared_ptr<PetMessageItem>& item) override { mLog->item = item; }
    std::shared_ptr<PetMessageItem> GetItem() const override { return mLog->item; }
    // Reports success but completes nothing; the test decides when the page is ready by calling
    // PageReady.
    bool NavigateHtml(int32_t messageId) override {
        mLog->navigated = messageId;
        return true;
    }
    void SetMessageCount(int32_t count) override { mLog->counts.push_back(count); }
    void FadeIn() override { ++mLog->fadeIns; }
    void FadeOut() override { ++mLog->fadeOuts; }
    void SetHoldingTime(int32_t ms) override { mLog->holds.push_back(ms); }
    bool IsReplied() const override { return mLog->replied; }
    void MoveBottomRightTo(win::POINT point) override { mLog->corner = point; }
    void Recycle() override {
        mLog->observer = nullptr;
        mLog->recycled = true;
    }
    void Destroy() override { mLog->destroyed = true; }
    win::HWND GetHwnd() const override { return nullptr; }

private:
    std::shared_ptr<ViewLog> mLog;
};

struct Play {
    int32_t userId, interPropId, pictureAnimId1, pictureAnimId2, soundId;
    std::string text;
    int32_t serial, idleProp;
};

struct Preload {
    int32_t userId;
    std::vector<int32_t> ids;
    int32_t seqId;
};

// Figures by user id with their visibility, the notice, the preloads and plays, the chat and pet
// answers and the windows handed out.
class FakeDesktop : public PetMessageDesktop {
public:
    bool HasFigure(int32_t userId) override { return figures.contains(userId); }
    // The contains check comes first because figures[userId] would insert a missing figure.
    bool IsFigureVisible(int32_t userId) override { return figures.contains(userId) && figures[userId]; }
    void SetFigureVisible(int32_t userId, bool visible) override {
        if (figures.contains(userId)) figures[userId] = visible;
    }
    bool ShowPetNotice() override {
        // The notice needs the host's figure to exist, whether visible or not.
        if (!figures.contains(kHost)) return false;
        notice = true;
        ++noticesShown;
        return true;
    }
    void HidePetNotice() override { notice = false; }
    void PreloadPlayer(int32_t userId, const std::vector<int32_t>& ids, int32_t seqId) override {
        preloads.push_back({userId, ids, seqId});
    }
    void PlayInterprop(int32_t userId, int32_t interPropId, int32_t pictureAnimId1, int32_t pictureAnimId2,
                       int32_t soundId, const std::string& text, int32_t serial, int32_t idleProp) override {
        plays.push_back({userId, interPropId, pictureAnimId1, pictureAnimId2, soundId, text, serial, idleProp});
    }
    // The film stops and says so, as the figure's film does.
    void StopInterprop(int32_t userId, int32_t interPropId) override {
        // Takes the serial of the latest play, so a play must have been recorded before. The event
        // is queued rather than sent, so the logic hears of the film's end only at the next
        // DispatchAll and not in the middle of its own call.
        stops.push_back(interPropId);
        Event* event = Event::Acquire();
        event->SetType(EventType::Logic);
        event->SetCode(LEC::FilmFinish);
        event->SetUserData(plays.back().serial);
        event->SetPayload2(userId);
        Helper::QueueEvent(event);
    }
    bool IsChatPlayer(int32_t) override { return inChat; }
    bool IsPetPlayerShow(int32_t) override { return petShown; }
    bool GetShowSelf() override { return showSelf; }
    std::unique_ptr<PetMessageView> AcquireMessageWnd() override {
        // A log's place in this list is the order in which the windows were handed out, which is
        // what View(index) relies on.
        views.push_back(std::make_shared<ViewLog>());
        return std::make_unique<FakeView>(views.back());
    }
    win::POINT GetWorkAreaCorner() override { return kCorner; }

    std::map<int32_t, bool> figures{{kHost, true}, {kGuest, true}};
    bool notice = false;
    int32_t noticesShown = 0;
    std::vector<Preload> preloads;
    std::vector<Play> plays;
    std::vector<int32_t> stops;
    bool inChat = false;
    bool petShown = false;
    bool showSelf = true;
    std::vector<std::shared_ptr<ViewLog>> views;
};

// Answers the idle prop and records the replies sent to the server.
class LogicAnswers : public IEventHandler {
public:
    void Handle(Event* event) override {
        if (event->GetType() != EventType::Logic) return;
        // The asker passes the address for the answer in the third payload.
        if (event->GetCode() == LEC::GetInterpropIdleId) {
            *PointerParam<int32_t>(event->GetPayload3()) = kIdleProp;
        } else if (event->GetCode() == LEC::PetMessageReply) {
            // Copied, so that the reply can be checked after its event is gone.
            replies.push_back(*PointerParam<PetMessageItemInf>(event->GetUserData()));
        }
    }
    std::vector<PetMessageItemInf> replies;
};

// An item with both pictures, a sound and a text. The tests pass message id 0 for an item that
// performs without a window, and prop 0 for one that has nothing to play.
PetMessageItem Item(int32_t messageId, int32_t userId = kHost, int32_t interPropId = kProp) {
    PetMessageItem item;
    item.messageId = messageId;
    item.userId = userId;
    item.interPropId = interPropId;
    item.pictureAnimId1 = 41;
    item.pictureAnimId2 = 42;
    item.soundId = 43;
    item.behaveText = "hello";
    return item;
}

class PetMessageLogicTest : public ::testing::Test {
protected:
    PetMessageLogicTest() : home(kHost) {
        // The desktop and the answers are in place before the logic starts and can ask for them.
        SetPetMessageDesktop(&desktop);
        app.dispatcher.Register(EventType::Logic, &answers);
        host->mUserId = kHost;
        host->Start(false);
    }
    ~PetMessageLogicTest() override {
        // The dispatcher and the global desktop pointer refer to members of this fixture, so both
        // are cleared while those members still exist.
        app.dispatcher.UnregisterAll(&answers);
        SetPetMessageDesktop(nullptr);
    }

    void SendMessage(const PetMessageItem& item, int32_t code = NEC::PetMessage) {
        // The record has no replay flag, so a replay has to go through SendUi instead.
        PetMessageItemInf inf = ToPetMessageItemInf(item);
        app.dispatcher.Send(MakeNetworkEvent(code, &inf));
    }
    void SendUi(int32_t code, PetMessageItem item) {
        Event* event = Event::Acquire();
        event->SetType(EventType::UserInterface);
        event->SetCode(code);
        // Points at this function's own copy of the item, so the item must be taken before Send
        // returns.
        event->SetUserData(&item);
        app.dispatcher.Send(event);
    }
    void Click() {
        Event* event = Event::Acquire();
        event->SetType(EventType::UserInterface);
        event->SetCode(UEC::PetNotifyMsgClick);
        app.dispatcher.Send(event);
    }
    // The preloads asked since the last call finished, in order.
    void Preloaded() {
        // Even positions are answered as done and odd ones as failed, so a failed preload has to
        // lead on just like a finished one. The size is read again each time, so a preload asked
        // for while an answer is handled gets its answer too.
        for (; answeredPreloads < desktop.preloads.size(); ++answeredPreloads) {
            Event* event = Event::Acquire();
            event->SetType(EventType::Logic);
            event->SetCode(answeredPreloads % 2 ? LEC::PlayerPreloadFailed : LEC::PlayerPreloadDone);
            event->SetUserData(desktop.preloads[answeredPreloads].seqId);
            app.dispatcher.Send(event);
        }
    }
    void FilmFinish(int32_t serial, int32_t userId) {
        Event* event = Event::Acquire();
        event->SetType(EventType::Logic);
        event->SetCode(LEC::FilmFinish);
        event->SetUserData(serial);
        event->SetPayload2(userId);
        app.dispatcher.Send(event);
    }
    ViewLog& View(size_t index = 0) { return *desktop.views.at(index); }
    // The window's page completed.
    void PageReady(size_t index = 0) {
        if (View(index).observer) View(index).observer->OnViewComplete(nullptr);
    }
    void CloseView(PetMessageLogic& logic) {
        // Acts on the newest window, so at least one must have been handed out.
        if (PetMessageViewObserver* observer = desktop.views.back()->observer) {
            observer->OnViewClose(logic.GetShowingWnd());
        }
    }
    int32_t Idleness(int32_t userId) {
        // Stays -1 if no logic answers. Otherwise the tests see 2 while the notice waits for a
        // click, 1 from taking an item until its performance ends, and 0 when the logic waits or
        // only holds its window open.
        int32_t answer = -1;
        Helper::SendEvent(EventType::UserInterface, UEC::IsPetMessageIdle, &userId, &answer);
        return answer;
    }
    // Message 7 shown, clicked, preloaded and its page complete: the figure performs.
    void PerformMessage(int32_t messageId = 7) {
        SendMessage(Item(messageId));
        Click();
        Preloaded();
        // The click opened the newest window, so its index is the last one.
        PageReady(desktop.views.size() - 1);
    }

    ProgramHome home;
    TestApplication app;
    FakeDesktop desktop;
    LogicAnswers answers;
    // A pointer, so that a test can end the logic early. Declared after the dispatcher, the
    // desktop and the answers, it is destroyed before them.
    std::unique_ptr<PetMessageLogic> host = std::make_unique<PetMessageLogic>();
    size_t answeredPreloads = 0;
};

TEST_F(PetMessageLogicTest, PreloadsThePropPicturesSoundAndIdleProp) {
    SendMessage(Item(7));
    ASSERT_EQ(desktop.preloads.size(), 1u);
    EXPECT_EQ(desktop.preloads[0].userId, kHost);
    // The order is prop, second picture, first picture, sound, idle prop.
    EXPECT_EQ(desktop.preloads[0].ids, (std::vector<int32_t>{kProp, 42, 41, 43, kIdleProp}));
    PetMessageItem bare = Item(8);
    // Ids of 0 are left out, which shrinks the list from five to three. The first message still
    // waits for its click, yet the preload for this one is asked for on arrival.
    bare.pictureAnimId1 = bare.soundId = 0;
    SendMessage(bare);
    EXPECT_EQ(desktop.preloads.back().ids, (std::vector<int32_t>{kProp, 42, kIdleProp}));
}

TEST_F(PetMessageLogicTest, HostRoadFromNoticeToWaiting) {
    // The performance needs both the preload and the page, and either may come first. The second
    // round also meets a failed preload, as its preload is at position 1.
    for (bool pageFirst : {false, true}) {
        SCOPED_TRACE(pageFirst ? "page first" : "preload first");
        // One logic serves both rounds, so the second round's window has index 1.
        const size_t index = desktop.views.size();
        SendMessage(Item(7));
        EXPECT_TRUE(desktop.notice);
        EXPECT_TRUE(desktop.views.size() == index);
        EXPECT_EQ(Idleness(kHost), 2);

        Click();
        EXPECT_FALSE(desktop.notice);
        ASSERT_EQ(desktop.views.size(), index + 1);
        EXPECT_EQ(View(index).navigated, 7);
        EXPECT_EQ(View(index).corner, kCorner);
        EXPECT_EQ(View(index).fadeIns, 0);
        EXPECT_EQ(Idleness(kHost), 1);

        if (pageFirst) PageReady(index);
        if (!pageFirst) Preloaded();
        // One of the two is still missing, so neither the fade nor the performance may begin.
        EXPECT_EQ(View(index).fadeIns, 0);
        EXPECT_TRUE(desktop.plays.empty());
        if (pageFirst) Preloaded();
        if (!pageFirst) PageReady(index);
        EXPECT_EQ(View(index).fadeIns, 1);
        ASSERT_EQ(desktop.plays.size(), 1u);
        const Play play = desktop.plays.back();
        EXPECT_EQ(play.userId, kHost);
        EXPECT_EQ(play.interPropId, kProp);
        EXPECT_EQ(play.text, "hello");
        EXPECT_EQ(play.idleProp, kIdleProp);
        // The play's serial lies above the preload's number, so the two are not equal.
        EXPECT_GT(play.serial, desktop.preloads.back().seqId);

        desktop.figures[kHost] = false;  // shown for the performance; the setting wants it
        // Serial and user must both match. The first call has the wrong serial, the second the
        // wrong user, and the figure stays busy after both.
        FilmFinish(play.serial + 1, kHost);
        FilmFinish(play.serial, kGuest);
        EXPECT_EQ(Idleness(kHost), 1);
        FilmFinish(play.serial, kHost);
        EXPECT_TRUE(desktop.figures[kHost]);
        EXPECT_EQ(Idleness(kHost), 0);
        // Nothing is queued behind this message, so the window's holding time is left alone.
        EXPECT_TRUE(View(index).holds.empty());

        CloseView(*host);
        EXPECT_TRUE(View(index).recycled);
        EXPECT_FALSE(View(index).destroyed);
        EXPECT_EQ(host->GetShowingWnd(), nullptr);
        EXPECT_EQ(Idleness(kHost), 0);
        // The next round expects an empty list until its own performance begins.
        desktop.plays.clear();
    }
}

TEST_F(PetMessageLogicTest, APageThatNeverCompletesFreesTheFigureAfterTheTimeOut) {
    ASSERT_TRUE(app.clock.Start());
    SendMessage(Item(7));
    Click();
    Preloaded();
    EXPECT_TRUE(desktop.plays.empty());
    // One millisecond short of the limit nothing happens; two more go one past it, and the
    // performance starts without the page.
    app.Tick(PetMessageLogic::kPrePlayTimeoutMs - 1);
    EXPECT_TRUE(desktop.plays.empty());
    app.Tick(2);
    ASSERT_EQ(desktop.plays.size(), 1u);
    EXPECT_EQ(View().fadeIns, 1) << "the window shows what it has";
    FilmFinish(desktop.plays.back().serial, kHost);
    EXPECT_EQ(Idleness(kHost), 0);
    // A late page changes nothing; the next message is taken.
    PageReady();
    CloseView(*host);
    SendMessage(Item(8));
    Click();
    EXPECT_EQ(View(1).navigated, 8);
}

TEST_F(PetMessageLogicTest, QueuedMessageIsCountedThenTakenWithoutNoticeAndHeld) {
    PerformMessage(7);
    SendMessage(Item(8));
    // Message 8 waits behind the performance. It raises the count in the open window and brings no
    // second notice.
    EXPECT_EQ(View(0).counts.back(), 1);
    EXPECT_EQ(desktop.noticesShown, 1);
    FilmFinish(desktop.plays.back().serial, kHost);
    // With a message waiting, the finished window gets a holding time of 6000 ms; with an empty
    // queue none is set, as HostRoadFromNoticeToWaiting checks.
    EXPECT_EQ(View(0).holds, std::vector<int32_t>{6000});

    CloseView(*host);
    EXPECT_EQ(desktop.noticesShown, 1);
    // Closing leads straight to the waiting message, with no click in between.
    ASSERT_EQ(desktop.views.size(), 2u);
    EXPECT_EQ(View(1).navigated, 8);
    // Message 8 has left the queue by now, so its own window counts none behind it.
    EXPECT_EQ(View(1).counts.back(), 0);
}

TEST_F(PetMessageLogicTest, ReplyFadesTheWindowOutThenPlaysWithoutWindow) {
    PerformMessage(7);
    FilmFinish(desktop.plays.back().serial, kHost);
    SendUi(UEC::PetMessageReply, Item(0));
    ASSERT_EQ(answers.replies.size(), 1u);
    // In the record, value2 is the user, value4 the prop and text2 the behave text.
    EXPECT_EQ(answers.replies[0].value2, kHost);
    EXPECT_EQ(answers.replies[0].value4, kProp);
    EXPECT_EQ(answers.replies[0].text2, "hello");
    EXPECT_EQ(View(0).fadeOuts, 2);  // by the queue's change and by the event
    // The reply's own performance has to wait until the old window is closed.
    EXPECT_TRUE(desktop.plays.size() == 1);

    CloseView(*host);
    EXPECT_EQ(desktop.views.size(), 1u);
    Preloaded();
    ASSERT_EQ(desktop.plays.size(), 2u);
    FilmFinish(desktop.plays.back().serial, kHost);
    EXPECT_EQ(Idleness(kHost), 0);
}

TEST_F(PetMessageLogicTest, ReplaysAndBarePlaysSkipTheNotice) {
    PetMessageItem replay = Item(12);
    replay.isReplay = true;
    struct Case {
        const char* name;
        PetMessageItem item;
        int32_t code;
        size_t windows;
    } cases[] = {{"a replay opens its window at once", replay, UEC::PetMessagePlay, 1},
                 {"a bare server order opens none", Item(0), NEC::PlayPetItem, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied so that View() without an index means this case's window.
        desktop.views.clear();
        // The server order travels as a record in a network event. The replay depends on a flag
        // that only the item has, so it goes through the user interface event.
        if (c.code == NEC::PlayPetItem) SendMessage(c.item, c.code);
        if (c.code != NEC::PlayPetItem) SendUi(c.code, c.item);
        EXPECT_FALSE(desktop.notice);
        ASSERT_EQ(desktop.views.size(), c.windows);
        Preloaded();
        if (c.windows) PageReady();
        ASSERT_FALSE(desktop.plays.empty());
        FilmFinish(desktop.plays.back().serial, kHost);
        if (c.windows) CloseView(*host);
        EXPECT_EQ(Idleness(kHost), 0);
    }
}

TEST_F(PetMessageLogicTest, IdlenessAnswersOnlyForItsMemberWithAnAnswerSlot) {
    // No logic runs for the guest here, so the answer keeps its starting value.
    EXPECT_EQ(Idleness(kGuest), -1);
    int32_t userId = kHost;
    Helper::SendEvent(EventType::UserInterface, UEC::IsPetMessageIdle, &userId);  // no p3: nothing written
    EXPECT_EQ(Idleness(kHost), 0);
}

TEST_F(PetMessageLogicTest, ClosingTheWindowDuringThePerformanceStopsTheProp) {
    PerformMessage(7);
    EXPECT_EQ(Idleness(kHost), 1);
    CloseView(*host);
    // Closing stops the running prop. The end of that film was queued by StopInterprop and reaches
    // the logic with the DispatchAll below.
    EXPECT_EQ(desktop.stops, std::vector<int32_t>{kProp});
    EXPECT_TRUE(View(0).recycled);
    app.dispatcher.DispatchAll();  // the stopped film's end
    EXPECT_EQ(Idleness(kHost), 0);
    SendMessage(Item(9));
    // The logic is waiting again, so message 9 takes the ordinary road through the notice.
    EXPECT_TRUE(desktop.notice);
}

TEST_F(PetMessageLogicTest, VisitorPerformsItemAfterItemWithoutWindow) {
    PetMessageLogic guest;
    guest.mUserId = kGuest;
    // Started with true, the logic plays its items with no notice, no click and no window.
    guest.Start(true);
    SendMessage(Item(9, kGuest));
    SendMessage(Item(10, kGuest));
    EXPECT_TRUE(desktop.views.empty());
    EXPECT_FALSE(desktop.notice);
    EXPECT_EQ(Idleness(kHost), 0);  // the host took nothing
    Preloaded();
    ASSERT_EQ(desktop.plays.size(), 1u);
    EXPECT_EQ(desktop.plays[0].userId, kGuest);
    FilmFinish(desktop.plays[0].serial, kGuest);
    Preloaded();
    // The second item begins only after the first film's end, without a further request.
    ASSERT_EQ(desktop.plays.size(), 2u);
    FilmFinish(desktop.plays[1].serial, kGuest);
    EXPECT_EQ(Idleness(kGuest), 0);
    EXPECT_TRUE(desktop.views.empty());
}

TEST_F(PetMessageLogicTest, AnItemWithoutPropEndsAtOnce) {
    SendMessage(Item(7, kHost, 0));
    Click();
    Preloaded();
    PageReady();
    // With prop 0 there is nothing to play. The window still fades in, and the logic goes straight
    // on to holding it.
    EXPECT_TRUE(desktop.plays.empty());
    EXPECT_EQ(View(0).fadeIns, 1);
    EXPECT_EQ(Idleness(kHost), 0);  // holding
    CloseView(*host);
    SendMessage(Item(0, kHost, 0), NEC::PlayPetItem);
    Preloaded();
    EXPECT_EQ(Idleness(kHost), 0);  // waiting again
}

TEST_F(PetMessageLogicTest, HiddenFiguresWindowShowsAndCloses) {
    desktop.figures[kHost] = false;
    SendMessage(Item(7));
    EXPECT_FALSE(desktop.notice);
    // With the figure hidden there is no notice to click. The window opens and fades in at once,
    // without waiting for the preload or the page.
    ASSERT_EQ(desktop.views.size(), 1u);
    EXPECT_EQ(View(0).fadeIns, 1);
    EXPECT_TRUE(desktop.plays.empty());
    EXPECT_FALSE(desktop.figures[kHost]);
    CloseView(*host);
    EXPECT_TRUE(View(0).recycled);
    EXPECT_EQ(Idleness(kHost), 0);
    // A bare item for the hidden figure is dropped, and the next one taken.
    SendMessage(Item(0));
    EXPECT_TRUE(desktop.plays.empty());
    EXPECT_EQ(Idleness(kHost), 0);
}

TEST_F(PetMessageLogicTest, PlayRequestShowsHiddenFigureForThePerformance) {
    desktop.figures[kHost] = false;
    desktop.showSelf = false;
    PetMessageItem replay = Item(12);
    replay.isReplay = true;
    SendUi(UEC::PetMessagePlay, replay);
    // The request brings the hidden figure out. The setting, the chat and the pet list do not want
    // it visible, so it is hidden again when the film ends.
    EXPECT_TRUE(desktop.figures[kHost]);
    Preloaded();
    PageReady();
    ASSERT_EQ(desktop.plays.size(), 1u);
    FilmFinish(desktop.plays[0].serial, kHost);
    EXPECT_FALSE(desktop.figures[kHost]);
    desktop.inChat = true;  // the chat room wants it
    CloseView(*host);
    SendUi(UEC::PetMessagePlay, Item(0));
    Preloaded();
    // Hidden by hand during the performance, so that the last check can tell the figure was shown
    // again.
    desktop.figures[kHost] = false;
    SendUi(UEC::PetMessagePlay, Item(0));  // queued behind the performance
    FilmFinish(desktop.plays.back().serial, kHost);
    EXPECT_TRUE(desktop.figures[kHost]);
}

TEST_F(PetMessageLogicTest, OnlyTheMembersLogicTakesItsItems) {
    PetMessageLogic guest;
    guest.mUserId = kGuest;
    guest.Start(true);
    SendMessage(Item(0, kGuest), NEC::PlayPetItem);
    // Both logics run on the same dispatcher, but the item occupies only the guest's, at once and
    // without a window.
    EXPECT_EQ(Idleness(kGuest), 1);
    EXPECT_EQ(Idleness(kHost), 0);
    EXPECT_EQ(desktop.preloads.back().userId, kGuest);
}

TEST_F(PetMessageLogicTest, DestroyingTheLogicDestroysItsWindowAtOnce) {
    SendMessage(Item(7));
    Click();
    ASSERT_EQ(desktop.views.size(), 1u);
    // When the logic itself goes, its window is destroyed directly. Recycling is what happens to a
    // window that closes while the logic lives on.
    host.reset();
    EXPECT_TRUE(View(0).destroyed);
    EXPECT_FALSE(View(0).recycled);
}

}  // namespace
}  // namespace tavlin::test
