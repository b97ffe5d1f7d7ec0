#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "library/client/chat/BubbbleWndManager.h"
#include "library/client/chat/BubbleFrameWnd.h"
#include "library/client/chat/ChatBubbleWndLogic.h"
#include "library/client/chat/ChatHandler.h"
#include "library/client/chat/ChatHooks.h"
#include "library/client/chat/ChatLogic.h"
#include "library/client/chat/ChatMessageLogger.h"
#include "library/client/chat/ChatMessageWnd.h"
#include "library/client/chat/FriendHtml.h"
#include "library/client/chat/QueryChatBoxes.h"
#include "library/client/chat/QueryChatDlg.h"
#include "library/client/chat/QueryChatManager.h"
#include "library/client/desktop/PlayerInfoWnd.h"
#include "library/client/net/ChatLinkman.h"
#include "library/client/desktop/DesktopLogic.h"
#include "library/client/desktop/PetNotifyMsgWnd.h"
#include "library/client/desktop/PetPageWnd.h"
#include "library/client/desktop/PetUserLogic.h"
#include "library/client/net/ItemInfoMap.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceLinkman.h"
#include "library/client/net/TvThreadManager.h"
#include "library/client/resource/PreloadRegistry.h"
#include "library/client/resource/ResourcePreloader.h"
#include "library/client/resource/SpriteEvent.h"
#include "library/client/scene/DesktopFigureLookup.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/Viewers.h"
#include "library/client/session/PresenceHandler.h"
#include "library/client/session/SessionHooks.h"
#include "library/client/studio/window/StudioWindowHooks.h"
#include "library/client/studio/window/TavlinWnd.h"
#include "library/client/ui/ImagePiercedWnd.h"
#include "library/client/ui/PiercedTargetWindow.h"
#include "library/client/ui/SkinManager.h"
#include "library/client/ui/WndMethod.h"
#include "library/client/ui/WndZOrderManager.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "library/common/RedirectUrl.h"
#include "library/common/IniConfig.h"
#include "library/common/InputManager.h"
#include "library/common/LEC.h"
#include "library/common/LoginStatus.h"
#include "library/common/NEC.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"
#include "library/common/UsingType.h"
#include "library/common/Random.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/gdi/WindowDc.h"
#include "platform/web/HeadlessEngine.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/client/desktop/TestDesktop.h"
#include "tests/library/client/desktop/XScreen.h"
#include "tests/library/client/net/LinkTestSupport.h"
#include "tests/library/client/scene/SampleSceneApp.h"
#include "tests/library/client/ui/ProgramHome.h"
#include "tests/platform/win/Xvfb.h"
#include "tools/samplegen/SampleItems.h"
#include "tools/samplegen/SampleSet.h"
#include "platform/ui/Constants.h"
#include "platform/ui/StringTable.h"
#include "tavlin_client/resources/ProgramResources.h"
#include "tools/testservice/ChatServer.h"
#include "tools/testservice/PresenceServer.h"
#include "tools/testservice/web/WebHost.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Pictures.h"

namespace tavlin::test {
namespace {

// The member signs in; the four others are pets in the presence script, each with an outfit there.
// The guest and bo also stand in the chat server's room, where their lines and figures are checked
// under the same ids.
constexpr int32_t kMember = 1000;
constexpr int32_t kGuest = 2000;
constexpr int32_t kBo = 3000;
constexpr int32_t kCy = 4000;
constexpr int32_t kDan = 5000;
constexpr int32_t kRoleNumber = 7;
constexpr const char* kSession = "demo-session";
constexpr uint32_t kTopColour = 0xFF2F6FD0;  // the sample top as lit from the front

// The sample scene's frame on a 1024 x 768 screen, with the input the sprites read, a seeded
// random source and z-order groups.
class DesktopApp : public SceneIntegrationApp {
public:
    // The viewer factory and the preloaders go in before the fixture creates the device and before
    // a figure is loaded, so that the first scene already finds them.
    DesktopApp(const std::string& folder, std::unique_ptr<win::DisplayBackend> backend)
        : SceneIntegrationApp(folder, win::SIZE{1024, 768}, std::move(backend)) {
        engine->SetViewerFactory(&CreateSceneViewer);
        InstallPreloaders(*resources);
        // Made in the body because input belongs to this class and is constructed only after the
        // base part; a manager made in the base constructor would get the address of an object not
        // yet built.
        manager = std::make_unique<SpriteManager>(&input);
    }
    InputManager* GetInputManager() override { return &input; }
    Random* GetRandom() override { return &random; }
    WndZOrderManager* GetWndZOrderManager() override { return &zOrder; }
    SkinManager* GetSkinManager() override { return &skins; }
    BubbbleWndManager* GetBubbleWndManager() override { return bubbles.get(); }
    QueryChatManager* GetQueryChatManager() override { return queryChat; }
    PresenceHandler* GetPresenceHandler() override { return presence; }

    // Neither pointer is owned. They stay null until a fixture or test puts its own object here,
    // and must be set back to null before that object dies.
    QueryChatManager* queryChat = nullptr;
    PresenceHandler* presence = nullptr;
    InputManager input;
    // The fixed seed makes the client's random choices repeat from run to run.
    Random random{7};
    WndZOrderManager zOrder;
    SkinManager skins;
    // Stays null until a fixture has loaded the skin and makes the pool, so GetBubbleWndManager
    // returns null in tests without chat.
    std::unique_ptr<BubbbleWndManager> bubbles;
};

// The chat room's answers: the chat is visible; the requests to draw the member's attention.
class ChatRoomAnswers : public IEventHandler {
public:
    // The asker passes the address of its own bool as the event's user data. Get returns a pointer
    // to that stored pointer, hence the two stars; it is tested for null before the answer is
    // written.
    void Handle(Event* event) override {
        if (event->GetCode() == LEC::IsChatIsVisible) {
            if (bool** visible = event->GetUserData().Get<bool*>()) **visible = true;
        } else if (event->GetCode() == LEC::FlashMessage) {
            ++flashes;
        }
    }
    // Counted up for the whole test, so a check compares the value before and after the step it
    // looks at.
    int flashes = 0;
};

// The sprite notices the sprite manager hands out.
class SpriteNotices : public ISpriteManagerListener {
public:
    // Keeps the pressed sprites in order, with repeats, so comparing the list with one sprite also
    // proves that nothing else was pressed.
    void OnSpriteEvent(Sprite* sprite, int32_t code) override {
        if (sprite && code == SpriteEvent::LeftBtnDown) pressed.push_back(sprite);
    }
    std::vector<Sprite*> pressed;
};

// Answers that the guest is shown through the pets, so that its figure shows.
class PetAnswer : public IEventHandler {
public:
    // The user id comes in the event's data and the answer goes into the bool that the third
    // payload points to. For other users the bool is left as the sender set it, which is why ana's
    // figure stays after a chat while bo's goes.
    void Handle(Event* event) override {
        if (event->GetCode() != LEC::IsPetPlayerShow) return;
        const int32_t* userId = PointerParam<int32_t>(event->GetUserData());
        if (userId && *userId == kGuest) {
            *PointerParam<bool>(event->GetPayload3()) = true;
        }
    }
};

// The stand-in presence server with the sample set: the member wears outfit 1 and idles with
// "idle", "wave" and "walk".
testservice::PresenceScript SampleScript(const std::string& folder) {
    // Reads the ini from the sample set under the program folder, so the set must have been
    // written before this is called.
    const IniConfig ini(folder + "sample/items.ini");
    const auto items = samplegen::ReadSampleItems(ini);
    testservice::PresenceScript script;
    script.accountId = kMember;
    script.sessionId = kSession;
    script.role.userId = kMember;
    script.role.bodyType = 1;
    script.role.value3 = kRoleNumber;
    script.role.name = "demo";
    script.usingItems = samplegen::ReadSampleOutfit(ini, "outfit1");
    script.idleAnimations.basic = samplegen::FindSampleItem(items, "idle");
    // The order here is the order the server reports. "walk" is the animation whose file the retry
    // test takes away, which leaves "idle" and "wave" to play.
    for (const char* name : {"wave", "walk"}) script.idleAnimations.extras.push_back(samplegen::FindSampleItem(items, name));
    // The outfits are looked up by section name in the same ini. The guest and dan share outfit 2,
    // so their figures cannot be told apart by clothing.
    script.memberOutfits[kGuest] = samplegen::ReadSampleOutfit(ini, "outfit2");
    script.memberOutfits[kBo] = samplegen::ReadSampleOutfit(ini, "outfit3");
    script.memberOutfits[kCy] = samplegen::ReadSampleOutfit(ini, "outfit4");
    script.memberOutfits[kDan] = samplegen::ReadSampleOutfit(ini, "outfit2");
    script.pets = {{kGuest, "ana"}, {kBo, "bo"}, {kCy, "cy"}, {kDan, "dan"}};
    for (const auto& [id, item] : items) {
        if (item.GetItemType() == 8) script.items.push_back(item);  // props are always asked for
    }
    script.chatAnimations.push_back(samplegen::FindSampleItem(items, "wave"));
    return script;
}

// Declared ahead because the fixture's bubble check uses both, while their definitions follow the
// fixture.
bool Near(uint32_t a, uint32_t b, int tolerance);
uint32_t At(const std::vector<uint32_t>& screen, int32_t x, int32_t y);

// Leaves the headless screen behind, once every window is gone.
struct HeadlessAtEnd {
    ~HeadlessAtEnd() { win::UseDisplayBackend(win::CreateHeadlessBackend()); }
};

// Member 1000 signs in to the stand-in presence server through the real presence link; the desktop
// figures load the sample set from the program folder. On the headless screen, or on an Xvfb of
// its own (no compositor runs there).
class DesktopIntegrationTest : public LoopbackTest {
protected:
    // Members are initialised in the order they are declared, not in the order written here: the
    // Xvfb comes first, so OnX can already be asked when the app's backend is chosen. If the X
    // server did not start, its name is empty and the app gets a null backend, as in the headless
    // tests.
    explicit DesktopIntegrationTest(bool onXvfb = false)
        : xvfb(onXvfb ? std::make_unique<Xvfb>("1024x768x24") : nullptr),
          written(samplegen::WriteSampleSet(home.Path(), false)),
          app(home.Path(), OnX() ? win::CreateX11Backend(xvfb->Name()) : nullptr) {
        EXPECT_TRUE(written);
        EXPECT_TRUE(app.engine->CreateDevice());
        app.clock.Start();
        InstallPiercedTargetWindows();
        // The hook captures this fixture, so the destructor clears it; otherwise a later test
        // would be handed a destroyed map. The map is empty unless a derived fixture fills it.
        Helper::Hooks().itemInfoMap = [this] { return &items; };
        PreloadRegistry::Install();
        app.dispatcher.Register(EventType::Logic, &petAnswer);
        app.manager->AttachListener(&notices);
        // First-load state can be left over from an earlier test in the same process, so it is
        // reset before Init.
        DesktopLogic::ResetFirstLoadForTests();
        DesktopLogic::Instance()->Init();
    }
    ~DesktopIntegrationTest() override {
        // The bubble placement goes first, then the bubble pool, then the skins: the reverse of
        // the order in which StartChat sets them up. The pool may be null, because not each test
        // starts a chat.
        chatBubbles.reset();
        if (app.bubbles) app.bubbles->Release();
        app.bubbles.reset();
        app.skins.Release();
        app.dispatcher.UnregisterAll(&chatRoom);
        DesktopLogic::Fini();
        // One more tick after the desktop logic has ended lets tasks it left behind run while the
        // item map hook and the sprite listener are still in place.
        app.Tick(33);
        app.manager->DetachListener(&notices);
        app.dispatcher.UnregisterAll(&petAnswer);
        Helper::Hooks().itemInfoMap = nullptr;
        PreloadRegistry::Clear();
        // These sources are process-wide. Clearing them keeps the next fixture from reaching into
        // objects of this one.
        DesktopFigureLookup::Set(nullptr);
        SceneLogic::SetSelfRoleNameSource(nullptr);
        GetSessionHooks().isDefaultLoaded = nullptr;
        RemovePiercedTargetWindows();
    }
    void TearDown() override {
        // GoogleTest calls TearDown before the destructor, so the link is closed and the server
        // stopped while the app still exists. The transfers go before the web host they fetch
        // from.
        mLink.Fini();
        mServer.Stop();
        transfers.reset();
        web.Stop();
        LoopbackTest::TearDown();
    }

