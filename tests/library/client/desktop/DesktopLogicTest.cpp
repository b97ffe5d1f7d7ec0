/*
 * Drives DesktopLogic by sending network, interface and logic events through a dispatcher, then
 * checks the figures by window position, visibility, worn items and animation. The fixture owns
 * the render frame, the scripted resources and the handlers that record events and answer the
 * logic's queries. A role record builds the own figure, a worn item list starts its loads,
 * AnswerAll finishes them and DispatchAll delivers what was queued, so a test that needs a dressed
 * figure keeps this order. Other members' figures are added directly and show or hide by the
 * answers set in the recording handler. Time is moved by explicit ticks, so idle runs and retry
 * delays can be checked step by step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "library/client/desktop/DesktopLogic.h"
#include "library/client/desktop/NotPlayPetMsgDlg.h"
#include "library/client/net/ChatRecords.h"
#include "library/client/net/ItemInfo.h"
#include "library/client/net/ItemInfoMap.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/resource/ClientResourceServices.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/scene/DesktopFigureLookup.h"
#include "library/client/scene/FilmControllers.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/SpriteManager.h"
#include "library/client/scene/Viewers.h"
#include "library/client/session/MainWnd.h"
#include "library/client/session/MasterWnd.h"
#include "library/client/ui/DialogManager.h"
#include "library/client/session/SessionHooks.h"
#include "library/common/LayoutKeys.h"
#include "library/client/ui/PiercedTargetWindow.h"
#include "library/client/ui/PopupMsgWnd.h"
#include "library/client/ui/UserSetting.h"
#include "library/client/ui/WndZOrderManager.h"
#include "library/common/ConfigInstance.h"
#include "library/client/net/NetworkEvent.h"
#include "library/common/EventType.h"
#include "library/common/LEC.h"
#include "library/common/Helper.h"
#include "library/common/NEC.h"
#include "library/common/Random.h"
#include "library/common/UEC.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/client/render/RenderTestSupport.h"
#include "tests/library/client/resource/ScriptedFigureResources.h"
#include "tests/library/client/scene/SceneTestSupport.h"
#include "tests/library/client/ui/PageTestSupport.h"
#include "tests/library/client/ui/ProgramHome.h"
#include "tests/library/client/ui/ToolkitStrings.h"

namespace tavlin::test {
namespace {

// The fixture's home is set up for 1000, so the own figure is filed under that id; 2000 is another
// member. Tests use 3000 for an id that has no figure.
constexpr int32_t kMember = 1000;
constexpr int32_t kGuest = 2000;
// Differs from both user ids, so a test can tell which of the numbers an idle request carries.
constexpr int32_t kRoleNumber = 42;  // the fourth integer of the own role record

// The render frame on a 1024 x 768 screen with the scene viewers, a sprite manager and z-order groups.
class DesktopApplication : public RenderApplication {
public:
    DesktopApplication() : RenderApplication(SIZE{1024, 768}) { engine->SetViewerFactory(&CreateSceneViewer); }
    // Deletes the sprites while zOrder still exists. Members are destroyed in reverse order of
    // declaration, so leaving this to the sprites member would run it after zOrder is gone.
    ~DesktopApplication() override { sprites.DeleteAllSprites(); }
    SpriteManager* GetSpriteManager() override { return &sprites; }
    MainWnd* GetMainWnd() override { return mainWnd; }
    ResourceManager* GetResourceManager() override { return resourceManager; }
    Random* GetRandom() override { return &random; }
    WndZOrderManager* GetWndZOrderManager() override { return &zOrder; }

    SpriteManager sprites{nullptr};
    WndZOrderManager zOrder;
    // The fixed seed makes random choices, such as the length of an idle run, repeat from one run
    // to the next.
    Random random{7};
    // Not owned. A test that sets this or mainWnd points it at a local object and must clear it
    // before that object goes.
    ResourceManager* resourceManager = nullptr;
    MainWnd* mainWnd = nullptr;
};

// The idle requests the figures send.
class IdleRequests : public IEventHandler {
public:
    void Handle(Event* event) override {
        if (event->GetCode() == LEC::ReqIdleAnimation) {
            // Keeps the number sent for the own figure, which tests compare with kRoleNumber.
            own.push_back(PointerParam<IdleAnimationReq>(event->GetUserData())->figureValue);
        } else if (event->GetCode() == LEC::ReqPlayIdleAnimation) {
            // Copied whole, because a test needs the request's seqId later to build a matching
            // reply.
            others.push_back(*PointerParam<PlayerIdleAnimationReq>(event->GetUserData()));
        }
    }
    std::vector<int32_t> own;  // the role numbers
    std::vector<PlayerIdleAnimationReq> others;
};

// The logic events the own figure sends, in order.
class LogicCodes : public IEventHandler {
public:
    void Handle(Event* event) override {
        const int32_t code = event->GetCode();
        if (code == LEC::ReqUsingItems || code == LEC::FirstUserLoaded) codes.push_back(code);
        if (code == LEC::ShowSelf) shown.push_back(*event->GetUserData().Get<bool>());
        if (code == LEC::IsChatPlayer || code == LEC::IsPetPlayerShow || code == LEC::IsChatIsVisible) {
            asked.push_back(code);
        }
        // Only a true answer is written; for false the asker's own initial value stands. The two
        // member queries carry the answer pointer in the third payload, while the chat visibility
        // query carries it in the user data.
        if (code == LEC::IsChatPlayer && inChat) *PointerParam<bool>(event->GetPayload3()) = true;
        if (code == LEC::IsPetPlayerShow && petShown) *PointerParam<bool>(event->GetPayload3()) = true;
        if (code == LEC::IsChatIsVisible && chatVisible) *PointerParam<bool>(event->GetUserData()) = true;
    }
    // Hands over the codes so far and leaves the list empty, so a second check in the same test
    // sees just the events sent since the first.
    std::vector<int32_t> Take() {
        std::vector<int32_t> taken;
        taken.swap(codes);
        return taken;
    }
    std::vector<int32_t> codes;
    std::vector<bool> shown;  // LEC::ShowSelf
    bool inChat = false;      // the answer to LEC::IsChatPlayer
    bool petShown = false;    // to LEC::IsPetPlayerShow
    bool chatVisible = false;  // to LEC::IsChatIsVisible
    std::vector<int32_t> asked;  // the queries in order
};

// The preloads' record requests and results.
class PreloadEvents : public IEventHandler {
public:
    void Handle(Event* event) override {
        if (event->GetCode() == LEC::GetItemInfoList) {
            recordRequests.push_back(PointerParam<ItemInfoListReq>(event->GetUserData())->seqId);
        } else if (event->GetCode() == LEC::PlayerPreloadDone) {
            done.push_back(*event->GetUserData().Get<int32_t>());
        }
    }
    std::vector<int32_t> recordRequests;  // the request ids
    std::vector<int32_t> done;            // the preload ids
};

// The item records the animation players look up, for one test.
struct ItemMapHook {
    ItemMapHook() { Helper::Hooks().itemInfoMap = [this] { return &items; }; }
    ~ItemMapHook() { Helper::Hooks().itemInfoMap = nullptr; }
    ItemInfoMap items;
};

// Member 1000 signed in; figures load from scripted resources.
class DesktopLogicTest : public ::testing::Test {
protected:
    // The comma expression creates the cfg directory before its path is handed to the resources.
    // It relies on home being declared ahead of resources, since members are initialized in
    // declaration order.
    DesktopLogicTest() : resources((std::filesystem::create_directories(home.Path() + "cfg"), home.Path() + "cfg/")) {
        EXPECT_TRUE(app.engine->CreateDevice());
        app.clock.Start();
        InstallPiercedTargetWindows();
        // The worn items carry no body part here, so the figure loads them for body type 0.
        resources.configs["000_shirt"] = "[Mesh]\nshirt.x=\n";
        // Both handlers are registered before Init, so requests sent from the start of the logic
        // are recorded too.
        app.dispatcher.Register(EventType::Logic, &codes);
        app.dispatcher.Register(EventType::Logic, &idleRequests);
        // The first dressing is announced once a run, and that state outlives a single test.
        // Without the reset, a test expecting LEC::FirstUserLoaded would depend on which tests ran
        // before it.
        DesktopLogic::ResetFirstLoadForTests();
        DesktopLogic::Instance()->SetFigureResources(&resources);
        DesktopLogic::Instance()->Init();
    }
    ~DesktopLogicTest() override {
        // The logic is shut down first, while the dispatcher, the resources and the handlers still
        // exist. The tick comes after it because loads that have finished are deleted on a tick,
        // not when they finish.
        DesktopLogic::Fini();
        app.Tick(33);  // the finished loads delete themselves
        // The handlers are declared after app and so are destroyed before it; they must leave its
        // dispatcher while they are still alive.
        app.dispatcher.UnregisterAll(&codes);
        app.dispatcher.UnregisterAll(&idleRequests);
        // These lookups and hooks are global and would otherwise carry this test's logic over into
        // the next test.
        DesktopFigureLookup::Set(nullptr);
        SceneLogic::SetSelfRoleNameSource(nullptr);
        GetSessionHooks().isDefaultLoaded = nullptr;
        GetSessionHooks().defaultBodyCard = nullptr;
        RemovePiercedTargetWindows();
    }

    // Builds or rebuilds the own figure and answers the loads this causes. The record is passed by
    // address and lives only until the method returns, so this depends on Send delivering the
    // event before it returns. LEC::ReqUsingItems is sent from here without waiting for
    // DispatchAll.
    void SendRoleInf() {
        RoleInfo info;
        info.userId = 5;  // the signed-in member's id replaces it
        info.bodyType = 1;
        info.value3 = kRoleNumber;
        info.name = "me";
        app.dispatcher.Send(MakeNetworkEvent(NEC::RoleInf, &info));
        resources.AnswerAll();
    }
    // Leaves the shirt's load unanswered on purpose, so that a test can make it fail first.
    // Callers that want the figure dressed follow with AnswerAll.
    void SendUsingItems() {
        std::vector<ItemInfo> items{MakeItem(5, 1, 3, "shirt")};
        app.dispatcher.Send(MakeNetworkEvent(NEC::UsingItemInf, &items));
    }
    static Event* MakeEventWith(int32_t channel, int32_t code, const UserData& first, const UserData& third = {}) {
        Event* event = Event::Acquire();
        event->SetType(channel);
        event->SetCode(code);
        event->SetUserData(first);
        event->SetPayload3(third);
        return event;
    }
    static Event* MakeUiEvent(int32_t code, const UserData& value) {
        return MakeEventWith(EventType::UserInterface, code, value);
    }
    // Member 2000 ("guest") wearing the shirt, dressed at once.
    void AddGuest() {
        RoleInfo info;
        info.userId = kGuest;
        info.name = "guest";
        DesktopLogic::Instance()->AddPlayer(info, {MakeItem(5, 1, 3, "shirt")});
        resources.AnswerAll();
    }
    // The own figure and the guest shown through the pets, left of it.
    SceneSprite* OwnAndShownGuest() {
        SendRoleInf();
        // Set before the guest is added, because adding a figure asks the pets whether to show it.
        // With an own figure at x 824, the guest then takes the cell at 696.
        codes.petShown = true;
        AddGuest();
        return Guest();
    }
    // Looks the figure up afresh and gives null once it has been removed, so tests can use it to
    // check removal as well.
    SceneSprite* Guest() {
        SceneLogicAdapter* logic = DesktopLogic::Instance()->GetSceneLogic(kGuest);
        return logic ? logic->GetSprite() : nullptr;
    }
    SceneSprite* Own() {
        SceneLogicAdapter* logic = DesktopLogic::Instance()->GetDefaultSceneLogic();
        return logic ? logic->GetSprite() : nullptr;
    }

    // The own figure dressed, with its idle animations: basic 10 and the extras 11 and 12, each
    // preloaded unless it fails.
    void DressOwnWithIdles(const std::vector<int32_t>& failing = {}) {
        SendRoleInf();
        SendUsingItems();
        resources.AnswerAll();
        app.dispatcher.DispatchAll();
        IdleAnimationRsp rsp{MakeItem(10, 3, 0, "idle"), {MakeItem(11, 3, 0, "wave"), MakeItem(12, 3, 0, "walk")}};
        // Taken just before the reply, so the sequence numbers used by the three preloads are
        // known. If each takes two numbers and the first is 100, nextSeqId ends at 106, the step
        // is 2, and ids 10, 11 and 12 have the requests 100, 102 and 104.
        const int32_t firstSeqId = app.nextSeqId;
        app.dispatcher.Send(MakeNetworkEvent(NEC::IdleAnimation, &rsp));
        const int32_t idsPerPreload = (app.nextSeqId - firstSeqId) / 3;  // the request id comes first
        for (int32_t id : {10, 11, 12}) {
            const bool fails = std::find(failing.begin(), failing.end(), id) != failing.end();
            SendPreloadResult(fails ? LEC::PlayerPreloadFailed : LEC::PlayerPreloadDone,
                              firstSeqId + (id - 10) * idsPerPreload, id);
        }
    }
    // Imitates the end of a preload: the sequence number goes in the user data, the item ids in
    // the second payload and the member in the third. The sequence number has to be that of the
    // preload's request for the result to be matched.
    void SendPreloadResult(int32_t code, int32_t seqId, int32_t id, int32_t userId = kMember) {
        Event* event = MakeEventWith(EventType::Logic, code, seqId, userId);
        event->SetPayload2(std::vector<int32_t>{id});
        app.dispatcher.Send(event);
    }
    // The result is null without an entry, and adding idle animations again drops the entry, so
    // fetch it anew rather than keeping the pointer.
    IdlePlayerInfo* OwnIdles() { return DesktopLogic::Instance()->GetIdleLogic().Find(kMember); }
    // Ticks once; the idle animation started on the own figure, or 0.
    int32_t TickIdle() {
        app.Tick(33);
        const IdlePlayerInfo* info = OwnIdles();
        PlayerAnimationLogic* player = DesktopLogic::Instance()->GetPlayerAnimation(kMember);
        if (!info || !player || info->mLastStart != app.clock.GetCurrentTime()) return 0;
        return player->GetAnmationId();
    }

    ProgramHome home{kMember};
    LogCapture log{LogLevel::Debug};
    DesktopApplication app;
    ScriptedFigureResources resources;
    LogicCodes codes;
    IdleRequests idleRequests;
};

TEST_F(DesktopLogicTest, RoleRecordBuildsTheOwnFigureAtTheBottomRightAndAsksForItsItems) {
    SendRoleInf();
    SceneSprite* own = Own();
    ASSERT_TRUE(own);
    // 824 is 200 in from the right edge of the 1024 wide screen, and 468 is 300 up from the bottom
    // of the 768 high one.
    EXPECT_EQ(824.0f, own->GetPositionX());
    EXPECT_EQ(468.0f, own->GetPositionY());
    // The record carried user id 5; both the sprite and its scene must bear the signed-in member's
    // id instead.
    EXPECT_EQ(kMember, own->mId);
    EXPECT_EQ(kMember, DesktopLogic::Instance()->GetDefaultSceneLogic()->GetScene()->mId);
    const win::HWND window = own->GetHwnd();
    ASSERT_TRUE(window);
    EXPECT_TRUE(win::IsWindowVisible(window));
    WndZOrderManager::Group* group = app.zOrder.FindGroup(window);
    ASSERT_TRUE(group);
    ASSERT_EQ(1u, group->size());
    EXPECT_EQ(3, group->front().level);
    EXPECT_EQ((std::vector<int32_t>{LEC::ReqUsingItems}), codes.Take());
    EXPECT_FALSE(log.Has(LogLevel::Error, "mSpriteMenuShower is null "));
    EXPECT_TRUE(DesktopLogic::Instance()->GetSpriteMenuShower().IsAttachedTo(own));
    // The figure exists and is visible, yet it does not count as loaded until its worn items have
    // been put on.
    EXPECT_FALSE(DesktopLogic::Instance()->IsDefaultLoaded());
}

TEST_F(DesktopLogicTest, StartOffsetsFromTheOptionsAreKeptOnTheScreenAndShowSelfOffHides) {
    UserSetting::GetCurrent()->SetShowSelf(false);
    struct Case {
        const char* offsetX;
        float x;
    };
    // Both offsets would put the figure off the screen. 1024 - 2000 is -976 and is raised to 0;
    // 1024 + 50 is 1074 and is lowered to 896, the last x at which a window 128 wide still fits.
    // The second role record rebuilds the figure, so the new offset is read again.
    for (const Case& c : {Case{"2000", 0.0f}, Case{"-50", 896.0f}}) {
        gSysCfg->SetString("DebugOption", "RoleInitOffsetX", c.offsetX);
        SendRoleInf();
        ASSERT_TRUE(Own());
        EXPECT_EQ(c.x, Own()->GetPositionX()) << c.offsetX;
        EXPECT_FALSE(win::IsWindowVisible(Own()->GetHwnd())) << c.offsetX;
    }
}

TEST_F(DesktopLogicTest, WornItemsDressTheFigureAndTheFirstDressingIsAnnouncedOnce) {
    SendRoleInf();
    SendUsingItems();
    resources.AnswerAll();
    // The announcement of the first dressing is queued, so it is missing from the codes until this
    // call.
    app.dispatcher.DispatchAll();
    EXPECT_EQ((std::vector<int32_t>{LEC::ReqUsingItems, LEC::FirstUserLoaded}), codes.Take());
    ASSERT_TRUE(DesktopLogic::Instance()->GetDefaultRoleSprite());
    EXPECT_TRUE(DesktopLogic::Instance()->GetDefaultRoleSprite()->GetRole()->HasItem(5));
    EXPECT_TRUE(DesktopLogic::Instance()->IsAttachedTo(DesktopLogic::Instance()->GetDefaultRoleSprite()));
    EXPECT_TRUE(DesktopLogic::Instance()->IsDefaultLoaded());
    EXPECT_TRUE(GetSessionHooks().isDefaultLoaded());
    EXPECT_EQ(DesktopLogic::Instance()->GetDefaultSceneLogic(), DesktopFigureLookup::GetSceneLogic(kMember));

    // A second role record rebuilds the figure and asks again; the first dressing is not announced again.
    SendRoleInf();
    SendUsingItems();
    resources.AnswerAll();
    app.dispatcher.DispatchAll();
    EXPECT_EQ((std::vector<int32_t>{LEC::ReqUsingItems}), codes.Take());
    EXPECT_TRUE(DesktopLogic::Instance()->GetDefaultRoleSprite()->GetRole()->HasItem(5));
    std::vector<int32_t> ids;
    DesktopLogic::Instance()->GetPlayerIds(ids);
    // The rebuilt figure replaces the earlier one under the same id; a second entry would show up
    // here.
    EXPECT_EQ((std::vector<int32_t>{kMember}), ids);
}

TEST_F(DesktopLogicTest, TheBoxesReadTheBodyCardOfTheOwnFigure) {
    // Before any role record there is no figure to read from, and the hook answers null.
    EXPECT_EQ(GetSessionHooks().defaultBodyCard(), nullptr);
    SendRoleInf();
    // The second item differs from the shirt in its second argument, 6 against 1, and is the one
    // expected back as the body card. Its non-ASCII name must come through unchanged.
    std::vector<ItemInfo> items{MakeItem(5, 1, 3, "shirt"), MakeItem(77, 6, 0, "")};
    items[1].name = "水手服";
    app.dispatcher.Send(MakeNetworkEvent(NEC::UsingItemInf, &items));
    resources.AnswerAll();
    app.dispatcher.DispatchAll();
    const ItemInfo* card = GetSessionHooks().defaultBodyCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->name, "水手服");
    EXPECT_EQ(card->templateId, 77);
}

TEST_F(DesktopLogicTest, FailedDressingIsLoggedAndKeepsTheFigure) {
    SendRoleInf();
    SendUsingItems();
    // Marks the pending shirt load as failed before the answers go out. The call returns whether
    // such a load was waiting, so the check also proves that the worn items had asked for it.
    EXPECT_TRUE(resources.Fail("000_shirt"));
    resources.AnswerAll();
    app.dispatcher.DispatchAll();
    EXPECT_TRUE(log.Has(LogLevel::Error, "spriteLoad failedHelper::GetUserId()=1000 "));
    EXPECT_TRUE(Own());
    EXPECT_EQ((std::vector<int32_t>{LEC::ReqUsingItems}), codes.Take());
    EXPECT_FALSE(DesktopLogic::Instance()->IsDefaultLoaded());
}

TEST_F(DesktopLogicTest, ShowSelfFromTheWindowsIsSavedAndAppliedUnlessInAChatRoom) {
    SendRoleInf();
    const win::HWND window = Own()->GetHwnd();
    bool show = false;
    // One interface event has three effects: the window hides, the choice is stored in the user's
    // settings, and LEC::ShowSelf passes it on to the rest of the program.
    app.dispatcher.Send(MakeUiEvent(UEC::ShowSelf, show));
    EXPECT_FALSE(win::IsWindowVisible(window));
    EXPECT_FALSE(UserSetting::GetCurrent()->GetShowSelf());
    EXPECT_EQ((std::vector<bool>{false}), codes.shown);

    // While the member is in a chat room a changed setting is left unapplied: the window stays
    // hidden and no LEC::ShowSelf goes out. The same event sent after leaving the room applies it.
    codes.inChat = true;
    UserSetting::GetCurrent()->SetShowSelf(true);
    app.dispatcher.Send(MakeUiEvent(UEC::SystemSettingChange, {}));
    EXPECT_FALSE(win::IsWindowVisible(window));
    EXPECT_EQ((std::vector<bool>{false}), codes.shown);

    codes.inChat = false;
    app.dispatcher.Send(MakeUiEvent(UEC::SystemSettingChange, {}));
    EXPECT_TRUE(win::IsWindowVisible(window));
    EXPECT_EQ((std::vector<bool>{false, true}), codes.shown);
    bool answer = false;
    Helper::SendEvent(EventType::Logic, LEC::IsSelfShow, &answer);
    EXPECT_TRUE(answer);
}

TEST_F(DesktopLogicTest, AnotherMembersFigureStandsLeftOfTheOwnOneDressedAndNamed) {
    SceneSprite* guest = OwnAndShownGuest();
    ASSERT_TRUE(guest);
    // One window width, 128, left of the own figure at 824, and in the same row.
    EXPECT_EQ(696.0f, guest->GetPositionX());
    EXPECT_EQ(468.0f, guest->GetPositionY());
    EXPECT_EQ("guest", guest->GetName());
    EXPECT_EQ(kGuest, guest->mId);
    EXPECT_EQ(kGuest, DesktopLogic::Instance()->GetSceneLogic(kGuest)->GetScene()->mId);
    ASSERT_TRUE(guest->GetFirstRoleSprite());
    EXPECT_TRUE(guest->GetFirstRoleSprite()->GetRole()->HasItem(5));
    EXPECT_TRUE(win::IsWindowVisible(guest->GetHwnd()));
    ASSERT_TRUE(app.zOrder.FindGroup(guest->GetHwnd()));

    // A second call neither moves nor dresses it again; only the visibility follows.
    guest->SetPosition(10, 20);
    codes.petShown = false;
    RoleInfo again;
    again.userId = kGuest;
    again.name = "guest";
    DesktopLogic::Instance()->AddPlayer(again, {});
    EXPECT_TRUE(resources.requests.empty());
    EXPECT_EQ(10.0f, guest->GetPositionX());
    EXPECT_TRUE(guest->GetFirstRoleSprite()->GetRole()->HasItem(5));
    EXPECT_FALSE(win::IsWindowVisible(guest->GetHwnd()));

    int32_t id = kGuest;
    std::string name;
    app.dispatcher.Send(MakeEventWith(EventType::UserInterface, UEC::GetPlayerName, &id, &name));
    EXPECT_EQ("guest", name);
    // No figure has this id, so the caller's string must be left as it was rather than emptied.
    id = 3000;
    name = "kept";
    app.dispatcher.Send(MakeEventWith(EventType::UserInterface, UEC::GetPlayerName, &id, &name));
    EXPECT_EQ("kept", name);
}

// The master window left of and above the own figure's start, its client ending just above the
// figure's row; the desktop's frame round it reaches into the row.
TEST_F(DesktopLogicTest, AnotherMembersFigureStandsClearOfTheMasterWindowAndItsFrameInsideTheWorkArea) {
    // The frame matters only in the last pixels: the client ends at 464, above the row at 468, but
    // with 5 added the window reaches 469 and so blocks the cells below it.
    constexpr win::RECT kFrame{1, 20, 1, 5};
    ui::Wnd master;
    const std::string kind = ui::AfxRegisterWndClass(0, 0, true, 0);
    ASSERT_TRUE(master.CreateEx(0, kind, "TAVLIN", win::WS_POPUP | win::WS_CAPTION | win::WS_VISIBLE,
                                {524, 50, 806, 464}, nullptr, 0));
    // Registered under the master window's template id so that the logic can find it when it
    // places the guest.
    DialogManager::GetInstance().RegisterDialog(MasterWnd::kTemplateId, 0, &master);
    win::GetDisplayBackend().SetWorkArea({0, 0, 1024, 740});  // a panel along the bottom
    win::GetDisplayBackend().SetFrameExtents(kFrame);
    SendRoleInf();
    codes.petShown = true;
    AddGuest();
    // The dialog registry and the display backend are shared with other tests. They are restored
    // right after the placement and before the assertions, because a failing ASSERT leaves the
    // test at once.
    DialogManager::GetInstance().UnregisterDialog(MasterWnd::kTemplateId, 0);
    win::GetDisplayBackend().SetWorkArea({0, 0, 1024, 768});
    win::GetDisplayBackend().SetFrameExtents({});
    SceneSprite* guest = Guest();
    ASSERT_TRUE(guest);
    win::RECT figure{};
    ASSERT_TRUE(win::GetWindowRect(guest->GetHwnd(), &figure));
    const win::RECT client = master.GetWindowRect();
    const win::RECT framed{client.left - kFrame.left, client.top - kFrame.top, client.right + kFrame.right,
                           client.bottom + kFrame.bottom};
    // Two rectangles overlap when each begins before the other ends on both axes; the figure must
    // not do so with the framed window.
    EXPECT_FALSE(figure.left < framed.right && framed.left < figure.right && figure.top < framed.bottom &&
                 framed.top < figure.bottom)
        << figure.left << "," << figure.top;
    // Cells step left from 824 by 128. Those at 696, 568 and 440 span up to 824, 696 and 568 and
    // meet the frame, which runs from 523 to 807. The cell at 312 ends at 440 and is clear.
    EXPECT_EQ(312.0f, guest->GetPositionX());  // the first free cell left of the own figure
    EXPECT_EQ(468.0f, guest->GetPositionY());
    EXPECT_LE(figure.bottom, 740);
}

// The pets come at sign-in, before the master window opens over them: shown, it sends them off.
TEST_F(DesktopLogicTest, TheMasterWindowShownOverAMembersFigureSendsItToAFreePlace) {
    SceneSprite* guest = OwnAndShownGuest();
    ASSERT_TRUE(guest);
    ASSERT_EQ(696.0f, guest->GetPositionX());
    ui::Wnd master;
    const std::string kind = ui::AfxRegisterWndClass(0, 0, true, 0);
    ASSERT_TRUE(master.CreateEx(0, kind, "TAVLIN", win::WS_POPUP | win::WS_VISIBLE, {524, 50, 806, 532}, nullptr, 0));
    // Calls the hook that reports a newly shown window. This window reaches down to 532, into the
    // row that starts at 468, and spans 524 to 806, so the guest at 696 is covered and passes over
    // 568 and 440 as well.
    GetSessionHooks().windowShown(master.GetSafeHwnd());
    EXPECT_EQ(312.0f, guest->GetPositionX());
    EXPECT_EQ(468.0f, guest->GetPositionY());
    EXPECT_EQ(824.0f, Own()->GetPositionX());  // the member's own figure stays
    // A window that covers no figure moves none.
    ui::Wnd aside;
    ASSERT_TRUE(aside.CreateEx(0, kind, "aside", win::WS_POPUP | win::WS_VISIBLE, {0, 0, 200, 200}, nullptr, 0));
    GetSessionHooks().windowShown(aside.GetSafeHwnd());
    EXPECT_EQ(312.0f, guest->GetPositionX());
}

// A film's end is where a figure stops: another member's figure then standing over one of our
// windows moves; the member's own figure, and windows that take no activation (tags, bubbles), do not.
TEST_F(DesktopLogicTest, AMembersFigureWhoseFilmEndsOverOurWindowMovesClearOfIt) {
    SceneSprite* guest = OwnAndShownGuest();
    ASSERT_TRUE(guest);
    ASSERT_EQ(696.0f, guest->GetPositionX());
    // The event names the figure's owner in the second payload, which decides whether the figure
    // may be moved.
    const auto filmEnded = [&](int32_t userId) {
        Event* event = MakeEventWith(EventType::Logic, LEC::FilmEnded, 1);
        event->SetPayload2(userId);
        app.dispatcher.Send(event);
    };
    const std::string kind = ui::AfxRegisterWndClass(0, 0, true, 0);
    ui::Wnd tag;
    // Covers the guest's cell completely, so its no-activation style is what keeps the figure in
    // place.
    ASSERT_TRUE(tag.CreateEx(win::WS_EX_NOACTIVATE, kind, "tag", win::WS_POPUP | win::WS_VISIBLE, {690, 460, 840, 600},
                             nullptr, 0));
    filmEnded(kGuest);
    EXPECT_EQ(696.0f, guest->GetPositionX());
    ui::Wnd studio;
    ASSERT_TRUE(studio.CreateEx(0, kind, "studio", win::WS_POPUP | win::WS_VISIBLE, {600, 400, 1000, 640}, nullptr, 0));
    // The own figure spans 824 to 952 and lies under the studio window too, but it stays. The
    // guest stays as well, since the film that ended was not its own.
    filmEnded(kMember);
    EXPECT_EQ(824.0f, Own()->GetPositionX());
    EXPECT_EQ(696.0f, guest->GetPositionX());
    filmEnded(kGuest);
    // The window begins at 600. The cell at 568 would reach to 696 and overlap it, while the one
    // at 440 ends at 568.
    EXPECT_EQ(440.0f, guest->GetPositionX());  // the first free cell left of the window
    EXPECT_EQ(468.0f, guest->GetPositionY());
    filmEnded(kGuest);  // standing clear, it stays
    EXPECT_EQ(440.0f, guest->GetPositionX());
}

TEST_F(DesktopLogicTest, OtherMembersFiguresMoveOnEveryOtherTickTheOwnOneOnEvery) {
    SendRoleInf();
    AddGuest();
    ASSERT_TRUE(Own() && Guest());
    EXPECT_EQ(1u, Own()->GetFramePeriods());
    EXPECT_EQ(2u, Guest()->GetFramePeriods());
}

TEST_F(DesktopLogicTest, VisibilityFollowsThePetsAndTheChatRoom) {
    struct Case {
        bool petShown, inChat, chatVisible, shown;
        std::vector<int32_t> asked;
    };
    const int32_t chat = LEC::IsChatPlayer, pet = LEC::IsPetPlayerShow, visible = LEC::IsChatIsVisible;
    // The questions asked are checked along with the outcome. Chat membership and the pets are
    // asked in all four cases, but whether the chat room is visible matters only for a member who
    // is in it. In the last case the room is visible without the guest in it, so that question is
    // skipped and the figure stays hidden.
    for (const Case& c : {Case{true, false, false, true, {chat, pet}}, Case{false, true, true, true, {chat, pet, visible}},
                          Case{false, true, false, false, {chat, pet, visible}}, Case{false, false, true, false, {chat, pet}}}) {
        codes.petShown = c.petShown;
        codes.inChat = c.inChat;
        codes.chatVisible = c.chatVisible;
        codes.asked.clear();
        AddGuest();
        EXPECT_EQ(c.shown, win::IsWindowVisible(Guest()->GetHwnd())) << c.petShown << c.inChat << c.chatVisible;
        EXPECT_EQ(c.asked, codes.asked) << c.petShown << c.inChat << c.chatVisible;
    }
}

TEST_F(DesktopLogicTest, AFigureIsRemovedOnlyWhenNeitherTheChatRoomNorThePetsShowIt) {
    AddGuest();
    codes.inChat = true;
    // Either user of the figure is enough to keep it, so each is tried alone before both let go.
    DesktopLogic::Instance()->RemovePlayerIfUnused(kGuest);
    EXPECT_TRUE(Guest());
    codes.inChat = false;
    codes.petShown = true;
    DesktopLogic::Instance()->RemovePlayerIfUnused(kGuest);
    EXPECT_TRUE(Guest());
    codes.petShown = false;
    DesktopLogic::Instance()->RemovePlayerIfUnused(kGuest);
    EXPECT_FALSE(Guest());
    DesktopLogic::Instance()->RemovePlayerIfUnused(kGuest);  // nothing left to remove
}

TEST_F(DesktopLogicTest, HidingTheDesktopHidesEveryFigureAndShowingShowsEvenTheOwnOneSetOff) {
    UserSetting::GetCurrent()->SetShowSelf(false);
    SendRoleInf();
    codes.petShown = true;
    AddGuest();
    app.dispatcher.Send(MakeUiEvent(UEC::HideDesktop, {}));
    EXPECT_FALSE(win::IsWindowVisible(Own()->GetHwnd()));
    EXPECT_FALSE(win::IsWindowVisible(Guest()->GetHwnd()));
    // Showing the desktop overrides the stored setting, so the own figure appears although it was
    // switched off before it was built.
    app.dispatcher.Send(MakeUiEvent(UEC::ShowDesktop, {}));
    EXPECT_TRUE(win::IsWindowVisible(Own()->GetHwnd()));
    EXPECT_TRUE(win::IsWindowVisible(Guest()->GetHwnd()));
}

TEST_F(DesktopLogicTest, TheHeadPointIsRaisedByHalfAWindowAndAPopupCentredAboveTheWindow) {
    win::POINT point{};
    // Without a figure both calls return false, and the reason is logged.
    EXPECT_FALSE(DesktopLogic::Instance()->GetHeadPoint(point));
    EXPECT_FALSE(DesktopLogic::Instance()->GetPopWndPosition(point));
    EXPECT_TRUE(log.Has(LogLevel::Error, "sprite is null "));
    SendRoleInf();
    Own()->SetHeadPoint(dx::D3DXVECTOR2(300.7f, 400.9f));
    ASSERT_TRUE(DesktopLogic::Instance()->GetHeadPoint(point));
    EXPECT_EQ(300, point.x);
    // Fractions are cut off, not rounded: 300.7 becomes 300, and 400.9 becomes 400 less 64, half
    // the window's height.
    EXPECT_EQ(336, point.y);

    Own()->SetPosition(824.9f, 468.9f);
    ASSERT_TRUE(DesktopLogic::Instance()->GetPopWndPosition(point));
    // The window's middle is 824 + 64 = 888, and half of the popup's width of 260 is taken off to
    // give 758. The vertical position works out at 366.
    EXPECT_EQ(824 + 64 - 130, point.x);
    EXPECT_EQ(468 - 92 - 10, point.y);
    EXPECT_TRUE(log.Has(LogLevel::Debug, "PopupMsgWnd::sWidth=260 "));
}

TEST_F(DesktopLogicTest, TheUnplayedNoteMadeAfterTheFigureLoadedShowsAtOnceAndFollowsItsPopPoint) {
    UseToolkitStrings();
    SendRoleInf();
    SendUsingItems();
    resources.AnswerAll();
    app.dispatcher.DispatchAll();  // LEC::FirstUserLoaded, queued once a run
    ASSERT_TRUE(DesktopLogic::Instance()->IsDefaultLoaded());
    ASSERT_TRUE(Own()->IsWndVisible());
    NotPlayPetMsgDlg* note = NotPlayPetMsgDlg::Show(3, nullptr);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->IsWindowVisible());
    // The middle of its bottom edge is the pop point, rounded half away from zero.
    for (const auto& [x, middle] : {std::pair{300.5f, 301}, {-20.5f, -21}, {300.4f, 300}, {-20.4f, -20}}) {
        Own()->SetHeadPoint(dx::D3DXVECTOR2(x, 400.5f));
        dx::D3DXVECTOR2 pop;
        Own()->GetPopPoint(pop);
        ASSERT_EQ(pop.x, x);
        const win::RECT rect = note->GetWindowRect();
        EXPECT_EQ(rect.left + NotPlayPetMsgDlg::kSize.cx / 2, middle) << x;
        EXPECT_EQ(rect.bottom, static_cast<int32_t>(std::lround(pop.y))) << x;
        EXPECT_EQ(rect.Width(), NotPlayPetMsgDlg::kSize.cx);
    }
    // It hides with the figure; one made while the figure is hidden stands in the work area's corner.
    Own()->Show(false);
    EXPECT_FALSE(note->IsWindowVisible());
    NotPlayPetMsgDlg* cornered = NotPlayPetMsgDlg::Show(2, nullptr);
    ASSERT_NE(cornered, nullptr);
    EXPECT_TRUE(cornered->IsWindowVisible());
    const win::RECT corner = cornered->GetWindowRect();
    EXPECT_EQ(corner.right, Helper::GetTopLevelRect().right);
    EXPECT_EQ(corner.bottom, Helper::GetTopLevelRect().bottom);
    note->DestroyWindow();
    cornered->DestroyWindow();
}

TEST_F(DesktopLogicTest, TheServersNoticePopsUpAtTheHeadPoint) {
    UseToolkitStrings();
    MainWnd mainWnd;
    app.mainWnd = &mainWnd;
    // Searches the top-level windows, since the popup is created inside the logic and no pointer
    // to it is handed out. The null at the end is cast so that both returns give the lambda the
    // same type.
    const auto popup = [] {
        for (win::HWND window : win::GetTopLevelWindows()) {
            if (auto* found = dynamic_cast<PopupMsgWnd*>(ui::Wnd::FromHandlePermanent(window))) return found;
        }
        return static_cast<PopupMsgWnd*>(nullptr);
    };
    std::string notice = "<p>hello</p>";
    app.dispatcher.Send(MakeNetworkEvent(NEC::NotifyUser, &notice));
    // With no head point to anchor it, the notice is dropped instead of being shown elsewhere.
    EXPECT_FALSE(popup());  // no figure yet

    SendRoleInf();
    Own()->SetHeadPoint(dx::D3DXVECTOR2(300.7f, 400.9f));
    app.dispatcher.Send(MakeNetworkEvent(NEC::NotifyUser, &notice));
    PopupMsgWnd* shown = popup();
    ASSERT_TRUE(shown);
    // Anchored at (300, 400 - 64): its top sits its height and gap above, its tail at the anchor.
    EXPECT_EQ(336 - PopupMsgWnd::kHeight - PopupMsgWnd::kAnchorGap, shown->GetTop());
    const win::RECT& tail = gLayout.RIGHT_ANGLE_RECT;
    // The tail is placed by its centre: its offset inside the popup and half its width are taken
    // off the anchor's 300 to find the popup's left edge.
    EXPECT_EQ(300 - tail.Width() / 2 - tail.left, shown->GetLeft());
    shown->DestroyWindow();
    PumpMessages();
    // mainWnd is local to this test, while the fixture goes on using app in its teardown.
    app.mainWnd = nullptr;
}

TEST_F(DesktopLogicTest, AppearanceNoticesRedressChatMembersAndShownPetsFromTheirOwnServer) {
    SendRoleInf();
    AddGuest();
    const ItemInfo hat = MakeItem(6, 1, 4, "hat");
    struct Case {
        bool fromChat;  // else from the pets' server
        int32_t userId;
        bool inChat, petShown, redressed;
    };
    // A chat notice counts only for another member who is in the room, so being shown by the pets
    // does not help it. A pet notice counts only when the figure is shown by the pets and its
    // owner is not in the room. The third case shows that the own figure is left alone.
    for (const Case& c : {Case{true, kGuest, true, false, true}, Case{true, kGuest, false, true, false},
                          Case{true, kMember, true, false, false}, Case{false, kGuest, true, true, false},
                          Case{false, kGuest, false, true, true}, Case{false, kGuest, false, false, false}}) {
        // Puts the guest back into the shirt alone, so a hat from an earlier case cannot pass for
        // a redressing in this one.
        DesktopLogic::Instance()->UpdateScene(kGuest, {MakeItem(5, 1, 3, "shirt")});
        resources.AnswerAll();
        codes.inChat = c.inChat;
        codes.petShown = c.petShown;
        PlayerChangeAppearanceInf chat{c.userId, {hat}};
        PetChangeAppearanceInf pet{c.userId, {hat}};
        if (c.fromChat) {
            app.dispatcher.Send(MakeNetworkEvent(NEC::PlayerChangeApperance, &chat));
        } else {
            app.dispatcher.Send(MakeNetworkEvent(NEC::PetChangeAppearance, &pet));
        }
        resources.AnswerAll();
        EXPECT_EQ(c.redressed, Guest()->GetFirstRoleSprite()->GetRole()->HasItem(6))
            << c.fromChat << " " << c.userId << " " << c.inChat << c.petShown;
        EXPECT_FALSE(Own()->GetFirstRoleSprite()->GetRole()->HasItem(6));
    }
    // An id without a figure is logged and changes nothing.
    DesktopLogic::Instance()->UpdateScene(3000, {hat});
    EXPECT_TRUE(log.Has(LogLevel::Error, "sLogic is null "));
}

TEST_F(DesktopLogicTest, AfterADeviceResetEveryFigureRebuildsItsSprites) {
    SendRoleInf();
    AddGuest();
    const std::string ownName = DesktopLogic::Instance()->GetDefaultRoleName();
    EXPECT_EQ("_me", ownName);  // the own figure is never renamed
    // The names serve as markers: sprites built anew lose them, whereas sprites that were merely
    // kept would still carry them.
    Guest()->GetFirstRoleSprite()->SetName("before the reset");
    Own()->GetFirstRoleSprite()->SetName("before the reset");
    ASSERT_TRUE(DxResetManger::GetInstance()->AfterReset());
    resources.AnswerAll();
    ASSERT_TRUE(Guest()->GetFirstRoleSprite());
    EXPECT_NE("before the reset", Guest()->GetFirstRoleSprite()->GetName());
    ASSERT_TRUE(Own()->GetFirstRoleSprite());
    EXPECT_EQ(ownName, Own()->GetFirstRoleSprite()->GetName());
}

TEST_F(DesktopLogicTest, AForcedAnimationKeepsUnforcedOnesOutUntilTheFigureIsRedressed) {
    AddGuest();
    DesktopLogic& desktop = *DesktopLogic::Instance();
    // An animation id of 0 plays nothing and does not even create a player for the member.
    desktop.PlayAnimation(kGuest, 0, 0, true, false, 1);
    EXPECT_FALSE(desktop.GetPlayerAnimation(kGuest));
    desktop.PlayAnimation(kGuest, 31, 0, true, false, 1);
    ASSERT_TRUE(desktop.GetPlayerAnimation(kGuest));
    // Refused because 31 was forced. The next request is forced itself and therefore replaces 31.
    desktop.PlayAnimation(kGuest, 32, 0, false, false, 2);
    EXPECT_EQ(31, desktop.GetPlayerAnimation(kGuest)->GetAnmationId());
    EXPECT_TRUE(log.Has(LogLevel::Debug, "Force PlayingAnimationplayerAniLogic->GetAnmationId()=31 "));
    desktop.PlayAnimation(kGuest, 33, 34, true, false, 3);
    EXPECT_EQ(33, desktop.GetPlayerAnimation(kGuest)->GetAnmationId());
    EXPECT_EQ(34, desktop.GetPlayerAnimation(kGuest)->mSoundId);  // the paired item plays along

    // Dressing through UpdateScene leaves the forced animation running. The pet notice below
    // clears it to 0, after which an unforced request is accepted again.
    desktop.UpdateScene(kGuest, {MakeItem(5, 1, 3, "shirt")});
    resources.AnswerAll();
    EXPECT_EQ(33, desktop.GetPlayerAnimation(kGuest)->GetAnmationId());  // only the notices reset it
    codes.petShown = true;
    PetChangeAppearanceInf pet{kGuest, {MakeItem(5, 1, 3, "shirt")}};
    app.dispatcher.Send(MakeNetworkEvent(NEC::PetChangeAppearance, &pet));
    resources.AnswerAll();
    EXPECT_EQ(0, desktop.GetPlayerAnimation(kGuest)->GetAnmationId());
    desktop.PlayAnimation(kGuest, 32, 0, false, false, 4);
    EXPECT_EQ(32, desktop.GetPlayerAnimation(kGuest)->GetAnmationId());
    EXPECT_EQ(0, desktop.GetPlayerAnimation(kGuest)->mSoundId);

    codes.petShown = false;
    desktop.RemovePlayerIfUnused(kGuest);
    // Removing the figure takes its player along, so the stop that follows finds nothing and logs
    // that.
    EXPECT_FALSE(desktop.GetPlayerAnimation(kGuest));
    desktop.StopAnimation(kGuest);
    EXPECT_TRUE(log.Has(LogLevel::Error, "no animation playerId=2000 "));
}

TEST_F(DesktopLogicTest, PreloadsOfOneMemberAndItemListShareOnePreloaderAndEachRequestHasItsResult) {
    ClientResourceServices services;
    const std::shared_ptr<ResourceManager> manager = ResourceManager::Create(services, ResourceSettings{});
    app.resourceManager = manager.get();
    PreloadEvents events;
    app.dispatcher.Register(EventType::Logic, &events);
    DesktopLogic& desktop = *DesktopLogic::Instance();
    // The first two requests share a preloader but keep their own ids. The third names the same
    // items in another order, and the order counts, so it gets a second preloader.
    desktop.PreloadPlayer(kGuest, {41, 42}, 7);
    desktop.PreloadPlayer(kGuest, {41, 42}, 8);
    EXPECT_EQ(1u, desktop.GetPreloadCount());
    desktop.PreloadPlayer(kGuest, {42, 41}, 9);
    EXPECT_EQ(2u, desktop.GetPreloadCount());

    // The server knows none of the items, so there is nothing to fetch.
    for (int32_t seqId : events.recordRequests) {
        Event* answer = MakeEventWith(EventType::Logic, LEC::ItemInfoList, {});
        answer->SetPayload2(seqId);
        app.dispatcher.Send(answer);
    }
    app.dispatcher.DispatchAll();
    // Sharing must not swallow a result: 7 and 8 are both reported although one preloader served
    // them.
    EXPECT_EQ((std::vector<int32_t>{7, 8, 9}), events.done);
    EXPECT_EQ(0u, desktop.GetPreloadCount());
    app.dispatcher.UnregisterAll(&events);
    // Cleared while the local shared pointer still holds the manager, so app is not left with a
    // dangling pointer during teardown.
    app.resourceManager = nullptr;
}

TEST_F(DesktopLogicTest, AnInteractivePropPlaysUntilItIsStoppedByItsOwnId) {
    ItemMapHook map;
    map.items[40] = MakeItem(40, 8, 0, "ball");
    AddGuest();
    DesktopLogic& desktop = *DesktopLogic::Instance();
    // A prop id of 0 is ignored just as an animation id of 0 is, however complete the other
    // arguments are.
    desktop.PlayInterprop(kGuest, 0, 51, 52, 53, "hi", true, 9, 54);
    EXPECT_FALSE(desktop.GetPlayerAnimation(kGuest));
    desktop.PlayInterprop(kGuest, 40, 51, 52, 53, "hi", true, 9, 54);
    PlayerAnimationLogic* player = desktop.GetPlayerAnimation(kGuest);
    ASSERT_TRUE(player);
    EXPECT_EQ(40, player->GetAnmationId());
    // The numbers are all different, so a pair of swapped arguments would be caught here.
    EXPECT_EQ((std::vector<int32_t>{51, 52, 53, 54, 9, kGuest}),
              (std::vector<int32_t>{player->mMassId, player->mEffectId, player->mSoundId, player->mFinalAnimationId,
                                    player->mRequestId, player->mUserId}));
    EXPECT_EQ("hi", player->mBehaveText);
    EXPECT_TRUE(player->mForced);
    auto* film = dynamic_cast<InterpropFilmController*>(player->GetController());
    ASSERT_TRUE(film);
    desktop.PlayAnimation(kGuest, 31, 0, false, false, 2);
    EXPECT_EQ(40, player->GetAnmationId());

    // A stop for another prop must not end the current one. It is logged, and the film, its
    // controller and the forced hold remain.
    desktop.StopInterprop(kGuest, 41);
    EXPECT_TRUE(log.Has(LogLevel::Debug, "no the same interPropId=41 "));
    EXPECT_EQ(film, player->GetController());
    EXPECT_FALSE(film->IsStopped());
    EXPECT_TRUE(player->mForced);

    // Stopping clears the controller and the id but keeps the player object, so the pointer
    // fetched above stays usable, and the unforced 31 is accepted.
    desktop.StopInterprop(kGuest, 40);
    EXPECT_FALSE(player->GetController());
    EXPECT_EQ(0, player->GetAnmationId());
    desktop.PlayAnimation(kGuest, 31, 0, false, false, 2);
    EXPECT_EQ(31, player->GetAnmationId());
    desktop.StopInterprop(3000, 40);
    EXPECT_TRUE(log.Has(LogLevel::Error, "no animation playerId=3000 "));
}

TEST_F(DesktopLogicTest, AForcedPropKeepsUnforcedRequestsOutUntilItsFilmEnds) {
    ItemMapHook map;
    map.items[40] = MakeItem(40, 8, 0, "ball");
    AddGuest();
    DesktopLogic& desktop = *DesktopLogic::Instance();
    desktop.PlayInterprop(kGuest, 40, 0, 0, 0, "", true, 9, 0);
    PlayerAnimationLogic* player = desktop.GetPlayerAnimation(kGuest);
    ASSERT_TRUE(player);
    const auto filmEnd = [&](int32_t serial, int32_t userId) {
        Event* event = MakeEventWith(EventType::Logic, LEC::FilmFinish, serial);
        event->SetPayload2(userId);
        app.dispatcher.Send(event);
    };
    // Neither event may lift the hold: the first has the right member but the wrong serial, the
    // second the right serial but the wrong member. Both must match the request, which was made
    // with serial 9 for the guest.
    filmEnd(8, kGuest);
    filmEnd(9, kMember);
    desktop.PlayAnimation(kGuest, 31, 0, false, false, 2);
    EXPECT_EQ(40, player->GetAnmationId());
    filmEnd(9, kGuest);
    desktop.PlayAnimation(kGuest, 31, 0, false, false, 2);
    EXPECT_EQ(31, player->GetAnmationId());
}

TEST_F(DesktopLogicTest, TheDressedOwnFigureAsksForItsIdleAnimationsAndPlaysTheBasicOneMostly) {
    DressOwnWithIdles();
    EXPECT_EQ((std::vector<int32_t>{kRoleNumber}), idleRequests.own);
    std::vector<int32_t> played;
    // Each of the thirty ticks has to start an animation. A tick that starts none yields 0 and
    // fails the check for an extra below.
    for (int i = 0; i < 30; ++i) played.push_back(TickIdle());
    // Runs of four or five basic ones, each followed by one extra.
    size_t run = 0;
    size_t extras = 0;
    for (int32_t id : played) {
        if (id == 10) {
            ++run;
            continue;
        }
        ASSERT_TRUE(id == 11 || id == 12) << id;
        EXPECT_TRUE(run == 4 || run == 5) << run;
        run = 0;
        ++extras;
    }
    // A run of five and its extra take six ticks, so thirty ticks hold at least five extras even
    // with the longest runs; the bound leaves room for one fewer.
    EXPECT_GE(extras, 4u);
}

TEST_F(DesktopLogicTest, AHiddenFigureIsSkippedAndResumesWhenShown) {
    DressOwnWithIdles();
    Own()->Show(false);
    EXPECT_EQ(0, TickIdle());
    // A hidden figure is passed over before a player is created for it, not merely left without a
    // new start.
    EXPECT_FALSE(DesktopLogic::Instance()->GetPlayerAnimation(kMember));
    Own()->Show(true);
    EXPECT_EQ(10, TickIdle());
}

TEST_F(DesktopLogicTest, ASecondAddDropsTheEntryAtOnceAndAsksAgain) {
    DressOwnWithIdles();
    ASSERT_TRUE(OwnIdles());
    // Changes a number on the role so that a request built from the role instead of the record
    // would differ from 42.
    DesktopLogic::Instance()->GetDefaultRoleSprite()->GetRole()->mBodycardId = 77;
    DesktopLogic::Instance()->GetIdleLogic().AddIdleAnimation(kMember);
    // The entry goes as soon as the new request is sent, so nothing plays until the server has
    // answered it.
    EXPECT_FALSE(OwnIdles());
    EXPECT_EQ((std::vector<int32_t>{kRoleNumber, kRoleNumber}), idleRequests.own);  // the record's, not the role's
    EXPECT_EQ(0, TickIdle());
}

TEST_F(DesktopLogicTest, TheInterpropIdleIdIsTheReadyBasicOneAndLeavesTheAnswerWithoutEntry) {
    const auto ask = [&](int32_t userId) {
        // 99 marks a question left unanswered. It has to differ from 0, which is a real answer:
        // there is an entry, but its basic animation is not ready yet.
        int32_t answer = 99;
        app.dispatcher.Send(MakeEventWith(EventType::Logic, LEC::GetInterpropIdleId, userId, &answer));
        return answer;
    };
    EXPECT_EQ(99, ask(kMember));
    // The basic animation's preload fails, so the entry exists without a ready basic one. The
    // direct call below marks it as loaded and changes the answer from 0 to 10.
    DressOwnWithIdles({10});
    EXPECT_EQ(0, ask(kMember));
    EXPECT_EQ(99, ask(kGuest));
    OwnIdles()->OnPreloadDone({10});
    EXPECT_EQ(10, ask(kMember));
}

TEST_F(DesktopLogicTest, AnotherMembersRepliesCountOnlyForTheirPendingRequest) {
    AddGuest();
    ASSERT_EQ(1u, idleRequests.others.size());
    const PlayerIdleAnimationReq req = idleRequests.others[0];
    EXPECT_EQ(kGuest, req.userId);
    EXPECT_EQ(0, req.bodyCardId);
    PlayerIdleAnimationRsp rsp;
    rsp.userId = kGuest;
    rsp.animation = MakeItem(10, 3, 0, "idle");
    rsp.itemInfos = {MakeItem(11, 3, 0, "wave")};
    // Sequence number and result are passed by address beside the reply itself, so they must be
    // set in rsp before sending. A result other than 0 stands for a failure.
    const auto reply = [&](int32_t seqId, int32_t result) {
        rsp.seqId = seqId;
        rsp.result = result;
        app.dispatcher.Send(MakeNetworkEvent(NEC::PlayIdleAnimation, &rsp, &rsp.seqId, &rsp.result));
    };
    IdleLogic& idle = DesktopLogic::Instance()->GetIdleLogic();
    // A reply whose number matches no pending request is ignored, so an answer that comes late
    // cannot set up an entry.
    reply(req.seqId + 100, 0);  // stale
    EXPECT_FALSE(idle.Find(kGuest));
    reply(req.seqId, 0);
    ASSERT_TRUE(idle.Find(kGuest));
    // One preload for the basic animation and one for the single extra. The count stays at two
    // when the same reply comes again, since the first one used up the pending request.
    EXPECT_EQ(2u, DesktopLogic::Instance()->GetPreloadCount());
    reply(req.seqId, 0);  // no longer pending
    EXPECT_EQ(2u, DesktopLogic::Instance()->GetPreloadCount());

    // Makes a new request, whose number is the last one recorded; the old number would be taken
    // for stale and the failure would not be reached.
    idle.AddIdleAnimation(kGuest);
    reply(idleRequests.others.back().seqId, 3);
    EXPECT_TRUE(log.Has(LogLevel::Error, "result fail"));
    EXPECT_FALSE(idle.Find(kGuest));

    DesktopLogic::Instance()->RemovePlayerIfUnused(kGuest);
    EXPECT_FALSE(idle.Find(kGuest));
}

TEST_F(DesktopLogicTest, HeldAnimationsBeyondTheMaximumAreRemovedButTheChosenOne) {
    DressOwnWithIdles();
    Role* role = DesktopLogic::Instance()->GetDefaultRoleSprite()->GetRole();
    struct Case {
        std::vector<int32_t> held;
        std::vector<int32_t> left;
    };
    // Four held animations are within the maximum and stay. The second case adds 23 and 24 to the
    // four already there, and with six held everything but the chosen 10 goes, instead of just the
    // surplus. Both ticks fall in the opening run of basic animations, so 10 is the one chosen
    // each time.
    for (const Case& c : {Case{{10, 20, 21, 22}, {10, 20, 21, 22}}, Case{{10, 20, 21, 22, 23, 24}, {10}}}) {
        for (int32_t id : c.held) role->AddItemIfAbsent(MakeItem(id, 3, 0, "anim" + std::to_string(id)));
        EXPECT_EQ(10, TickIdle());
        std::vector<int32_t> left;
        role->GetAnimationIds(left);
        EXPECT_EQ(c.left, left) << c.held.size();
    }
}

TEST_F(DesktopLogicTest, AFailingIdlePreloadIsAskedAgainFiveTimesThenGivenUp) {
    DressOwnWithIdles({11});
    DesktopLogic& desktop = *DesktopLogic::Instance();
    ASSERT_EQ(0u, desktop.GetPreloadCount());
    // The wait doubles after each failure. Stopping one millisecond short of it and then adding
    // one proves the exact moment of the retry.
    for (uint32_t delay : {1000u, 2000u, 4000u, 8000u, 16000u}) {
        app.Tick(delay - 1);
        EXPECT_EQ(0u, desktop.GetPreloadCount()) << delay;
        // Read before the tick that starts the retry, because a preload takes its request id
        // first; the failure sent below needs that id to reach it.
        const int32_t retrySeqId = app.nextSeqId;
        app.Tick(1);
        EXPECT_EQ(1u, desktop.GetPreloadCount()) << delay;
        // This moves the clock by another 33 milliseconds, but the next wait is counted from the
        // failure sent after it, so the delays stay exact.
        EXPECT_NE(0, TickIdle());  // the ready ones play meanwhile
        SendPreloadResult(LEC::PlayerPreloadFailed, retrySeqId, 11);
        EXPECT_EQ(0u, desktop.GetPreloadCount()) << delay;
    }
    EXPECT_TRUE(log.Has(LogLevel::Error, "idle animation given up after its retries"));
    // Longer than the 32 seconds that a further doubling would give, so a sixth retry would have
    // started by now. The id must also be gone from the pending ones.
    app.Tick(60000);
    EXPECT_EQ(0u, desktop.GetPreloadCount());
    EXPECT_EQ(0u, OwnIdles()->mPendingIds.count(11));
}

}  // namespace
}  // namespace tavlin::test
