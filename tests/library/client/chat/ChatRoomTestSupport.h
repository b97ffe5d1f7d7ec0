/*
 * Runs a chat room inside one process on a headless screen and lets a test play the server.
 * RecordingOverlays and RoomRequests stand in for neighbouring modules and keep what the room asks
 * for, while ChatRoomApp supplies the managers. ChatRoomFixture installs these in process-wide
 * hooks in SetUp and takes them out again in TearDown. A test enters the room, sends it network
 * events through helpers such as Players and AnswerItems, and then reads the recorded requests or
 * the windows. Time moves only as Tick passes it on, apart from the wall clock, which stands at a
 * fixed value.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "library/client/chat/BubbbleWndManager.h"
#include "library/client/chat/ChatInputWnd.h"
#include "library/client/chat/ChatLogic.h"
#include "library/client/chat/ChatMessageLogger.h"
#include "library/client/desktop/DesktopLogic.h"
#include "library/client/net/ChatRecords.h"
#include "library/client/net/ItemInfoMap.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/scene/DesktopFigureLookup.h"
#include "library/client/scene/SceneOverlays.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/SpriteManager.h"
#include "library/client/scene/Viewers.h"
#include "library/client/session/SessionHooks.h"
#include "library/client/ui/PiercedTargetWindow.h"
#include "library/client/ui/SkinManager.h"
#include "library/client/ui/WndZOrderManager.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/IEventHandler.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "library/common/Random.h"
#include "library/common/UEC.h"
#include "platform/skin/SkinLibrary.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Window.h"
#include "tavlin_client/resources/ProgramResources.h"
#include "tests/library/client/render/RenderTestSupport.h"
#include "tests/library/client/resource/ScriptedFigureResources.h"
#include "tests/library/client/scene/SceneTestSupport.h"
#include "tests/library/client/ui/ProgramHome.h"
#include "tests/support/MessagePump.h"

namespace tavlin::test {

// The own member's id, also given to ProgramHome; the other two exist only through the events a
// test sends.
inline constexpr int32_t kSelf = 1000;
inline constexpr int32_t kAna = 2000;
inline constexpr int32_t kBo = 3000;

// The name tags asked for, by figure: name, icon only, icon and text.
struct TagRequest {
    std::string name;
    bool iconOnly = false;
    bool iconAndText = false;
};

// Notes each name tag request and hands back null, so no overlay is built by this factory.
class RecordingOverlays : public SceneOverlayFactory {
public:
    std::unique_ptr<SceneOverlay> MakeNameTag(SceneSprite& scene, const std::string& name, bool iconOnly,
                                              bool iconAndText) override {
        // Keyed by the figure, so a second request for the same figure replaces the first.
        tags[scene.mId] = TagRequest{name, iconOnly, iconAndText};
        return nullptr;
    }
    std::unique_ptr<PetNotice> MakePetNotice(SceneSprite&) override { return nullptr; }
    std::map<int32_t, TagRequest> tags;
};

// The requests the room sends and the answers it gets from other modules.
class RoomRequests : public IEventHandler {
public:
    // The event carries pointers to the sender's data; each request is copied so that it can still
    // be read after the sender has gone on.
    void Handle(Event* event) override {
        switch (event->GetCode()) {
            case LEC::GetPlayerUsingItem:
                items.push_back(*PointerParam<PlayerUsingItemReq>(event->GetUserData()));
                return;
            case LEC::GetChatAnimation:
                animations.push_back(*PointerParam<ChatAnimationsReq>(event->GetUserData()));
                return;
            case LEC::SendChatInf:
                sent.push_back(*PointerParam<ClientChatInf>(event->GetUserData()));
                return;
            case LEC::ClearRoom:
                ++clears;
                return;
            case LEC::IsPetPlayerShow:
                // Writes the answer only when it is yes, so the asker has to start its bool at
                // false.
                if (petShown.count(*PointerParam<int32_t>(event->GetUserData())) != 0) {
                    *PointerParam<bool>(event->GetPayload3()) = true;
                }
                return;
            default:
                return;
        }
    }
    std::vector<PlayerUsingItemReq> items;
    std::vector<ChatAnimationsReq> animations;
    std::vector<ClientChatInf> sent;
    int clears = 0;
    // A test adds the ids for which the pet question is to be answered with yes.
    std::set<int32_t> petShown;
};

// The render frame on a 1024 x 768 headless screen with sprites, z-order groups, the sample skin
// and the bubble pool.
class ChatRoomApp : public RenderApplication {
public:
    ChatRoomApp() : RenderApplication(SIZE{1024, 768}) { engine->SetViewerFactory(&CreateSceneViewer); }
    // The sprites go here, while the base class and the other managers still exist; members and
    // base are destroyed only after this body.
    ~ChatRoomApp() override { sprites.DeleteAllSprites(); }
    SpriteManager* GetSpriteManager() override { return &sprites; }
    Random* GetRandom() override { return &random; }
    WndZOrderManager* GetWndZOrderManager() override { return &zOrder; }
    SkinManager* GetSkinManager() override { return &skins; }
    // Null before SetUp makes the pool and again after TearDown drops it.
    BubbbleWndManager* GetBubbleWndManager() override { return bubbles.get(); }
    QueryChatManager* GetQueryChatManager() override { return queryChat; }
    ChatHandler* GetChatHandler() override { return chatHandler; }

    SpriteManager sprites{nullptr};
    WndZOrderManager zOrder;
    // Built from a constant rather than the time, so this adds no variation between runs.
    Random random{7};
    SkinManager skins;
    std::unique_ptr<BubbbleWndManager> bubbles;
    // Not owned: whoever sets one of these two handlers keeps it alive while the app may use it.
    QueryChatManager* queryChat = nullptr;
    ChatHandler* chatHandler = nullptr;
};

// Shared by the whole program and not reset by SetUp, so a test that moves it has to put it back.
inline int64_t gRoomWallTime = 1797165296;  // 2026-12-13 12:34:56 UTC
// Reads the variable at each call, so a changed time counts from the next reading on.
inline int64_t RoomWallClock() { return gRoomWallTime; }

// Member 1000 ("me") signed in with the own figure on the desktop, the Chinese strings, the sample
// skin, time zone UTC, the chat log and the item map; the room is made by Enter.
class ChatRoomFixture : public ::testing::Test {
protected:
    // The comma expression creates the cfg folder before its path reaches the resources. It relies
    // on home being declared, and therefore constructed, before resources.
    ChatRoomFixture()
        : resources((std::filesystem::create_directories(home.Path() + "cfg"), home.Path() + "cfg/")) {}

    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        resources::RegisterProgramResources();
        ui::SetStringLanguage(ui::kLanguageChinese);
        Helper::SetStringResourceSource([](int32_t id) { return ui::LoadString(id); });
        std::filesystem::create_directories(home.Path() + "res/skin/domains/1");
        // TAVLIN_SOURCE_DIR must be set, since a std::string cannot be made from the null that
        // getenv returns otherwise. The target folder has to exist before the copy.
        std::filesystem::copy_file(std::string(std::getenv("TAVLIN_SOURCE_DIR")) + "/assets/res/skin/domains/1/tavlin.urf",
                                   home.Path() + "res/skin/domains/1/tavlin.urf");
        ASSERT_TRUE(app.skins.LoadLocalSkinFile("res/skin/domains/1/tavlin.urf"));
        app.zOrder.Initialize();
        ASSERT_TRUE(app.engine->CreateDevice());
        app.clock.Start();
        InstallPiercedTargetWindows();
        app.bubbles = std::make_unique<BubbbleWndManager>();
        app.bubbles->Init();
        // This hook and the next capture the fixture, so TearDown must clear them before the
        // object goes.
        Helper::Hooks().itemInfoMap = [this] { return &items; };
        // Takes the place of a dialog: the text lands in prompts and nothing waits for a click.
        Helper::Hooks().promptBox = [this](const std::string& text, win::HWND, bool, uint32_t) {
            prompts.push_back(text);
        };
        SetSceneOverlayFactory(&overlays);
        resources.configs["000_shirt"] = "[Mesh]\nshirt.x=\n";
        // Registered before the desktop starts and the own figure is made, so requests sent by
        // those steps are recorded too.
        app.dispatcher.Register(EventType::Logic, &requests);
        DesktopLogic::ResetFirstLoadForTests();
        DesktopLogic::Instance()->SetFigureResources(&resources);
        DesktopLogic::Instance()->Init();
        // The log and the room read the same clock, which is why tests can expect 12:34:56 in
        // every header.
        ChatMessageLogger::Create()->SetClock(&RoomWallClock);
        ChatLogic::SetWallClock(&RoomWallClock);
        // The remembered day and the send guard belong to the classes, not to a room, and would
        // carry over from an earlier test in the process.
        ChatLogic::ForgetDayForTests();
        ChatInputWnd::ResetSendGuardForTests();
        MakeOwnFigure();
    }
    void TearDown() override {
        // The room goes first, while the desktop, the log and the dispatcher it works with are
        // still there.
        Leave();
        DesktopLogic::Fini();
        app.Tick(33);
        ChatMessageLogger::Destroy();
        ChatLogic::SetWallClock(nullptr);
        // requests is declared after app and so destroyed before it; the dispatcher must not keep
        // a pointer to it.
        app.dispatcher.UnregisterAll(&requests);
        app.bubbles->Release();
        app.bubbles.reset();
        for (win::HWND hwnd : win::GetTopLevelWindows()) {
            // Removes windows a test left open; the main window is spared because it belongs to
            // the app.
            if (hwnd != app.mainWindow) win::DestroyWindow(hwnd);
        }
        Pump();
        app.zOrder.Uninitialize();
        app.skins.Release();
        skin::SkinLibrary::Instance().ExitSkin();
        DesktopFigureLookup::Set(nullptr);
        SceneLogic::SetSelfRoleNameSource(nullptr);
        GetSessionHooks().isDefaultLoaded = nullptr;
        GetSessionHooks().defaultBodyCard = nullptr;
        SetSceneOverlayFactory(nullptr);
        Helper::Hooks().itemInfoMap = nullptr;
        Helper::Hooks().promptBox = nullptr;
        Helper::SetStringResourceSource(nullptr);
        RemovePiercedTargetWindows();
    }

    static void Pump() { PumpLikeTheLoop(); }
    // Advances the app, then handles the window messages that the frame led to.
    void Tick(uint32_t milliseconds = 33) {
        app.Tick(milliseconds);
        Pump();
    }

    void MakeOwnFigure() {
        RoleInfo info;
        info.bodyType = 1;
        info.name = "me";
        // The record is a local passed by address, so it is valid only until this function ends.
        app.dispatcher.Send(MakeNetworkEvent(NEC::RoleInf, &info));
        std::vector<ItemInfo> worn{MakeItem(5, 1, 3, "shirt")};
        app.dispatcher.Send(MakeNetworkEvent(NEC::UsingItemInf, &worn));
        // Figure resources arrive only when the script answers; the events queued by that are then
        // dispatched, which completes the figure.
        resources.AnswerAll();
        app.dispatcher.DispatchAll();
    }
    // The room entered and its identity window shown by its thread. Shown after the input window, it
    // takes the activation: the input window and its edit get it back, as when it comes first.
    void Enter() {
        room = std::make_unique<ChatLogic>();
        room->EnterRoom();
        win::HWND identity = nullptr;
        // Waits up to 30 seconds. On a timeout identity stays null and the focus step below is
        // skipped without a failure.
        PumpUntil([&] { return (identity = room->GetIdentityWindow()) != nullptr; }, std::chrono::seconds(30),
                  &ui::WalkPreTranslateTree);
        ChatInputWnd* input = room->GetInputWnd();
        if (identity && win::GetActiveWindow() == identity && input && input->GetSafeHwnd()) {
            win::SetActiveWindow(input->GetSafeHwnd());
            input->FocusEdit();
        }
        Pump();
    }
    void Leave() {
        // Makes a second call harmless: a test may leave by itself and TearDown calls this again.
        if (!room) return;
        room->LeaveRoom();
        room.reset();
        Pump();
    }
    void RoomInfo(int32_t roomId) {
        RoomInf inf{roomId, "demo room"};
        app.dispatcher.Send(MakeNetworkEvent(NEC::RoomInfo, &inf));
    }
    void Players(const std::vector<ChatPlayer>& players) {
        PlayerListInf inf{players};
        app.dispatcher.Send(MakeNetworkEvent(NEC::PlayerList, &inf));
    }
    // Answers the last items request with the shirt for every member asked for, and loads them.
    void AnswerItems(int32_t result = 0) {
        // A failed assertion returns from this helper only; the calling test runs on.
        ASSERT_FALSE(requests.items.empty());
        PlayerUsingItemRsp rsp;
        // The answer repeats the request's sequence number, which ties it to that request.
        rsp.seqId = requests.items.back().seqId;
        rsp.result = result;
        for (int32_t userId : requests.items.back().userIds) {
            rsp.players.push_back(PlayerItems{userId, {MakeItem(5, 1, 3, "shirt")}});
        }
        app.dispatcher.Send(MakeNetworkEvent(NEC::SetPlayerUsingItem, &rsp, &rsp.seqId, &rsp.result));
        resources.AnswerAll();
        app.dispatcher.DispatchAll();
    }
    // Enter, the room's notice, the own member, ana and bo with their figures.
    void EnterWithMembers() {
        Enter();
        RoomInfo(1);
        // Must come before AnswerItems, which expects an items request to have been recorded.
        Players({{kSelf, "me"}, {kAna, "ana"}, {kBo, "bo"}});
        AnswerItems();
    }
    void Leaves(int32_t userId) {
        PlayerLeaveInf inf{userId};
        app.dispatcher.Send(MakeNetworkEvent(NEC::PlayerLeave, &inf));
    }
    SceneSprite* Figure(int32_t userId) {
        SceneLogicAdapter* logic = DesktopLogic::Instance()->GetSceneLogic(userId);
        // Null when the member has no scene logic, for example before joining.
        return logic ? logic->GetSprite() : nullptr;
    }
    // Valid only between Enter and Leave, as it dereferences the room and its window.
    ChatInputWnd& Input() { return *room->GetInputWnd(); }
    // The texts of the input window's player list.
    std::vector<std::string> PlayerNames() {
        std::vector<std::string> names;
        ui::ComboBox& list = Input().GetPlayerList();
        for (int i = 0; i < list.GetCount(); ++i) {
            std::string text;
            list.GetLBText(i, text);
            names.push_back(text);
        }
        return names;
    }
    std::vector<std::string> AnimationNames() {
        std::vector<std::string> names;
        ui::ComboBox& list = Input().GetAnimationList();
        for (int i = 0; i < list.GetCount(); ++i) {
            std::string text;
            list.GetLBText(i, text);
            names.push_back(text);
        }
        return names;
    }
    // The kinds of the chat log's current records.
    std::vector<int32_t> LogKinds() {
        std::vector<int32_t> kinds;
        ChatMessageLogger* logger = ChatMessageLogger::GetInstance();
        for (int32_t i = 0; i < logger->GetMessageCount(); ++i) kinds.push_back(logger->GetMessage(i)->Type);
        return kinds;
    }
    bool Asks(int32_t code, int32_t userId) {
        // Starts at false, so a question nobody answers counts as no.
        bool answer = false;
        Helper::SendEvent(EventType::Logic, code, &userId, &answer);
        return answer;
    }

    // Declared first, so the program folder exists before the members below are built and outlasts
    // them.
    ProgramHome home{kSelf};
    ChatRoomApp app;
    ScriptedFigureResources resources;
    ItemInfoMap items;
    RecordingOverlays overlays;
    RoomRequests requests;
    std::vector<std::string> prompts;
    // Null until Enter and again after Leave.
    std::unique_ptr<ChatLogic> room;
};

}  // namespace tavlin::test