    // Connects, signs in and asks for the role record, as the presence handler does.
    void SignIn() {
        // A failed ASSERT here leaves only this function, not the test, so a broken sign-in shows
        // again at the caller's next wait.
        ASSERT_TRUE(mServer.Start());
        int32_t port = mServer.Port();
        std::string host = "127.0.0.1";
        SendLogic(app.dispatcher, LEC::ConnectPresenceServer, &port, {}, &host);
        // Each step waits until its answer has been handled before the next request goes out:
        // first the connection, then the login reply. The role record asked for last is not waited
        // for; callers run frames until the figure shows it.
        ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
        LoginPresenceReq login{kMember, kSession};
        SendLogic(app.dispatcher, LEC::LoginPresence, &login);
        ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
        SendLogic(app.dispatcher, LEC::RoleInfoReq);
    }
    // False both when no Xvfb was asked for and when one was asked for but did not start, which is
    // what the Xvfb tests check before they skip.
    bool OnX() const { return xvfb && !xvfb->Name().empty(); }
    // The sample skin in force, the bubble pool and the chat room's bubble placement.
    void StartChat() {
        // The skin is copied from the source tree into the program folder and then loaded by its
        // relative path. TAVLIN_SOURCE_DIR must be set: getenv returns null otherwise, and a
        // std::string cannot be built from null.
        const std::string skin = "res/skin/domains/1/tavlin.urf";
        std::filesystem::create_directories(home.Path() + "res/skin/domains/1");
        std::filesystem::copy_file(std::string(std::getenv("TAVLIN_SOURCE_DIR")) + "/assets/" + skin, home.Path() + skin,
                                   std::filesystem::copy_options::overwrite_existing);
        // The skin is loaded before the bubble pool is initialised, so that the pool finds it in
        // force.
        ASSERT_TRUE(app.skins.LoadLocalSkinFile(skin));
        app.bubbles = std::make_unique<BubbbleWndManager>();
        app.bubbles->Init();
        app.dispatcher.Register(EventType::Logic, &chatRoom);
        chatBubbles = std::make_unique<ChatBubbleWndLogic>();
    }
    // The point above the figure's head, as the chat room passes it.
    win::POINT Head(int32_t userId) {
        // The figure must exist already, since the result of Figure is not tested here. The casts
        // drop the fraction: 863.7 becomes 863.
        dx::D3DXVECTOR2 pop;
        Figure(userId)->GetHeadPopPoint(pop);
        return win::POINT{static_cast<int32_t>(pop.x), static_cast<int32_t>(pop.y)};
    }
    // Both figures idle, then an own public line, the guest's public line and a private line between
    // two others over the guest, the bubbles fully faded in and stacked.
    void ShowThreeBubbles() {
        SignIn();
        const IniConfig ini(home.Path() + "sample/items.ini");
        const auto sample = samplegen::ReadSampleItems(ini);
        // The own figure must idle before its head point is read for the bubbles.
        ASSERT_TRUE(RunUntil([&] { return IdlesBasic(kMember, samplegen::FindSampleItem(sample, "idle").templateId); }));
        RoleInfo guest;
        guest.userId = kGuest;
        guest.bodyType = 2;
        guest.name = "guest";
        // The guest is added straight to the desktop logic, with its outfit read from the ini, so
        // this does not depend on the server sending a second member.
        DesktopLogic::Instance()->AddPlayer(guest, samplegen::ReadSampleOutfit(ini, "outfit2"));
        ASSERT_TRUE(RunUntil([&] { return Dressed(kGuest); }));
        StartChat();
        // Both flags differ between the public lines and the private one. The guest gets two lines
        // so that its bubbles have to stack, and ExpectBubblesOverHeads checks that both are
        // there.
        chatBubbles->ShowBubbleFrame(kMember, Head(kMember), "你好!", false, true);
        chatBubbles->ShowBubbleFrame(kGuest, Head(kGuest), "今天一起去公园散步吗?", false, true);
        chatBubbles->ShowBubbleFrame(kGuest, Head(kGuest), "          ", true, false);
        // 120 frames of 33 ms are about 4 seconds of the client clock, time for the fade and the
        // stacking to end.
        for (int frame = 0; frame < 120; ++frame) Frame();
    }
    // Every bubble is above its figure's head, with the desktop just beside its frame.
    void ExpectBubblesOverHeads(const std::vector<uint32_t>& screen) {
        for (int32_t userId : {kMember, kGuest}) {
            const auto* bubbles = chatBubbles->GetUserBubbles(userId);
            ASSERT_NE(bubbles, nullptr);
            for (BubbleFrameWnd* bubble : *bubbles) {
                win::RECT rect{};
                win::GetWindowRect(bubble->GetSafeHwnd(), &rect);
                // A bubble ends at least 20 pixels above the head point, with 2 pixels of slack:
                // for a head at y 500 the bottom may be at most 482.
                EXPECT_LE(rect.bottom, Head(userId).y - 20 + 2) << userId;
                // One pixel inside the top-left corner the bubble's window is transparent, so the
                // exact desktop colour must show there.
                EXPECT_EQ(At(screen, rect.left + 1, rect.top + 1), kDesktopColour) << userId;
                // The body is probed 6 pixels above the middle: a bubble from y 400 to 460 is read
                // at y 424. A colour near the desktop's would mean that no bubble was drawn.
                const int32_t middle = (rect.top + rect.bottom) / 2 - 6;
                EXPECT_FALSE(Near(At(screen, (rect.left + rect.right) / 2, middle), kDesktopColour, 8)) << userId;
            }
        }
        EXPECT_EQ(chatBubbles->GetUserBubbles(kGuest)->size(), 2u);
    }
    // Handles the window messages, the sprites' input first (it records keys and the mouse).
    void Pump() {
        // The input manager sees each message before it is dispatched, and returning false lets
        // the message go on to its window. Without that the sprites would read a stale mouse.
        PumpMessages([this](win::MSG* msg) {
            app.input.PreTranslateMsg(*msg);
            app.input.PreDispatchMsg(*msg);
            return false;
        });
    }
    // Files missing from the program folder come from the stand-in's web host, which lacks the one
    // given (404); that one is taken out of the program folder.
    void FetchFromWebHost(const std::string& lacking) {
        // Call this before SignIn: once the figure has loaded the file from the program folder,
        // taking it away would no longer cause a request.
        ASSERT_TRUE(samplegen::WriteSampleSet(webFolder.Path(), true));
        ASSERT_TRUE(web.Start());
        web.SetFailure("/" + samplegen::WebPath(lacking), {testservice::Failure::NotFound, {}, 0});
        TransferSettings settings;
        // The host is asked for through a function, so the transfers use the address the running
        // web host reports. The constant in place of a random number makes each run alike.
        settings.webHost = [this] { return web.GetHostOption(); };
        settings.nextRandom = [] { return 1; };
        settings.localFolder = home.Path();
        transfers = std::make_unique<TvThreadManager>(settings);
        // Downloads the app's services would handle go to the transfer manager instead; returning
        // true reports them as taken. Their results reach the listeners later, when Frame calls
        // DeliverResults.
        app.services.forward = [this](const std::string& webPath, const std::string& localPath,
                                      DownloadCallbackListener& listener) {
            transfers->DownloadResource(webPath, localPath, &listener);
            return true;
        };
        // With the local copy gone and a 404 on the host, the file cannot be had from either
        // place.
        std::filesystem::remove(home.Path() + lacking);
    }
    int WebRequests(const std::string& localPath) {
        int count = 0;
        // Adds 1 for each request whose path matches, failed ones included, so a first attempt and
        // its retries all count.
        for (const auto& request : web.GetRequests()) count += request.path == "/" + samplegen::WebPath(localPath);
        return count;
    }
    // One frame of the given client-clock milliseconds: the network's blocks (waiting briefly for
    // them), window messages, tasks, transfers, loads, sprites, drawing and queued events.
    void Frame(uint32_t milliseconds = 33) {
        // Waits at most 2 ms and ignores the result, because a frame without network traffic is
        // normal.
        TickWhenDelivered(mLink, 2);
        Pump();
        if (transfers) transfers->DeliverResults();
        app.Tick(milliseconds);
        app.services.Tick();
        // Sprites always advance by 33 ms, whatever the argument. Frame(250) moves the client
        // clock by 250 ms, which makes long retry delays pass quickly without big jumps in the
        // animations.
        app.manager->Update(33);
        app.manager->Render();
        // Dispatching comes last, so events queued during the frame have been handled by the time
        // a test looks at the result.
        app.dispatcher.DispatchAll();
    }
    bool RunUntil(const std::function<bool()>& done, int frames = 600) {
        // The condition is asked before each frame, so one that already holds costs no frame. It
        // is asked once more at the end, so it must bear repeated calls. 600 frames of 33 ms give
        // up after 19.8 seconds of client time.
        for (int frame = 0; frame < frames && !done(); ++frame) Frame();
        return done();
    }
    SceneSprite* Figure(int32_t userId) {
        // Null means that the user has no figure on the desktop; the tests use this to check that
        // a member has gone.
        SceneLogicAdapter* logic = DesktopLogic::Instance()->GetSceneLogic(userId);
        return logic ? logic->GetSprite() : nullptr;
    }
    bool Dressed(int32_t userId) {
        SceneSprite* sprite = Figure(userId);
        RoleSprite* role = sprite ? sprite->GetFirstRoleSprite() : nullptr;
        // A role that has finished loading without items is still undressed and does not count.
        return role && !role->IsLoading() && role->GetRole() && !role->GetRole()->mItems.Empty();
    }
    // The basic idle animation plays on the figure.
    bool IdlesBasic(int32_t userId, int32_t basicId) {
        PlayerAnimationLogic* player = DesktopLogic::Instance()->GetPlayerAnimation(userId);
        SceneSprite* sprite = Figure(userId);
        // The animation id alone is not enough: the role sprite must also report that it is
        // playing, so a chosen animation that has not started is not taken for idling.
        return player && player->GetAnmationId() == basicId && sprite && sprite->GetFirstRoleSprite() &&
               sprite->GetFirstRoleSprite()->IsAnimationPlaying();
    }
    void Click(win::POINT point, win::MouseButton button = win::MouseButton::Left) {
        // The move comes first so that the press and the release both fall on the point. After the
        // messages are pumped, an update of 0 ms makes the sprites act on the recorded input
        // without advancing their animations.
        win::InjectMouseMove(point);
        win::InjectMouseButton(button, true);
        win::InjectMouseButton(button, false);
        Pump();
        app.manager->Update(0);
    }

    std::unique_ptr<Xvfb> xvfb;  // outlives every window
    // Members are destroyed in reverse order: the app and what follows it go first, then this
    // switches to the headless backend, and the X server ends last. Moving it above xvfb or below
    // app would break that.
    HeadlessAtEnd headlessAtEnd;
    ProgramHome home{kMember};
    // Initialised from home's path, and so declared after it; the members below that read the
    // sample files rely on the set being written here.
    bool written;
    DesktopApp app;
    // Stands after the app, which is given the display backend, so the desktop window opens on
    // that screen and is gone before the app is.
    Desktop desktop{win::SIZE{1024, 768}};
    ItemInfoMap items;
    PetAnswer petAnswer;
    SpriteNotices notices;
    // SampleScript reads the ini while this member is being built, so it must stay below written.
    testservice::PresenceServer mServer{SampleScript(home.Path())};
    TempFolder webFolder;
    testservice::WebHost web{webFolder.Path()};
    std::unique_ptr<TvThreadManager> transfers;
    // Needs the app's dispatcher, so it must come after app and is destroyed before it.
    PresenceLinkman mLink{app.dispatcher};
    ChatRoomAnswers chatRoom;
    std::unique_ptr<ChatBubbleWndLogic> chatBubbles;
};

// Compares the blue, green and red bytes one by one and ignores alpha. Against 0xFF2F6FD0 with a
// tolerance of 40, red may be 7 to 87, green 71 to 151 and blue 168 to 248; one channel outside
// its range is enough to fail.
bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
}

// Rows are 1024 pixels wide: x 696, y 468 is index 468 * 1024 + 696 = 479928. Nothing checks the
// range, so callers must keep the point on the screen.
uint32_t At(const std::vector<uint32_t>& screen, int32_t x, int32_t y) { return screen[y * 1024 + x]; }

// The screen pixels of the figure's window that are not the desktop, counted by colour: the top
// both outfits wear, and anything else.
struct FigureCensus {
    int top = 0;
    int other = 0;
};

// The right and bottom edges are excluded, as usual for a window rectangle. Pixels within 4 of the
// desktop colour are skipped and each remaining one is counted once, as top or as other. Whatever
// covers the figure is counted too, since this reads the finished screen and not one window.
FigureCensus Count(const std::vector<uint32_t>& screen, const win::RECT& window) {
    FigureCensus census;
    for (int32_t y = window.top; y < window.bottom; ++y) {
        for (int32_t x = window.left; x < window.right; ++x) {
            const uint32_t pixel = At(screen, x, y);
            if (Near(pixel, kDesktopColour, 4)) continue;
            (Near(pixel, kTopColour, 40) ? census.top : census.other) += 1;
        }
    }
    return census;
}

// The desktop shows around the figure's window and in its corners; inside, the figure.
void ExpectFigureOnDesktop(const std::vector<uint32_t>& screen, const win::RECT& window) {
    // Probes 4 pixels outside the four sides and just inside the two left corners, for the exact
    // desktop colour. The outer points must be on the screen and clear of other windows.
    const int32_t middle = (window.top + window.bottom) / 2, centre = (window.left + window.right) / 2;
    for (auto [x, y] : {std::pair{window.left - 4, middle}, {window.right + 4, middle}, {window.left + 1, window.top + 1},
                        {window.left + 1, window.bottom - 2}, {centre, window.top - 4}, {centre, window.bottom + 4}}) {
        EXPECT_EQ(At(screen, x, y), kDesktopColour) << x << "," << y;
    }
    const FigureCensus census = Count(screen, window);
    // Lower bounds, not exact counts, because the pixels covered depend on the pose the animation
    // has reached.
    EXPECT_GT(census.top, 300);  // the blue of the striped top
    EXPECT_GT(census.other, 500);
}

win::RECT WindowOf(SceneSprite* sprite) {
    win::RECT rect{};
    win::GetWindowRect(sprite->GetHwnd(), &rect);
    return rect;
}

TEST_F(DesktopIntegrationTest, AfterSignInTheOwnFigureIdlesInItsOutfitBesideAnAddedMember) {
    SignIn();
    const IniConfig ini(home.Path() + "sample/items.ini");
    const auto sample = samplegen::ReadSampleItems(ini);
    const int32_t basic = samplegen::FindSampleItem(sample, "idle").templateId;
    ASSERT_TRUE(RunUntil([&] { return IdlesBasic(kMember, basic); }));
    // Comparing the whole list proves that one request was sent, and that it carried the number
    // from the role record.
    EXPECT_EQ(mServer.IdleRequestNumbers(), std::vector<int32_t>{kRoleNumber});
    SceneSprite* own = Figure(kMember);
    // On the 1024 x 768 screen the figure's position is 200 pixels from the right edge and 300
    // from the bottom.
    EXPECT_EQ(own->GetPositionX(), 824);
    EXPECT_EQ(own->GetPositionY(), 468);

    RoleInfo guest;
    guest.userId = kGuest;
    guest.bodyType = 2;
    guest.name = "guest";
    DesktopLogic::Instance()->AddPlayer(guest, samplegen::ReadSampleOutfit(ini, "outfit2"));
    ASSERT_TRUE(RunUntil([&] { return Dressed(kGuest); }));
    // Dressed says only that the role is loaded; a few more frames get it drawn before the screen
    // is read.
    for (int frame = 0; frame < 3; ++frame) Frame();
    SceneSprite* other = Figure(kGuest);
    // The added member stands 128 pixels to the left of the own figure (824 - 128 = 696) at the
    // same height.
    EXPECT_EQ(other->GetPositionX(), 696);
    EXPECT_EQ(other->GetPositionY(), 468);

    const std::vector<uint32_t> screen = win::ComposeScreen(win::SIZE{1024, 768});
    EXPECT_TRUE(gdi::WriteScreenPng(PicturePath("desktop_figures.png")));
    const win::RECT ownWindow = WindowOf(own), otherWindow = WindowOf(other);
    // The own window begins one pixel left of its figure's position, the guest's exactly at it.
    EXPECT_EQ(ownWindow.left, 823);
    EXPECT_EQ(otherWindow.left, 696);
    ExpectFigureOnDesktop(screen, ownWindow);
    ExpectFigureOnDesktop(screen, otherWindow);

    // A transparent pixel lets the click through to the desktop; the figure's own pixels take it.
    Click(win::POINT{ownWindow.left + 1, ownWindow.top + 1});
    EXPECT_EQ(Desktop::Clicks(), 1);
    EXPECT_TRUE(notices.pressed.empty());
    const win::POINT onFigure{(ownWindow.left + ownWindow.right) / 2, (ownWindow.top + ownWindow.bottom) / 2};
    // Makes sure that the chosen point is drawn before it is clicked; on a transparent pixel the
    // click would go to the desktop and the checks below would fail for the wrong reason.
    ASSERT_FALSE(Near(At(screen, onFigure.x, onFigure.y), kDesktopColour, 4));
    Click(onFigure);
    // The count is still 1 from the first click, so the figure kept the second one to itself.
    EXPECT_EQ(Desktop::Clicks(), 1);
    EXPECT_EQ(notices.pressed, std::vector<Sprite*>{own});
}

TEST_F(DesktopIntegrationTest, AnIdleAnimationTheWebHostLacksIsAskedForFiveTimesMoreWhileTheOthersPlay) {
    const std::string walkFile = "res/animation/fwalk.x";
    // Comes before the sign-in, which is what starts the loading of the idle animations.
    FetchFromWebHost(walkFile);
    SignIn();
    const auto sample = samplegen::ReadSampleItems(IniConfig(home.Path() + "sample/items.ini"));
    const int32_t basic = samplegen::FindSampleItem(sample, "idle").templateId;
    const int32_t wave = samplegen::FindSampleItem(sample, "wave").templateId;
    ASSERT_TRUE(RunUntil([&] { return IdlesBasic(kMember, basic); }));
    // The retries come 1, 2, 4, 8 and 16 s after each failure: 40 s of the client clock cover them.
    for (int frame = 0; frame < 160; ++frame) Frame(250);
    // The first request and its five retries.
    EXPECT_EQ(WebRequests(walkFile), 6);
    EXPECT_TRUE(mLog->Contains("idle animation given up after its retries"));
    const IdlePlayerInfo* idles = DesktopLogic::Instance()->GetIdleLogic().Find(kMember);
    ASSERT_NE(idles, nullptr);
    // The animation given up is neither pending nor ready, so the idle logic no longer waits for
    // it.
    EXPECT_TRUE(idles->mPendingIds.empty());
    std::vector<int32_t> ready = idles->mReadyIds;
    // Sorted because the order in which animations become ready depends on their loading; the
    // expected list relies on the basic id being the smaller one.
    std::sort(ready.begin(), ready.end());
    EXPECT_EQ(ready, (std::vector<int32_t>{basic, wave}));
    // Another 10 seconds of client time show that no late retry was still scheduled.
    for (int frame = 0; frame < 40; ++frame) Frame(250);
    EXPECT_EQ(WebRequests(walkFile), 6);  // never again
}

TEST_F(DesktopIntegrationTest, RecordsPushedBeforeTheLoginReplyAreDroppedUntilItArrives) {
    using P = PresenceProtocol;
    const testservice::PresenceScript script = SampleScript(home.Path());
    // An empty list of answers makes the server take the login request and stay silent, which
    // holds the client between connected and signed in.
    mServer.Expect(P::C_REQ_LOGIN_PRESENCE, [](const std::string&) { return std::vector<std::string>{}; });
    std::vector<int32_t> delivered;
    // Records the code of each network event, so a record that is dropped can be told from one
    // that is passed on.
    EventProbe probe(app.dispatcher, EventType::Network, [&](Event* event) { delivered.push_back(event->GetCode()); });
    ASSERT_TRUE(mServer.Start());
    int32_t port = mServer.Port();
    std::string host = "127.0.0.1";
    SendLogic(app.dispatcher, LEC::ConnectPresenceServer, &port, {}, &host);
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    LoginPresenceReq login{kMember, kSession};
    SendLogic(app.dispatcher, LEC::LoginPresence, &login);
    // The server must have the login request before the records are pushed; otherwise they might
    // arrive before the client has even asked to sign in.
    ASSERT_TRUE(mServer.WaitForBodies(1, kWaitMs));

    // The records travel in one frame, so a single delivery brings them all and the wait below
    // covers them together.
    ASSERT_TRUE(mServer.SendFrame(testservice::CommandBody()
                                      .Add(P::S_INF_ROLE, RoleInf{script.role})
                                      .Add(P::S_INF_USING_ITEMS, UsingItemsInf{script.usingItems})
                                      .Add(P::S_RSP_GET_IDLE_ANIMATION,
                                           IdleAnimationRsp{script.idleAnimations.basic, script.idleAnimations.extras})
                                      .Add(P::S_INF_NOTIFY_USER, NotifyUserInf{"before sign-in", 0})
                                      .Add(P::S_INF_VERSION, VersionInf{"9.9.9"})
                                      .Bytes()));
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    for (int frame = 0; frame < 10; ++frame) Frame();
    // The connection is the sole event so far: none of the pushed records came through, and ten
    // frames later there is still no figure.
    EXPECT_EQ(delivered, std::vector<int32_t>{NEC::PresenceConnected});
    EXPECT_EQ(Figure(kMember), nullptr);

    // Now the held-back reply is sent by hand. The role record is then asked for as in SignIn, and
    // the figure appears in the ordinary way.
    ASSERT_TRUE(mServer.Notify(P::S_RSP_LOGIN_PRESENCE, LoginPresenceRsp{0, 0}));
    ASSERT_TRUE(TickWhenDelivered(mLink, kWaitMs));
    EXPECT_EQ(delivered.back(), NEC::LoginPresence);
    SendLogic(app.dispatcher, LEC::RoleInfoReq);
    const auto sample = samplegen::ReadSampleItems(IniConfig(home.Path() + "sample/items.ini"));
    ASSERT_TRUE(RunUntil([&] { return IdlesBasic(kMember, samplegen::FindSampleItem(sample, "idle").templateId); }));
}

TEST_F(DesktopIntegrationTest, ChatLinesShowBubblesOverTheFiguresHeads) {
    ShowThreeBubbles();
    const std::vector<uint32_t> screen = win::ComposeScreen(win::SIZE{1024, 768});
    EXPECT_TRUE(gdi::WriteScreenPng(PicturePath("bubbles.png")));
    ExpectBubblesOverHeads(screen);
}

// The chat room against the stand-in presence and chat servers: the host notice, connection, login,
// room and members; lines, the member's own line, leaving and a dropped link.
class ChatRoomIntegrationTest : public DesktopIntegrationTest {
protected:
    explicit ChatRoomIntegrationTest(bool onXvfb = false) : DesktopIntegrationTest(onXvfb) {
        // The strings are registered and the language chosen before the source is set, because the
        // tests compare prompts with their Chinese text.
        resources::RegisterProgramResources();
        ui::SetStringLanguage(ui::kLanguageChinese);
        Helper::SetStringResourceSource([](int32_t id) { return ui::LoadString(id); });
        InstallChatHooks();
        ChatMessageLogger::Create();
        // Keeps the prompt's text instead of opening a box, which nobody would close. Tests
        // compare the whole list, so an unexpected prompt fails them too.
        Helper::Hooks().promptBox = [this](const std::string& text, win::HWND, bool, uint32_t) {
            prompts.push_back(text);
        };
    }
    ~ChatRoomIntegrationTest() override {
        // The handler ends first, while the message log, the strings and the chat hooks it may use
        // are still there. The base destructor, which takes down the desktop, runs after this
        // body.
        handler.Fini();
        ChatMessageLogger::Destroy();
        Helper::Hooks().promptBox = nullptr;
        Helper::SetStringResourceSource(nullptr);
        RemoveChatHooks();
    }
    void TearDown() override {
        // The chat link closes before its server stops; the presence side follows in the base, in
        // the same order.
        chatLink.Fini();
        chatServer.Stop();
        DesktopIntegrationTest::TearDown();
    }
    void ChatFrame() {
        // Frame serves only the presence link. Once a chat link is open, tests must run ChatFrame
        // or RunChatUntil, or the chat server's blocks are never handled.
        TickWhenDelivered(chatLink, 2);
        Frame();
    }
    bool RunChatUntil(const std::function<bool()>& done, int frames = 600) {
        for (int frame = 0; frame < frames && !done(); ++frame) ChatFrame();
        return done();
    }
    // Null when there is no room, or when the handler's room is of another type.
    ChatLogic* Room() { return dynamic_cast<ChatLogic*>(handler.GetRoom()); }
    // Signed in with the own figure idling, the skin and bubbles ready, the session in the room with
    // ana and bo dressed on the desktop.
    void EnterRoom() {
        ReadyForTheRoom();
        // The host notice comes over the presence link and names the chat server; the handler
        // connects, logs in and adds the members from there. Waiting for both to be dressed means
        // their figures can be drawn and clicked.
        ASSERT_TRUE(mServer.PushChatHost(RoomHost()));
        ASSERT_TRUE(RunChatUntil([&] { return Room() && Dressed(kGuest) && Dressed(kBo); }));
        // About a second of client time for the figures and their windows to settle.
        for (int frame = 0; frame < 30; ++frame) ChatFrame();
    }
    // Signed in with the own figure idling, the skin and bubbles ready and the chat server listening.
    void ReadyForTheRoom() {
        SignIn();
        const auto sample = samplegen::ReadSampleItems(IniConfig(home.Path() + "sample/items.ini"));
        ASSERT_TRUE(RunUntil([&] { return IdlesBasic(kMember, samplegen::FindSampleItem(sample, "idle").templateId); }));
        // Prepares the skin and the pool as StartChat does, but without its own bubble placement
        // and answers, since the room brings its own through GetBubbles.
        const std::string skin = "res/skin/domains/1/tavlin.urf";
        std::filesystem::create_directories(home.Path() + "res/skin/domains/1");
        std::filesystem::copy_file(std::string(std::getenv("TAVLIN_SOURCE_DIR")) + "/assets/" + skin, home.Path() + skin,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(app.skins.LoadLocalSkinFile(skin));
        app.bubbles = std::make_unique<BubbbleWndManager>();
        app.bubbles->Init();
        // The server listens before a notice can send the client to it, and its port is what
        // RoomHost reports.
        ASSERT_TRUE(chatServer.Start());
        handler.Init();
    }
    ChatHostInf RoomHost() { return ChatHostInf{"127.0.0.1", chatServer.Port(), "room-key", 1}; }

    // Ana's line in a bubble over her head, the frames after it.
    void AnaSpeaks() {
        ASSERT_TRUE(chatServer.Say(kGuest, 0, "大家好!"));
        // The user has no bubble list at first, so null is tested before empty.
        ASSERT_TRUE(RunChatUntil([&] {
            const auto* ana = Room()->GetBubbles().GetUserBubbles(kGuest);
            return ana && !ana->empty();
        }));
        // Another 60 frames, about 2 seconds, bring the bubble from its first appearance to the
        // state the pictures show.
        for (int frame = 0; frame < 60; ++frame) ChatFrame();
    }

    // The room's members have the ids that SampleScript gives outfits to, so their figures can
    // become dressed.
    testservice::ChatServer chatServer{{1, "room one", {{kGuest, "ana"}, {kBo, "bo"}}}};
    ChatLinkman chatLink{app.dispatcher};
    ChatHandler handler;
    std::vector<std::string> prompts;
};

TEST_F(ChatRoomIntegrationTest, MembersComeOntoTheDesktopSpeakAndTheChatEnds) {
    EnterRoom();
    ASSERT_NE(Room(), nullptr);
    EXPECT_EQ(Helper::GetUserId(), kMember);
    EXPECT_EQ(Room()->GetRoomId(), 1);
    for (int32_t userId : {kGuest, kBo}) {
        ASSERT_NE(Figure(userId), nullptr) << userId;
        EXPECT_TRUE(Figure(userId)->IsWndVisible()) << userId;
    }
    // Ana's line over her head and in the message window; bo's private line to ana as glyphs.
    Helper::SendEvent(EventType::UserInterface, UEC::ChatHistory);
    ASSERT_TRUE(chatServer.Say(kGuest, 0, "大家好!"));
    // The second argument is the receiver: 0 speaks to the room, a user id makes the line private.
    ASSERT_TRUE(chatServer.Say(kBo, kGuest, "a secret of twenty-five b"));
    ASSERT_TRUE(RunChatUntil([&] {
        const auto* ana = Room()->GetBubbles().GetUserBubbles(kGuest);
        const auto* bo = Room()->GetBubbles().GetUserBubbles(kBo);
        return ana && !ana->empty() && bo && !bo->empty();
    }));
    BubbleFrameWnd* anas = Room()->GetBubbles().GetUserBubbles(kGuest)->back();
    EXPECT_EQ(anas->GetText(), "大家好!");
    EXPECT_TRUE(Room()->GetBubbles().GetUserBubbles(kBo)->back()->IsPrivate());
    ASSERT_NE(Room()->GetMessageWnd(), nullptr);
    EXPECT_NE(Room()->GetMessageWnd()->GetCtrl().GetText().find("大家好!"), std::string::npos);
    Helper::SendEvent(EventType::UserInterface, UEC::CloseChatMessageWnd);
    // The member's own line goes out and shows over the own figure.
    std::string text = "你们好";
    int32_t everyone = 0, none = 0;
    Helper::SendEvent(EventType::UserInterface, UEC::SendChat, &text, &everyone, &none);
    // Waits on the server's side, so the client runs no frame meanwhile. Ana's and bo's lines are
    // sent by the server and are not among what it received, so one chat line is expected.
    ASSERT_TRUE(chatServer.WaitForBodies(2, kWaitMs));
    ASSERT_EQ(chatServer.Received<ClientChatInf>(ChatProtocol::C_INF_CHAT).size(), 1U);
    const auto* own = Room()->GetBubbles().GetUserBubbles(kMember);
    // No frame has run since the line was sent, so the bubble comes from the sending itself and
    // not from an answer of the server.
    ASSERT_TRUE(own && !own->empty());
    EXPECT_EQ(own->back()->GetText(), "你们好");
    for (int frame = 0; frame < 60; ++frame) ChatFrame();
    EXPECT_TRUE(gdi::WriteScreenPng(PicturePath("chat_room.png")));
    // Ana's striped top is drawn (tags, bubbles and the input window stand around the figures).
    const std::vector<uint32_t> screen = win::ComposeScreen(win::SIZE{1024, 768});
    EXPECT_GT(Count(screen, WindowOf(Figure(kGuest))).top, 300);

    // "退出聊天": the server clears the room, the chat ends with 334 and bo's figure goes (ana's stays:
    // the fixture shows her as a pet).
    Helper::SendEvent(EventType::UserInterface, UEC::LogoutChat);
    ASSERT_TRUE(RunChatUntil([&] { return handler.GetRoom() == nullptr; }));
    EXPECT_EQ(prompts, (std::vector<std::string>{"聊天结束了。"}));
    EXPECT_EQ(Figure(kBo), nullptr);
    EXPECT_NE(Figure(kGuest), nullptr);
    EXPECT_NE(Figure(kMember), nullptr);
}

TEST_F(ChatRoomIntegrationTest, ADroppedLinkEndsTheChatWithTheNetworkNotice) {
    EnterRoom();
    ASSERT_NE(Room(), nullptr);
    chatServer.DropLink();
    ASSERT_TRUE(RunChatUntil([&] { return handler.GetRoom() == nullptr; }));
    // The same ending as after a logout, but with another text; the single entry shows that the
    // ordinary notice did not come as well.
    EXPECT_EQ(prompts, (std::vector<std::string>{"网络故障,退出聊天"}));
    EXPECT_EQ(Figure(kBo), nullptr);
}

// A later start of the program after the chat: the studio's friends tab shows the site's friends page
// through the member's redirect address, and the page reads the chat's lines from the member's log.
TEST_F(ChatRoomIntegrationTest, AfterTheChatTheFriendsTabReadsItsLinesFromTheLog) {
    UserInfo::GetInstance().MakeUserDirectory();  // as the sign-in makes it: the chat log's folder
    EnterRoom();
    ASSERT_NE(Room(), nullptr);
    AnaSpeaks();
    std::string text = "你们好";
    int32_t everyone = 0, none = 0;
    Helper::SendEvent(EventType::UserInterface, UEC::SendChat, &text, &everyone, &none);
    Helper::SendEvent(EventType::UserInterface, UEC::LogoutChat);
    ASSERT_TRUE(RunChatUntil([&] { return handler.GetRoom() == nullptr; }));
    // Closing and reopening the log stands for the restart, so the page has to read what was
    // written to disk.
    ChatMessageLogger::Destroy();
    ChatMessageLogger::Create();

    ASSERT_TRUE(web.Start());
    web.SetMember(kMember, kSession);
    // The web host's address goes into the program's settings file once the host runs. Dropping
    // the configuration instance makes the next reader load the changed file.
    std::ofstream(home.Path() + "common/system.ini", std::ios::app)
        << "\n[ServerOption]\nWebHost=" << web.GetHostOption() << "\n";
    ConfigInstance::DestroyInstance();
    UserInfo::GetInstance().mSessionId = kSession;
    InstallStudioWindowHooks();
    gdi::InstallWindowDcHooks();
    TavlinWnd* studio = TavlinWnd::CreateInstance(nullptr);
    ASSERT_NE(studio, nullptr);
    studio->ShowMainPanel(UsingType::Friend);
    // The cast also checks that the active panel is the friends page. The cast of the engine below
    // is to a reference and would throw for another engine.
    auto* page = dynamic_cast<FriendHtml*>(studio->GetActivePanel());
    ASSERT_NE(page, nullptr);
    auto& engine = dynamic_cast<web::HeadlessEngine&>(*page->GetEngine());
    EXPECT_TRUE(RunUntil([&] { return engine.GetDocument() && !engine.IsBusy() && page->IsWindowVisible(); }));
    ASSERT_NE(engine.GetDocument(), nullptr);
    EXPECT_TRUE(engine.GetDocument()->GetUrl().ends_with("/client/friend")) << engine.GetDocument()->GetUrl();
    // The page must be fetched through the address that carries the member's id and session, with
    // the real path percent-encoded as its parameter. The comparison uses the whole target,
    // because the path alone would leave out the query.
    const std::string redirect = "/client/user/redirect/" + std::to_string(kMember) + "/" + Helper::PercentEncode(kSession) +
                                 "/?url=" + Helper::PercentEncode("/client/friend");
    const auto requests = web.GetRequests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [&](const auto& r) { return r.target == redirect; }));

    com::Variant pages, history;
    EXPECT_EQ(engine.CallExternalFromPage("GetPageCount", {}, &pages), com::S_OK);
    EXPECT_EQ(pages, com::Variant(int32_t{1}));
    // The page asks with an index from 0, while the returned text numbers pages from 1.
    EXPECT_EQ(engine.CallExternalFromPage("ShowPage", {int32_t{0}}, &history), com::S_OK);
    ASSERT_EQ(history.Type(), com::VarType::String);
    for (const char* shown : {"page=\"1\" total=\"1\"", "ana", "大家好!", "<section type=\"2\">", "你们好"}) {
        EXPECT_NE(history.String().find(shown), std::string::npos) << shown << "\n" << history.String();
    }
    for (int frame = 0; frame < 10; ++frame) Frame();
    EXPECT_TRUE(gdi::WriteScreenPng(PicturePath("friends.png")));

    // The studio window goes while its hooks are still installed, and one frame lets the window's
    // last messages run before they are removed.
    win::DestroyWindow(studio->GetSafeHwnd());
    Frame();
    RemoveStudioWindowHooks();
    // UserInfo is shared by the process; what the test put into it would otherwise reach the next
    // test.
    UserInfo::GetInstance().mSessionId.clear();
    UserInfo::GetInstance().mUserFolder.clear();
}

// Invitations through the session's presence handler and the player card, with the stand-in's web
// host serving the card's pages.
class InvitationIntegrationTest : public ChatRoomIntegrationTest {
protected:
    InvitationIntegrationTest() {
        gdi::InstallWindowDcHooks();
        // Lends the app this fixture's own managers; the destructor takes the pointers back before
        // the objects die.
        app.queryChat = &queryChat;
        app.presence = &presence;
        // Signed in through the test's own link.
        Helper::Hooks().presenceLoginStatus = [](PresenceHandler&) { return static_cast<int32_t>(LoginStatus::Login); };
        InstallInvitationHooks();
        InstallPlayerInfoHooks();
    }
    ~InvitationIntegrationTest() override {
        // The card window goes before the hooks it works with. The events are unregistered here
        // although some tests never register them.
        PlayerInfoWnd::DestroyInstance();
        RemovePlayerInfoHooks();
        RemoveInvitationHooks();
        presence.UnregisterEvents();
        queryChat.Clear();
        Helper::Hooks().presenceLoginStatus = nullptr;
        app.presence = nullptr;
        app.queryChat = nullptr;
        UserInfo::GetInstance().mSessionId.clear();
    }
    void ServeCardPages() {
        // Must run before the card opens: the address is written to the settings file and the
        // configuration instance dropped, so that it is read again.
        ASSERT_TRUE(web.Start());
        web.SetMember(kMember, kSession);
        std::ofstream(home.Path() + "common/system.ini", std::ios::app)
            << "\n[ServerOption]\nWebHost=" << web.GetHostOption() << "\n";
        ConfigInstance::DestroyInstance();
        UserInfo::GetInstance().mSessionId = kSession;
    }
    static win::POINT Middle(const win::RECT& rect) {
        return win::POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }

    QueryChatManager queryChat;
    PresenceHandler presence;
};

TEST_F(InvitationIntegrationTest, AnasInvitationShowsTheDialogAndAcceptingStartsTheRoom) {
    ReadyForTheRoom();
    // The handler joins after the test has connected and signed in itself, in the handler's place.
    presence.RegisterEvents();
    // Names the room in advance, since the server needs it as soon as the acceptance arrives.
    mServer.SetInvitationRoom(RoomHost());
    ASSERT_TRUE(mServer.PushInvitation(ServerQueryChatReq{kGuest, 77, 0, "ana"}));
    QueryChatDlg* dialog = nullptr;
    // The condition also sets the pointer. It was true on its last call, so the dialog is not null
    // afterwards.
    ASSERT_TRUE(RunChatUntil([&] {
        dialog = queryChat.FindQueryChatDlg(kGuest);
        return dialog && dialog->IsWindowVisible();
    }));
    EXPECT_EQ(win::GetWindowText(dialog->GetDlgItem(QueryChatDlg::kNameId)), "ana");
    EXPECT_EQ(win::GetWindowText(dialog->GetDlgItem(QueryChatDlg::kInfoId)), "想和你聊天, 你同意吗?");
    EXPECT_TRUE(win::GetWindowLongPtr(dialog->GetSafeHwnd(), win::GWL_EXSTYLE) & win::WS_EX_TOPMOST);
    for (int frame = 0; frame < 5; ++frame) ChatFrame();
    const std::vector<uint32_t> screen = win::ComposeScreen(win::SIZE{1024, 768});
    EXPECT_TRUE(gdi::WriteScreenPng(PicturePath("invitation.png")));
    // The dialog stands on the desktop beside the idling own figure; its buttons show their words.
    const win::RECT box = dialog->GetWindowRect();
    EXPECT_EQ(At(screen, box.left - 4, Middle(box).y), kDesktopColour);
    // Each pixel counts as other, so the dialog is opaque: no desktop shows through and no figure
    // covers it. A 200 x 100 box would have to give 20000.
    EXPECT_EQ(Count(screen, box).other, box.Width() * box.Height());
    ExpectFigureOnDesktop(screen, WindowOf(Figure(kMember)));
    const win::RECT accept = WndMethod::GetWindowRect(dialog->GetDlgItem(ui::IDOK));
    // Collects the colours along the button's middle row. Lettering with its smoothed edges gives
    // more than a plain face and its borders would.
    std::set<uint32_t> colours;
    for (int32_t x = accept.left; x < accept.right; ++x) colours.insert(At(screen, x, Middle(accept).y));
    EXPECT_GT(colours.size(), 3u) << "the accept button's words";

    // "好啊": the reply goes back, the room the stand-in names starts with ana and bo.
    Click(Middle(accept));
    ASSERT_TRUE(RunChatUntil([&] { return Room() && Dressed(kGuest) && Dressed(kBo); }));
    // The reply must carry the number 77 from the invitation, which ties it to the question it
    // answers.
    const auto replies = mServer.Received<ClientQueryChatRsp>(PresenceProtocol::C_RSP_QUERY_CHAT);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].inviterId, kGuest);
    EXPECT_EQ(replies[0].result, 0);
    EXPECT_EQ(replies[0].reason, 0);
    EXPECT_EQ(replies[0].queryId, 77);
    EXPECT_FALSE(dialog->IsWindowVisible());
    EXPECT_EQ(Room()->GetRoomId(), 1);
    for (int frame = 0; frame < 30; ++frame) ChatFrame();
    EXPECT_TRUE(gdi::WriteScreenPng(PicturePath("invitation_room.png")));
    EXPECT_GT(Count(win::ComposeScreen(win::SIZE{1024, 768}), WindowOf(Figure(kGuest))).top, 300);
}

// Out of a room, ana's name in the missed-invitation box invites her back: her answer shows and the
// room she accepts into starts.
TEST_F(InvitationIntegrationTest, ClickingAMissedInvitersNameInvitesThemAndTheAcceptedRoomStarts) {
    ReadyForTheRoom();
    presence.RegisterEvents();
    mServer.SetInvitationRoom(RoomHost());
    ASSERT_TRUE(mServer.PushInvitation(ServerQueryChatReq{kGuest, 77, 0, "ana"}));
    ASSERT_TRUE(RunChatUntil([&] { return queryChat.FindQueryChatDlg(kGuest) != nullptr; }));
    // Calls the hook directly, as if ana had withdrawn; the open question then turns into an entry
    // in the missed-invitation box.
    GetSessionHooks().inviterCancelled(kGuest);
    QueryChatHistory* missed = queryChat.FindHistory(kGuest);
    ASSERT_NE(missed, nullptr);
    ASSERT_TRUE(missed->IsWindowVisible());
    // Proves that the room seen after the click was started by it.
    ASSERT_EQ(Room(), nullptr);

    Click(Middle(missed->GetNameLink().GetWindowRect()));
    ASSERT_TRUE(RunChatUntil([&] { return Room() && Dressed(kGuest) && Dressed(kBo); }));
    // One request for one click, addressed to ana.
    const auto requests = mServer.Received<ClientQueryChatReq>(PresenceProtocol::C_REQ_QUERY_CHAT);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].inviteeId, kGuest);
    EXPECT_EQ(prompts, std::vector<std::string>{"ana同意你的聊天请求"});
    EXPECT_FALSE(missed->IsWindowVisible());
    EXPECT_EQ(Room()->GetRoomId(), 1);
}

TEST_F(InvitationIntegrationTest, ARightClickOnAMembersFigureOpensTheCardAtTheCursor) {
    // The pages are served before the room is entered, so the address is in force when the card
    // asks for it.
    ServeCardPages();
    EnterRoom();
    ASSERT_NE(Room(), nullptr);
    const std::vector<uint32_t> screen = win::ComposeScreen(win::SIZE{1024, 768});
    // A pixel of bo's drawn figure near its middle.
    const win::RECT figure = WindowOf(Figure(kBo));
    win::POINT onBo{};
    // Walks down from the middle of the window to the first drawn pixel, since a click on a
    // transparent one would pass to the desktop. An x of 0 stands for not found, which works
    // because the figure's middle is never at the screen's left edge.
    for (int32_t y = Middle(figure).y; y < figure.bottom && onBo.x == 0; ++y) {
        if (!Near(At(screen, Middle(figure).x, y), kDesktopColour, 4)) onBo = win::POINT{Middle(figure).x, y};
    }
    ASSERT_NE(onBo.x, 0);
    Click(onBo, win::MouseButton::Right);
    ASSERT_TRUE(RunChatUntil([&] {
        PlayerInfoWnd* card = PlayerInfoWnd::PeekInstance();
        return card && card->IsWindowVisible() && !card->IsLoading();
    }));
    PlayerInfoWnd& card = *PlayerInfoWnd::PeekInstance();
    EXPECT_EQ(card.GetUserId(), kBo);
    EXPECT_EQ(card.GetCaptionText(), "bo的信息");
    // The card's lower right corner at the cursor.
    const win::RECT rect = card.GetWindowRect();
    const win::RECT client = card.GetClientRect();
    // For a cursor at x 640 and a client width of 300, the card must begin at x 340; the same
    // holds for the height.
    EXPECT_EQ(rect.left + client.Width(), onBo.x);
    EXPECT_EQ(rect.top + client.Height(), onBo.y);
    ASSERT_NE(card.GetPage(), nullptr);
    auto& engine = dynamic_cast<web::HeadlessEngine&>(*card.GetPage()->GetEngine());
    ASSERT_NE(engine.GetDocument(), nullptr);
    EXPECT_TRUE(engine.GetDocument()->GetUrl().ends_with("/client/friend/friend_info/" + std::to_string(kBo)))
        << engine.GetDocument()->GetUrl();
    for (int frame = 0; frame < 5; ++frame) ChatFrame();
    EXPECT_TRUE(gdi::WriteScreenPng(PicturePath("player_card.png")));
}

// The same fixture on an X server of its own. Without one the fixture falls back to the headless
// screen, so the test itself has to check OnX and skip.
class ChatRoomOnXvfbTest : public ChatRoomIntegrationTest {
protected:
    ChatRoomOnXvfbTest() : ChatRoomIntegrationTest(true) {}
};

TEST_F(ChatRoomOnXvfbTest, TheRoomsFiguresAndABubbleStandOnTheDesktop) {
    if (!OnX()) GTEST_SKIP() << "Xvfb is not available";
    EnterRoom();
    ASSERT_NE(Room(), nullptr);
    AnaSpeaks();
    // Reads the pixels back from the X server, so this checks what really stands on the screen and
    // not the program's own composition.
    const std::vector<uint32_t> screen = GrabXScreen(xvfb->Name(), win::SIZE{1024, 768});
    // Must hold before At is used, which indexes by 1024 pixels a row without a check.
    ASSERT_EQ(screen.size(), 1024u * 768u);
    EXPECT_TRUE(gdi::WritePixelsPng(PicturePath("chat_x11.png"), screen, win::SIZE{1024, 768}));
    EXPECT_GT(Count(screen, WindowOf(Figure(kMember))).top, 300);
    BubbleFrameWnd* bubble = Room()->GetBubbles().GetUserBubbles(kGuest)->back();
    win::RECT rect{};
    win::GetWindowRect(bubble->GetSafeHwnd(), &rect);
    EXPECT_FALSE(Near(At(screen, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 - 6), kDesktopColour, 8));
}

// Passes the server's item records on, as the presence handler does.
class ItemRecords : public IEventHandler {
public:
    // Turns the network event into the logic event the item users listen for. The sequence number
    // is passed along so that an answer can be matched to its request; 0 stands in when the event
    // has none.
    void Handle(Event* event) override {
        if (event->GetType() != EventType::Network || event->GetCode() != NEC::ItemInfoList) return;
        const int32_t* seqId = PointerParam<int32_t>(event->GetPayload2());
        Helper::SendEvent(EventType::Logic, LEC::ItemInfoList, int32_t{0}, int32_t{0}, seqId ? *seqId : int32_t{0});
    }
};

// The member's four pets come with the role record and the pet logic runs; the web host serves the
// pet pages through the redirect address.
class PetsIntegrationTest : public ChatRoomIntegrationTest {
protected:
    PetsIntegrationTest() {
        // The base fixture's fixed answer is taken away so that the pet logic decides itself who
        // is shown as a pet.
        app.dispatcher.UnregisterAll(&petAnswer);
        const auto sample = samplegen::ReadSampleItems(IniConfig(home.Path() + "sample/items.ini"));
        // The items are known by template id from the start, so using one needs no request to the
        // server.
        for (const auto& [id, item] : sample) items.AddIfAbsent(item.GetTemplateId(), item);
        prop = samplegen::FindSampleItem(sample, "prop01").templateId;
        idle = samplegen::FindSampleItem(sample, "idle").templateId;
        EXPECT_TRUE(web.Start());
        web.SetMember(kMember, kSession);
        // Opened without append, this replaces the settings file, unlike in the other fixtures.
        // The limit of 3 leaves one of the four pets out of sight at first.
        std::ofstream(home.Path() + "common/system.ini")
            << "[ServerOption]\nWebHost=" << web.GetHostOption() << "\n[DebugOption]\nFirstShowPetNum=3\n";
        // Dropped before the pet logic starts, so that it reads the new host and limit.
        ConfigInstance::DestroyInstance();
        savedSession = UserInfo::GetInstance().mSessionId;
        UserInfo::GetInstance().mSessionId = kSession;
        app.dispatcher.Register(EventType::Network, &itemRecords);
        pets.Init();
    }
    ~PetsIntegrationTest() override {
        // The base destructor calls Fini again, so it has to bear a second call.
        DesktopLogic::Fini();  // the figures give their windows back first, as at exit
        pets.Release();
        app.dispatcher.UnregisterAll(&itemRecords);
        UserInfo::GetInstance().mSessionId = savedSession;
    }
    // Signed in with the skin in force, the own figure idling and three pets dressed beside it.
    void SignInWithPets() {
        // The skin and the bubble pool are ready before the sign-in, because the pets arrive
        // together with the role record.
        const std::string skin = "res/skin/domains/1/tavlin.urf";
        std::filesystem::create_directories(home.Path() + "res/skin/domains/1");
        std::filesystem::copy_file(std::string(std::getenv("TAVLIN_SOURCE_DIR")) + "/assets/" + skin, home.Path() + skin,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(app.skins.LoadLocalSkinFile(skin));
        app.bubbles = std::make_unique<BubbbleWndManager>();
        app.bubbles->Init();
        SignIn();
        // The count is needed beside AllDressed, which is also true while no pet is shown yet.
        ASSERT_TRUE(RunUntil([&] { return IdlesBasic(kMember, idle) && ShownPets().size() == 3 && AllDressed(); }));
    }
    std::vector<int32_t> ShownPets() {
        std::vector<int32_t> shown;
        for (const PetUserLogic::PetSt& pet : pets.GetPets()) {
            if (pet.isShow) shown.push_back(pet.userId);
        }
        return shown;
    }
    bool AllDressed() {
        for (int32_t id : ShownPets()) {
            if (!Dressed(id)) return false;
        }
        return true;
    }
    int32_t Idleness(int32_t userId) {
        // Both values are passed by address and the answer is written back into this variable; -1
        // remains if no one replies.
        int32_t answer = -1;
        Helper::SendEvent(EventType::UserInterface, UEC::IsPetMessageIdle, &userId, &answer);
        return answer;
    }
    PetMessageLogic& Host() { return DesktopLogic::Instance()->GetDefaultSceneLogic()->GetPetMessageLogic(); }

    ItemRecords itemRecords;
    PetUserLogic pets;
    std::string savedSession;
    int32_t prop = 0;
    int32_t idle = 0;
};

TEST_F(PetsIntegrationTest, PetsStandBesideTheFigureAndAMessageIsShownAndPerformed) {
    SignInWithPets();
    const win::RECT own = WindowOf(Figure(kMember));
    for (int32_t id : ShownPets()) {
        ASSERT_NE(Figure(id), nullptr) << id;
        EXPECT_LT(WindowOf(Figure(id)).left, own.left) << id;
        EXPECT_TRUE(win::IsWindowVisible(Figure(id)->GetHwnd())) << id;
    }

    PetMessageItemInf message;
    message.value2 = kMember;
    // The prop's template id is also the animation id awaited below, and the 7 comes back in the
    // path of the page that is asked for.
    message.value4 = prop;
    message.text2 = "ana 送你一个球!";
    message.value7 = 7;
    ASSERT_TRUE(mServer.PushPetMessage(message));
    ASSERT_TRUE(RunUntil([&] { return Idleness(kMember) == 2; }));
    for (int frame = 0; frame < 5; ++frame) Frame();
    dx::D3DXVECTOR2 pop;
    Figure(kMember)->GetPopPoint(pop);
    // The notice stands beside the head: its top-left corner 28 pixels right of the pop point.
    const win::POINT notice{static_cast<int32_t>(pop.x) + 28 + PetNotifyMsgWnd::kSize.cx / 2,
                            static_cast<int32_t>(pop.y) + PetNotifyMsgWnd::kSize.cy / 2};
    // Clicks the middle of the notice: with a pop point at x 860 and a notice 60 wide that is 860
    // + 28 + 30 = 918.
    Click(notice);
    ASSERT_TRUE(RunUntil([&] {
        PetMessageView* view = Host().GetShowingWnd();
        PlayerAnimationLogic* player = DesktopLogic::Instance()->GetPlayerAnimation(kMember);
        return view && view->GetHwnd() && win::IsWindowVisible(view->GetHwnd()) && player &&
               player->GetAnmationId() == prop;
    }));
    for (int frame = 0; frame < 30; ++frame) Frame();
    const win::HWND window = Host().GetShowingWnd()->GetHwnd();
    win::RECT rect{};
    win::GetWindowRect(window, &rect);
    const win::RECT area = Helper::GetTopLevelRect();
    // The message view sits in the lower right corner of the top-level area.
    EXPECT_EQ(rect.right, area.right);
    EXPECT_EQ(rect.bottom, area.bottom);
    bool pageAsked = false;
    for (const auto& request : web.GetRequests()) pageAsked |= request.path == "/client/pet_user/message/7";
    EXPECT_TRUE(pageAsked);
    BubbleFrameWnd* bubble = DesktopLogic::Instance()->GetPlayerAnimation(kMember)->GetBehaveWnd();
    ASSERT_NE(bubble, nullptr);
    EXPECT_TRUE(win::IsWindowVisible(bubble->GetSafeHwnd()));
    EXPECT_TRUE(gdi::WriteScreenPng(PicturePath("pets.png")));
    // The behaviour text stands clear of the pets' name tags (the windows whose bottom middle is a
    // pet's head point).
    const win::RECT text = WndMethod::GetWindowRect(bubble->GetSafeHwnd());
    for (int32_t id : ShownPets()) {
        Figure(id)->GetPopPoint(pop);
        int tags = 0;
        for (win::HWND hwnd : win::GetTopLevelWindows()) {
            // Tags are found by place: the bottom edge must equal the rounded head point, and the
            // centre may be one pixel off because halving the edges drops a fraction.
            const win::RECT tag = WndMethod::GetWindowRect(hwnd);
            if (!win::IsWindowVisible(hwnd) || tag.bottom != SceneNameWnd::Round(pop.y) ||
                std::abs((tag.left + tag.right) / 2 - SceneNameWnd::Round(pop.x)) > 1)
                continue;
            ++tags;
            EXPECT_TRUE(tag.Intersect(text).IsEmpty()) << id;
        }
        // Without this count the check above could pass simply because no tag was found.
        EXPECT_EQ(tags, 1) << id;
    }
}

TEST_F(PetsIntegrationTest, AnItemUsedOnItsPagePlaysOnThatPetAtOnceAndNotThroughTheNetworkChannel) {
    SignInWithPets();
    const int32_t pet = ShownPets().front();
    // The item window a message page asks for.
    int32_t userId = pet;
    int32_t actionType = 1;
    std::pair<int32_t, int32_t> kind{0, 0};
    Helper::SendEvent(EventType::UserInterface, UEC::ShowPetItem, &userId, &actionType, &kind);
    ASSERT_EQ(pets.GetItemWnds().size(), 1U);
    HtmlView& page = *pets.GetItemWnds().front()->GetHtmlView();
    auto& engine = dynamic_cast<web::HeadlessEngine&>(*page.GetEngine());
    ASSERT_TRUE(RunUntil([&] {
        return !engine.IsBusy() && engine.GetDocument() &&
               engine.GetDocument()->GetUrl().find("/client/pet_user/pet_item/") != std::string::npos;
    }));
    EXPECT_EQ(Idleness(pet), 0);
    {
        int networkEvents = 0;
        // The probe counts only around this call; network events from the frames before and after
        // would blur the result.
        EventProbe network(app.dispatcher, EventType::Network, [&](Event*) { ++networkEvents; });
        using com::Variant;
        EXPECT_EQ(engine.CallExternalFromPage("OnUsePetItem",
                                              {Variant(0), Variant(5), Variant(pet), Variant("x"), Variant(prop),
                                               Variant(0), Variant(0), Variant(0), Variant("汪!")},
                                              nullptr),
                  com::S_OK);
        EXPECT_EQ(networkEvents, 0);
    }
    // No frame has run since the call, so the item was taken during the call and not through a
    // queued event.
    EXPECT_EQ(Idleness(pet), 1);  // taken at once
    EXPECT_EQ(Idleness(kMember), 0);
    ASSERT_TRUE(RunUntil([&] {
        PlayerAnimationLogic* player = DesktopLogic::Instance()->GetPlayerAnimation(pet);
        return player && player->GetAnmationId() == prop;
    }));
    PlayerAnimationLogic* own = DesktopLogic::Instance()->GetPlayerAnimation(kMember);
    ASSERT_NE(own, nullptr);
    // The own figure must not play the prop: the item was meant for the pet alone.
    EXPECT_NE(own->GetAnmationId(), prop);
}

TEST_F(PetsIntegrationTest, ARightClickOnAPetOpensItsCardAndALostPetInTheChatRoomStays) {
    // Lives only in this test, so the pointer and hooks set up here are taken back at its end,
    // before the object dies.
    PresenceHandler presence;
    app.presence = &presence;
    Helper::Hooks().presenceLoginStatus = [](PresenceHandler&) { return static_cast<int32_t>(LoginStatus::Login); };
    InstallPlayerInfoHooks();
    EnterRoom();
    ASSERT_TRUE(RunChatUntil([&] { return ShownPets().size() == 3 && AllDressed(); }));
    int32_t pet = 0;
    // At most two of the three shown pets are ana and bo, so at least one is not in the room; the
    // last such pet is taken.
    for (int32_t id : ShownPets()) {
        if (id != kGuest && id != kBo) pet = id;
    }
    ASSERT_NE(pet, 0);
    const std::vector<uint32_t> screen = win::ComposeScreen(win::SIZE{1024, 768});
    const win::RECT figure = WindowOf(Figure(pet));
    const int32_t centre = (figure.left + figure.right) / 2;
    win::POINT onPet{};
    for (int32_t y = (figure.top + figure.bottom) / 2; y < figure.bottom && onPet.x == 0; ++y) {
        if (!Near(At(screen, centre, y), kDesktopColour, 4)) onPet = win::POINT{centre, y};
    }
    ASSERT_NE(onPet.x, 0);
    Click(onPet, win::MouseButton::Right);
    ASSERT_TRUE(RunChatUntil([&] {
        PlayerInfoWnd* card = PlayerInfoWnd::PeekInstance();
        return card && card->IsWindowVisible();
    }));
    EXPECT_EQ(PlayerInfoWnd::PeekInstance()->GetUserId(), pet);
    // The card shows the pet's page.
    EXPECT_TRUE(RunChatUntil([&] {
        for (const auto& request : web.GetRequests()) {
            if (request.path == "/client/pet_user/pet_detail/" + std::to_string(pet)) return true;
        }
        return false;
    }));

    // Ana is in the room: losing her as a pet leaves her figure; the other pet's goes.
    for (const auto& [id, name] : {std::pair{kGuest, "ana"}, std::pair{pet, "pet"}}) {
        LostPetInf lost{id, name};
        ASSERT_TRUE(mServer.PushLostPet(lost));
    }
    ASSERT_TRUE(RunChatUntil([&] { return Figure(pet) == nullptr; }));
    EXPECT_NE(Figure(kGuest), nullptr);
    // The card closes first, then its hooks and the pointer go, while the local handler still
    // exists.
    PlayerInfoWnd::DestroyInstance();
    RemovePlayerInfoHooks();
    Helper::Hooks().presenceLoginStatus = nullptr;
    app.presence = nullptr;
}

class DesktopOnXvfbTest : public DesktopIntegrationTest {
protected:
    DesktopOnXvfbTest() : DesktopIntegrationTest(true) {}
};

TEST_F(DesktopOnXvfbTest, AScreenshotAfterSignInShowsTheOwnFigureWithTheDesktopAroundIt) {
    if (!OnX()) GTEST_SKIP() << "Xvfb is not available";
    SignIn();
    const auto sample = samplegen::ReadSampleItems(IniConfig(home.Path() + "sample/items.ini"));
    ASSERT_TRUE(RunUntil([&] { return IdlesBasic(kMember, samplegen::FindSampleItem(sample, "idle").templateId); }));
    for (int frame = 0; frame < 3; ++frame) Frame();
    const win::SIZE size{1024, 768};
    const std::vector<uint32_t> screen = GrabXScreen(xvfb->Name(), size);
    ASSERT_EQ(screen.size(), 1024u * 768u);
    EXPECT_TRUE(gdi::WritePixelsPng(PicturePath("desktop_figures_x11.png"), screen, size));
    const win::RECT ownWindow = WindowOf(Figure(kMember));
    // The same left edge as on the headless screen, so the placement does not depend on the
    // backend.
    EXPECT_EQ(ownWindow.left, 823);
    EXPECT_EQ(ownWindow.top, 468);
    ExpectFigureOnDesktop(screen, ownWindow);
}

TEST_F(DesktopOnXvfbTest, ChatBubblesStandOnTheDesktopInTheirOwnWindows) {
    if (!OnX()) GTEST_SKIP() << "Xvfb is not available";
    ShowThreeBubbles();
    const std::vector<uint32_t> screen = GrabXScreen(xvfb->Name(), win::SIZE{1024, 768});
    ASSERT_EQ(screen.size(), 1024u * 768u);
    EXPECT_TRUE(gdi::WritePixelsPng(PicturePath("bubbles_x11.png"), screen, win::SIZE{1024, 768}));
    ExpectBubblesOverHeads(screen);
    // The focus with another X client: no window of the program is active, so a new line flashes.
    OtherXClient other(xvfb->Name());
    ASSERT_TRUE(other.HasFocus());
    // The loss of focus reaches the program as a message, so a few frames are run until it has
    // been handled.
    for (int frame = 0; frame < 10 && win::GetActiveWindow(); ++frame) Frame();
    EXPECT_EQ(win::GetActiveWindow(), nullptr);
    // The earlier bubbles may have flashed too, so the check is on the increase: one line, one
    // request.
    const int before = chatRoom.flashes;
    chatBubbles->ShowBubbleFrame(kGuest, Head(kGuest), "still there?", false, true);
    // Delivers the queued request directly; a whole frame is not needed for it.
    app.dispatcher.DispatchAll();
    EXPECT_EQ(chatRoom.flashes, before + 1);
}

}  // namespace
}  // namespace tavlin::test
