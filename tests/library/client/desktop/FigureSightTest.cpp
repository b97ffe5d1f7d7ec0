#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "library/client/chat/BubbbleWndManager.h"
#include "library/client/chat/BubbleFrameWnd.h"
#include "library/client/chat/ChatBubbleWndLogic.h"
#include "library/client/chat/ChatSceneOverlays.h"
#include "library/client/desktop/DesktopLogic.h"
#include "library/client/desktop/PetNotifyMsgWnd.h"
#include "library/client/net/ItemInfoMap.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/render/FrameCache.h"
#include "library/client/resource/Model2dLoader.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/SpriteManager.h"
#include "library/client/scene/Viewers.h"
#include "library/client/scene/SceneOverlays.h"
#include "library/client/ui/ImagePiercedWnd.h"
#include "library/client/ui/PiercedTargetWindow.h"
#include "library/client/ui/SkinManager.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/ConfigInstance.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/IEventHandler.h"
#include "library/common/IniConfig.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "library/common/Random.h"
#include "library/common/UserInfo.h"
#include "library/xparser/Bone.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/client/render/RenderTestSupport.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tests/library/client/resource/SampleFigure.h"
#include "tests/support/Pictures.h"
#include "tools/samplegen/SampleItems.h"
#include "tools/samplegen/SampleSet.h"

namespace tavlin::test {
namespace {

constexpr int32_t kMember = 1000;
constexpr SIZE kFullScreen{1024, 768};

// The engine, the sprite manager, the frame cache and the sample set's resources on a headless screen
// whose size the test sets.
class SightApp : public RenderApplication {
public:
    SightApp(const std::string& folder, const SIZE* screen)
        : RenderApplication(kFullScreen, std::make_unique<ResizableScreen>(screen)), services(folder) {
        InstallFigureLoaders(*resources);
        resources->SetLoader(LoaderKind::NativeModel2d,
                             std::make_unique<NativeModel2dLoader>(resources->GetPromisee(), *resources));
        resources->Init();
        engine->SetViewerFactory(&CreateSceneViewer);
        engine->CreateDevice();
        FrameCache::Create();
        clock.SetPeriod(33);
        clock.Start();
    }
    ~SightApp() override {
        manager.DeleteAllSprites();
        FrameCache::Destroy();
        resources->Exit();
    }
    SpriteManager* GetSpriteManager() override { return &manager; }
    ResourceManager* GetResourceManager() override { return resources.get(); }
    Random* GetRandom() override { return &random; }
    SkinManager* GetSkinManager() override { return &skins; }
    BubbbleWndManager* GetBubbleWndManager() override { return bubbles.get(); }

    // One turn of the loop over `ticks` ticks: loads, clock and tasks, events, the figures' update and
    // drawing.
    void Frame(uint32_t ticks = 1) {
        services.Tick();
        TestApplication::Tick(ticks * 33);
        dispatcher.DispatchAll();
        manager.Update(ticks * 33);
        manager.Render();
    }
    // The ticks the loop sleeps through: until the first with work or a figure's pose a pixel on.
    uint32_t TicksAsleep() {
        return std::min(scheduler.TicksUntilDue(SceneSprite::kMostStillTicks), manager.FramesUntilChange());
    }

    TestServices services;
    std::shared_ptr<ResourceManager> resources = ResourceManager::Create(services, ResourceSettings{});
    SpriteManager manager{nullptr};
    Random random{7};
    SkinManager skins;
    std::unique_ptr<BubbbleWndManager> bubbles;
};

// The member's own figure dressed in outfit 1 from the sample set, standing still (no idle animation
// is answered), in a real figure window.
class FigureSightTest : public ::testing::Test {
protected:
    FigureSightTest() {
        EXPECT_TRUE(samplegen::WriteSampleSet(program.Path(), false));
        InstallPiercedTargetWindows();
        UserInfo::GetInstance().mAccountId = kMember;
        Helper::Hooks().itemInfoMap = [this] { return &items; };
        DesktopLogic::ResetFirstLoadForTests();
        DesktopLogic::Instance()->Init();
        const IniConfig ini(program.Path() + "sample/items.ini");
        std::vector<ItemInfo> outfit = samplegen::ReadSampleOutfit(ini, "outfit1");
        RoleInfo own;
        own.userId = kMember;
        own.bodyType = 1;
        own.name = "me";
        app.dispatcher.Send(MakeNetworkEvent(NEC::RoleInf, &own));
        app.dispatcher.Send(MakeNetworkEvent(NEC::UsingItemInf, &outfit));
    }
    ~FigureSightTest() override {
        DesktopLogic::Fini();
        app.Frame();
        Helper::Hooks().itemInfoMap = nullptr;
        UserInfo::GetInstance().mAccountId = 0;
        RemovePiercedTargetWindows();
    }
    SceneSprite* Own() {
        SceneLogicAdapter* logic = DesktopLogic::Instance()->GetDefaultSceneLogic();
        return logic ? logic->GetSprite() : nullptr;
    }
    // The own figure once dressed (at most 300 ticks on), or null.
    SceneSprite* DressedOwn() {
        const auto dressed = [this] {
            return Own() && Own()->GetFirstRoleSprite() && !Own()->GetFirstRoleSprite()->IsLoading();
        };
        for (int tick = 0; tick < 300 && !dressed(); ++tick) app.Frame();
        return dressed() ? Own() : nullptr;
    }
    // The own figure once it plays the sample's idle motion as its idle animation, or null; with the
    // named extra idle motions between its plays.
    SceneSprite* IdlingOwn(const std::vector<std::string>& extras = {}) {
        SceneSprite* own = DressedOwn();
        if (!own) return nullptr;
        RoleSprite* role = own->GetFirstRoleSprite();
        const auto sample = samplegen::ReadSampleItems(IniConfig(program.Path() + "sample/items.ini"));
        IdleAnimationRsp idle;
        idle.animation = samplegen::FindSampleItem(sample, "idle");
        for (const std::string& extra : extras) idle.itemInfos.push_back(samplegen::FindSampleItem(sample, extra));
        app.dispatcher.Send(MakeNetworkEvent(NEC::IdleAnimation, &idle));
        const auto idling = [&] { return role->GetStateText().find("_idle_") != std::string::npos; };
        for (int tick = 0; tick < 300 && !idling(); ++tick) app.Frame();
        for (int tick = 0; tick < 3; ++tick) app.Frame();
        return idling() ? own : nullptr;
    }
    // The skin's speech bubbles.
    void LoadBubbles() {
        const std::string skin = "res/skin/domains/1/tavlin.urf";
        const std::string home = ConfigInstance::GetInstance()->GetAppDirectory();
        std::filesystem::create_directories(home + "res/skin/domains/1");
        std::filesystem::copy_file(std::string(std::getenv("TAVLIN_SOURCE_DIR")) + "/assets/" + skin, home + skin,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(app.skins.LoadLocalSkinFile(skin));
        app.bubbles = std::make_unique<BubbbleWndManager>();
        app.bubbles->Init();
    }
    static uint32_t Shown(const SceneSprite* scene) {
        return scene->GetDrawnFrames() + scene->GetCachedFrames();
    }
    // The screen's pixels within the rectangle.
    static std::vector<uint32_t> Pixels(const win::RECT& rect) {
        const std::vector<uint32_t> screen = win::ComposeScreen(kFullScreen);
        std::vector<uint32_t> pixels;
        for (int32_t y = rect.top; y < rect.bottom; ++y)
            for (int32_t x = rect.left; x < rect.right; ++x)
                pixels.push_back(screen[size_t(y) * kFullScreen.cx + x]);
        return pixels;
    }

    static inline SIZE sScreen = kFullScreen;
    ScriptGuard script;
    SystemIni ini;
    TempFolder program;
    SightApp app{program.Path(), (sScreen = kFullScreen, &sScreen)};
    ItemInfoMap items;
};

TEST_F(FigureSightTest, AFigureOffTheScreenOrUnderAnOpaqueWindowIsNotDrawnAndComesBackWhole) {
    SceneSprite* own = DressedOwn();
    ASSERT_TRUE(own);
    for (int tick = 0; tick < 3; ++tick) app.Frame();
    win::RECT placed{};
    ASSERT_TRUE(win::GetWindowRect(own->GetHwnd(), &placed));
    const std::vector<uint32_t> seen = Pixels(placed);
    ASSERT_GT(std::count_if(seen.begin(), seen.end(), [](uint32_t p) { return p != 0xFF000000u; }), 1000);
    ASSERT_GT(placed.right, 800);

    struct Hiding {
        const char* name;
        std::function<void()> hide, show;
    };
    win::HWND cover = nullptr;
    const Hiding hidings[] = {
        // The screen's right part taken away: the figure stays where it stood, beyond the screen.
        {"screen",
         [&] {
             sScreen = {placed.left, kFullScreen.cy};
         },
         [] { sScreen = kFullScreen; }},
        {"cover",
         [&] {
             cover = win::CreateWindowEx(win::WS_EX_TOPMOST, "render_test_window", "cover", win::WS_POPUP,
                                         placed.left - 10, placed.top - 10, placed.right - placed.left + 20,
                                         placed.bottom - placed.top + 20, nullptr, 0, nullptr);
             win::ShowWindow(cover, win::SW_SHOWNOACTIVATE);
         },
         [&] { win::DestroyWindow(cover); }},
    };
    for (const Hiding& hiding : hidings) {
        const uint32_t shown = Shown(own);
        hiding.hide();
        // Longer than a still figure's frames are held: it would have been drawn again meanwhile.
        for (int tick = 0; tick < 2 * static_cast<int>(SceneSprite::kStillFrames); ++tick) app.Frame();
        EXPECT_EQ(shown, Shown(own)) << hiding.name;
        win::RECT rect{};
        win::GetWindowRect(own->GetHwnd(), &rect);
        EXPECT_EQ(placed, rect) << hiding.name;
        hiding.show();
        app.Frame();
        EXPECT_EQ(shown + 1, Shown(own)) << hiding.name;
        EXPECT_TRUE(seen == Pixels(placed)) << hiding.name;
    }
    EXPECT_TRUE(gdi::WriteScreenPng(PicturePath("figure_back_in_sight.png")));
}

// Answers that the guest is shown through the pets.
class PetShown : public IEventHandler {
public:
    void Handle(Event* event) override {
        if (event->GetCode() == LEC::IsPetPlayerShow) *PointerParam<bool>(event->GetPayload3()) = true;
    }
};

// A member's figure walks where its walk takes it, over our windows too, but does not stop over one:
// here a window of ours opened over the place it walks from and back to.
// A motion that takes the head bone anywhere (huge, infinite) leaves the head pop point within the
// figure's picture, so tags, bubbles and notices stay by the figure.
TEST_F(FigureSightTest, AHeadBoneFarAwayKeepsTheHeadPopPointByTheFigure) {
    SceneSprite* own = DressedOwn();
    ASSERT_TRUE(own);
    RoleSprite* role = own->GetFirstRoleSprite();
    XP::Bone* head = role->FindBone("Head_Center");
    if (!head) head = role->FindBone("Bip01_Head");
    ASSERT_TRUE(head);
    dx::D3DXVECTOR2 pop{};
    own->GetPopPoint(pop);
    const float width = static_cast<float>(own->GetRenderSize().cx);
    for (const float x : {1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()}) {
        head->mCombinedTransform.m[3][0] = x;
        dx::D3DXVECTOR2 point{};
        own->GetHeadPopPoint(point);
        EXPECT_GE(point.x, pop.x - width) << x;
        EXPECT_LE(point.x, pop.x + width) << x;
        EXPECT_EQ(point.y, pop.y) << x;
    }
}

TEST_F(FigureSightTest, AMembersFigureWhoseWalkEndsUnderOurWindowStopsClearOfIt) {
    constexpr int32_t kGuest = 2000;
    PetShown pets;
    app.dispatcher.Register(EventType::Logic, &pets);
    const IniConfig ini(program.Path() + "sample/items.ini");
    RoleInfo guest;
    guest.userId = kGuest;
    guest.bodyType = 1;
    guest.name = "guest";
    DesktopLogic::Instance()->AddPlayer(guest, samplegen::ReadSampleOutfit(ini, "outfit2"));
    SceneLogicAdapter* logic = DesktopLogic::Instance()->GetSceneLogic(kGuest);
    ASSERT_TRUE(logic);
    SceneSprite* figure = logic->GetSprite();
    const auto dressed = [this, figure] {
        return Own() && Own()->GetFirstRoleSprite() && !Own()->GetFirstRoleSprite()->IsLoading() &&
               figure->GetFirstRoleSprite() && !figure->GetFirstRoleSprite()->IsLoading();
    };
    for (int tick = 0; tick < 300 && !dressed(); ++tick) app.Frame();
    ASSERT_TRUE(dressed());
    for (int tick = 0; tick < 3; ++tick) app.Frame();
    win::RECT start{};
    ASSERT_TRUE(win::GetWindowRect(figure->GetHwnd(), &start));

    const win::HWND studio = win::CreateWindowEx(0, "render_test_window", "studio", win::WS_POPUP, start.left - 20,
                                                 start.top - 20, 300, 300, nullptr, 0, nullptr);
    win::ShowWindow(studio, win::SW_SHOWNOACTIVATE);
    win::SurfaceView surface;
    ASSERT_TRUE(win::GetWindowSurface(studio, &surface));
    for (int32_t y = 0; y < surface.height; ++y)
        std::fill_n(surface.pixels + size_t(y) * surface.stride, surface.width, 0xFF8090A0u);  // grey-blue
    win::PresentWindow(studio, nullptr);
    const ItemInfo walk = samplegen::FindSampleItem(samplegen::ReadSampleItems(ini), "walk");
    items.AddIfAbsent(walk.templateId, walk);
    DesktopLogic::Instance()->PlayAnimation(kGuest, walk.templateId, 0, false, false, 1);
    win::RECT cover{};
    ASSERT_TRUE(win::GetWindowRect(studio, &cover));
    win::RECT now = start;
    int32_t farthest = 0;  // from the start, while under the window
    for (int tick = 0; tick < 600 && !now.Intersect(cover).IsEmpty(); ++tick) {
        app.Frame();
        win::GetWindowRect(figure->GetHwnd(), &now);
        if (!now.Intersect(cover).IsEmpty()) farthest = std::max(farthest, std::abs(now.left - start.left));
    }
    EXPECT_GT(farthest, 30);  // it walked under the window first
    EXPECT_TRUE(now.Intersect(cover).IsEmpty()) << now.left << "," << now.top;
    win::RECT own{};
    win::GetWindowRect(Own()->GetHwnd(), &own);
    EXPECT_TRUE(now.Intersect(own).IsEmpty()) << now.left << "," << now.top;
    const win::RECT area = Helper::GetTopLevelRect();
    EXPECT_TRUE(now.left >= area.left && now.top >= area.top && now.right <= area.right && now.bottom <= area.bottom);
    for (int tick = 0; tick < 3; ++tick) app.Frame();
    EXPECT_TRUE(gdi::WriteScreenPng(PicturePath("figure_stopped_clear_of_window.png")));
    win::DestroyWindow(studio);
    app.dispatcher.UnregisterAll(&pets);
}

// The pet notice beside the own figure's head follows the figure as it walks, in the middle of the
// screen and at its edge, where the notice stays in the work area.
TEST_F(FigureSightTest, ThePetNoticeFollowsTheWalkingFigureInsideTheWorkArea) {
    ChatSceneOverlayFactory overlays;
    SetSceneOverlayFactory(&overlays);
    const auto dressed = [this] {
        return Own() && Own()->GetFirstRoleSprite() && !Own()->GetFirstRoleSprite()->IsLoading();
    };
    for (int tick = 0; tick < 300 && !dressed(); ++tick) app.Frame();
    ASSERT_TRUE(dressed());
    SceneSprite* own = Own();
    own->ShowPetNotice();
    PetNotifyMsgWnd* notice = nullptr;
    for (win::HWND hwnd : win::GetTopLevelWindows())
        if (auto* found = dynamic_cast<PetNotifyMsgWnd*>(ui::Wnd::FromHandlePermanent(hwnd))) notice = found;
    ASSERT_TRUE(notice);
    const IniConfig ini(program.Path() + "sample/items.ini");
    const ItemInfo walk = samplegen::FindSampleItem(samplegen::ReadSampleItems(ini), "walk");
    items.AddIfAbsent(walk.templateId, walk);
    const win::RECT area{0, 10, kFullScreen.cx - 30, kFullScreen.cy};  // a panel at the right, a strip at the top
    ASSERT_TRUE(win::GetDisplayBackend().SetWorkArea(area));
    constexpr int32_t kBesideHead = 28;  // the notice's left edge right of the head
    constexpr int32_t kHeadInWindow = 8;  // how far the head may stray from the window's middle
    struct Case {
        const char* name;
        float left;  // the figure's window at the start
        bool atEdge;
    };
    for (const Case& c : {Case{"middle", 400, false}, Case{"edge", kFullScreen.cx - 128.0f, true}}) {
        SCOPED_TRACE(c.name);
        own->SetPosition(c.left, 20);
        for (int tick = 0; tick < 3; ++tick) app.Frame();
        DesktopLogic::Instance()->PlayAnimation(kMember, walk.templateId, 0, false, false, 1);
        int32_t leftmost = kFullScreen.cx, rightmost = 0;
        bool edgeReached = false;
        for (int tick = 0; tick < 200; ++tick) {
            app.Frame();
            const win::RECT rect = notice->GetWindowRect();
            ASSERT_TRUE(rect.left >= area.left && rect.top >= area.top && rect.right <= area.right &&
                        rect.bottom <= area.bottom)
                << tick << ": " << rect.left << "," << rect.top;
            const int32_t middle = static_cast<int32_t>(own->GetPositionX()) + own->GetRenderSize().cx / 2;
            leftmost = std::min(leftmost, middle);
            rightmost = std::max(rightmost, middle);
            edgeReached |= rect.right == area.right;
            if (!c.atEdge) {
                ASSERT_NEAR(rect.left - kBesideHead, middle, kHeadInWindow) << tick;
            }
        }
        EXPECT_GT(rightmost - leftmost, c.atEdge ? 30 : 60);  // it walked
        EXPECT_EQ(c.atEdge, edgeReached);
    }
    own->HidePetNotice();
    SetSceneOverlayFactory(nullptr);
}

// The idle figure's window: its pixels and whether it holds a picture.
std::vector<uint32_t> WindowPixels(win::HWND window) {
    win::WindowImage image;
    return win::GetWindowImage(window, &image) ? image.pixels : std::vector<uint32_t>{};
}

TEST_F(FigureSightTest, AnIdleFigureIsDrawnWhenItsPoseMovesAPixelAndNotBetween) {
    SceneSprite* own = IdlingOwn();
    ASSERT_TRUE(own);

    // One loop of the idle motion (4 s).
    int drawn = 0;
    for (int tick = 0; tick < 120; ++tick) {
        const uint32_t shown = Shown(own);
        const std::vector<uint32_t> before = WindowPixels(own->GetHwnd());
        app.Frame();
        if (Shown(own) != shown) {
            ++drawn;
        } else {
            EXPECT_TRUE(before == WindowPixels(own->GetHwnd())) << tick;
        }
    }
    // The motion plays, a frame where it moves a pixel or more, and is held between.
    EXPECT_GE(drawn, 4);
    EXPECT_LE(drawn, 40);
    EXPECT_TRUE(gdi::WriteScreenPng(PicturePath("idle_figure_held.png")));

    // A pose a second on is drawn and pushed at once.
    const uint32_t shown = Shown(own);
    const std::vector<uint32_t> before = WindowPixels(own->GetHwnd());
    app.manager.Update(1000);
    app.manager.Render();
    EXPECT_EQ(shown + 1, Shown(own));
    EXPECT_FALSE(before == WindowPixels(own->GetHwnd()));
}

TEST_F(FigureSightTest, TheLoopSleepsUntilAnIdleFigureWouldMoveAPixel) {
    SceneSprite* own = IdlingOwn();
    ASSERT_TRUE(own);
    const RoleSprite* role = own->GetFirstRoleSprite();
    int wakes = 0;
    for (uint32_t ticks = 0; ticks < 120 && role->IsAnimationPlaying();) {
        // The idle task waits for the animation's end, which the figure's update brings.
        EXPECT_EQ(SceneSprite::kMostStillTicks, app.scheduler.TicksUntilDue(SceneSprite::kMostStillTicks));
        const uint32_t shown = Shown(own);
        const std::vector<uint32_t> before = WindowPixels(own->GetHwnd());
        const uint32_t frames = app.manager.FramesUntilChange();
        ASSERT_GE(frames, 1u);
        ASSERT_LE(frames, SceneSprite::kMostStillTicks);
        // Asking leaves the figure as it shows.
        app.manager.Update(0);
        app.manager.Render();
        EXPECT_EQ(shown, Shown(own)) << ticks;
        EXPECT_TRUE(before == WindowPixels(own->GetHwnd())) << ticks;
        // The loop sleeps through the ticks and updates once: the pose has moved a pixel.
        app.manager.Update(frames * 33);
        app.manager.Render();
        if (frames < SceneSprite::kMostStillTicks && role->IsAnimationPlaying()) {
            EXPECT_EQ(shown + 1, Shown(own)) << ticks;
        }
        ticks += frames;
        ++wakes;
    }
    EXPECT_GE(wakes, 4);
    EXPECT_LE(wakes, 40);
}

// A play of the idle motion shows the same frames however the loop's ticks came: asleep until the
// pose would move, or awake every tick (input, another window). The second play's frames all come from
// the frame cache.
TEST_F(FigureSightTest, AnIdlePlayWithTheLoopAwakeShowsTheFramesOfAPlayWithTheLoopAsleep) {
    SceneSprite* own = IdlingOwn();
    ASSERT_TRUE(own);
    RoleSprite* role = own->GetFirstRoleSprite();
    const auto frameOfPlay = [&] {
        const std::string text = role->GetStateText();
        return text.empty() ? -1 : std::atoi(text.c_str() + text.rfind('_') + 1);
    };
    // One turn of the loop over the ticks it slept (or one tick); true at the first update of a new play.
    const auto turn = [&](bool asleep) {
        const int before = frameOfPlay();
        app.Frame(asleep ? app.TicksAsleep() : 1);
        return frameOfPlay() < before;
    };
    int turns = 0;
    while (turns < 600 && !turn(true)) ++turns;  // the rest of the first play
    ASSERT_LT(turns, 600);
    turns = 0;
    while (turns < 600 && !turn(true)) ++turns;  // the second play, asleep
    ASSERT_LT(turns, 600);
    const uint32_t drawn = own->GetDrawnFrames(), cached = own->GetCachedFrames();
    turns = 0;
    while (turns < 600 && !turn(false)) ++turns;  // the third, awake
    ASSERT_LT(turns, 600);
    EXPECT_EQ(drawn, own->GetDrawnFrames());
    EXPECT_GE(own->GetCachedFrames(), cached + 4);
}

// The idle motion after an extra one (the wave) holds the poses of its plays before, whatever pose
// the wave left: it draws no frame of its own.
TEST_F(FigureSightTest, TheIdleMotionAfterAnExtraOneShowsTheFramesOfItsPlaysBefore) {
    SceneSprite* own = IdlingOwn({"wave"});
    ASSERT_TRUE(own);
    RoleSprite* role = own->GetFirstRoleSprite();
    const auto playing = [&](const char* name) { return role->GetStateText().find(name) != std::string::npos; };
    const auto turn = [&] { app.Frame(app.TicksAsleep()); };
    int turns = 0;
    while (turns < 3000 && !playing("_wave_")) turn(), ++turns;
    ASSERT_LT(turns, 3000);
    while (turns < 3000 && !playing("_idle_")) turn(), ++turns;
    ASSERT_LT(turns, 3000);
    const uint32_t drawn = own->GetDrawnFrames(), cached = own->GetCachedFrames();
    while (turns < 3000 && playing("_idle_")) turn(), ++turns;  // its first play after the wave
    ASSERT_LT(turns, 3000);
    EXPECT_EQ(drawn, own->GetDrawnFrames());
    EXPECT_GE(own->GetCachedFrames(), cached + 4);
}

// The sample's motions are marked as loads that do not hold a figure back: the dressed figure never
// gives way to the loading picture while its idle motions load for their first plays.
TEST_F(FigureSightTest, ADressedFigureStaysDrawnWhileItsIdleMotionsLoad) {
    SceneSprite* own = DressedOwn();
    ASSERT_TRUE(own);
    RoleSprite* role = own->GetFirstRoleSprite();
    const auto sample = samplegen::ReadSampleItems(IniConfig(program.Path() + "sample/items.ini"));
    IdleAnimationRsp idle;
    idle.animation = samplegen::FindSampleItem(sample, "idle");
    idle.itemInfos = {samplegen::FindSampleItem(sample, "wave"), samplegen::FindSampleItem(sample, "walk")};
    app.dispatcher.Send(MakeNetworkEvent(NEC::IdleAnimation, &idle));
    const auto playing = [&](const char* name) { return role->GetStateText().find(name) != std::string::npos; };
    int ticks = 0, loading = 0;
    bool waved = false;
    for (; ticks < 3000 && !(waved && playing("_idle_")); ++ticks) {
        app.Frame();
        loading += role->IsLoading();
        waved = waved || playing("_wave_");
    }
    ASSERT_LT(ticks, 3000);
    EXPECT_EQ(0, loading) << "ticks the loading picture showed";
}

// Answers that the chat is shown, with the chat's name tags over the figures, while it lives.
class ChatShown : public IEventHandler {
public:
    explicit ChatShown(EventDispatcher& dispatcher) : mDispatcher(dispatcher) {
        mDispatcher.Register(EventType::Logic, this);
        SetSceneOverlayFactory(&mOverlays);
    }
    ~ChatShown() override {
        SetSceneOverlayFactory(nullptr);
        mDispatcher.UnregisterAll(this);
    }
    void Handle(Event* event) override {
        if (event->GetCode() != LEC::IsChatIsVisible) return;
        if (bool** answer = event->GetUserData().Get<bool*>()) **answer = true;
    }

private:
    EventDispatcher& mDispatcher;
    ChatSceneOverlayFactory mOverlays;
};

// The own figure's name tag and its chat bubble stand over its head as it walks, and the bubble
// stays clear of the pet notice beside the head.
TEST_F(FigureSightTest, TheNameTagAndTheBubbleFollowTheWalkingFigure) {
    ChatShown room(app.dispatcher);
    SceneSprite* own = DressedOwn();
    ASSERT_TRUE(own);
    ASSERT_NO_FATAL_FAILURE(LoadBubbles());
    own->ShowSceneName("me", false, false);
    own->ShowPetNotice();
    SceneNameWnd* tag = nullptr;
    PetNotifyMsgWnd* notice = nullptr;
    for (win::HWND hwnd : win::GetTopLevelWindows()) {
        ui::Wnd* wnd = ui::Wnd::FromHandlePermanent(hwnd);
        if (auto* found = dynamic_cast<SceneNameWnd*>(wnd)) tag = found;
        if (auto* found = dynamic_cast<PetNotifyMsgWnd*>(wnd)) notice = found;
    }
    ASSERT_TRUE(tag && notice);
    ChatBubbleWndLogic chat;
    const IniConfig ini(program.Path() + "sample/items.ini");
    const ItemInfo walk = samplegen::FindSampleItem(samplegen::ReadSampleItems(ini), "walk");
    items.AddIfAbsent(walk.templateId, walk);
    constexpr int32_t kHeadInWindow = 8;  // how far the head may stray from the window's middle
    struct Case {
        const char* name;
        float top;  // the figure's window at the start
        bool pushedDown;  // the bubble, by the screen's top, to the notice's row, and left of the notice
    };
    for (const Case& c : {Case{"middle", 200, false}, Case{"top", 0, true}}) {
        SCOPED_TRACE(c.name);
        own->SetPosition(400, c.top);
        for (int tick = 0; tick < 3; ++tick) app.Frame();
        dx::D3DXVECTOR2 pop;
        own->GetHeadPopPoint(pop);  // as the chat room passes it
        chat.ShowBubbleFrame(kMember, win::POINT{static_cast<int32_t>(pop.x), static_cast<int32_t>(pop.y)},
                             "你好!", false, true);
        BubbleFrameWnd* bubble = chat.GetUserBubbles(kMember)->back();
        bubble->SetHoldingTime(60000);  // out the whole walk
        DesktopLogic::Instance()->PlayAnimation(kMember, walk.templateId, 0, false, false, 1);
        const int32_t width = WndMethod::GetWindowRect(bubble->GetSafeHwnd()).Width();
        const int32_t lean = c.pushedDown ? std::max(0, width / 2 - PetNotifyMsgWnd::kBesideHead.x) : 0;
        struct Follower {
            const char* name;
            win::HWND hwnd;
            int32_t lean;  // its middle left of the head
        };
        const Follower followers[] = {{"name tag", tag->GetSafeHwnd(), 0}, {"bubble", bubble->GetSafeHwnd(), lean}};
        int32_t leftmost = kFullScreen.cx, rightmost = 0;
        for (int tick = 0; tick < 200; ++tick) {
            app.Frame();
            const int32_t middle = static_cast<int32_t>(own->GetPositionX()) + own->GetRenderSize().cx / 2;
            leftmost = std::min(leftmost, middle);
            rightmost = std::max(rightmost, middle);
            for (const Follower& f : followers) {
                const win::RECT rect = WndMethod::GetWindowRect(f.hwnd);
                ASSERT_NEAR((rect.left + rect.right) / 2 + f.lean, middle, kHeadInWindow) << f.name << " " << tick;
            }
            EXPECT_EQ(c.pushedDown, WndMethod::GetWindowRect(bubble->GetSafeHwnd()).bottom > notice->GetWindowRect().top);
            ASSERT_TRUE(
                WndMethod::GetWindowRect(bubble->GetSafeHwnd()).Intersect(notice->GetWindowRect()).IsEmpty())
                << tick;
            if (tick == 100) {
                EXPECT_TRUE(gdi::WriteScreenPng(PicturePath(std::string("figure_walks_with_tag_bubble_notice_") +
                                                            c.name + ".png")));
            }
        }
        EXPECT_GT(rightmost - leftmost, 60);  // it walked
    }
}

// A line said while the figure still loads (just signed in, or dressing anew): its bubble and the
// name tag stand over the loading figure's window, and over its head once it has loaded, where a
// bubble said then stands.
TEST_F(FigureSightTest, ABubbleSaidWhileTheFigureLoadsStandsOverItsHeadOnceLoaded) {
    ChatShown room(app.dispatcher);
    ASSERT_NO_FATAL_FAILURE(LoadBubbles());
    const auto loading = [this] {
        return Own() && Own()->GetFirstRoleSprite() && Own()->GetFirstRoleSprite()->IsLoading() &&
               Own()->GetRenderSize().cx > 0;
    };
    for (int tick = 0; tick < 300 && !loading(); ++tick) app.Frame();
    ASSERT_TRUE(loading());
    SceneSprite* own = Own();
    own->ShowSceneName("me", false, false);
    SceneNameWnd* tag = nullptr;
    for (win::HWND hwnd : win::GetTopLevelWindows()) {
        if (auto* found = dynamic_cast<SceneNameWnd*>(ui::Wnd::FromHandlePermanent(hwnd))) tag = found;
    }
    ASSERT_TRUE(tag);
    ChatBubbleWndLogic chat;
    const auto say = [&](int32_t member) {
        dx::D3DXVECTOR2 pop;
        own->GetHeadPopPoint(pop);  // as the chat room passes it
        chat.ShowBubbleFrame(member, win::POINT{static_cast<int32_t>(pop.x), static_cast<int32_t>(pop.y)}, "你好!",
                             false, true);
        BubbleFrameWnd* bubble = chat.GetUserBubbles(member)->back();
        bubble->SetHoldingTime(60000);
        return bubble->GetSafeHwnd();
    };
    const win::HWND early = say(kMember);
    const auto over = [&](win::HWND follower, const win::RECT& window) {
        const win::RECT rect = WndMethod::GetWindowRect(follower);
        const int32_t middle = (rect.left + rect.right) / 2;
        return window.left <= middle && middle < window.right && rect.bottom <= window.top + window.Height() / 2;
    };
    // Where the figure will stand: its window is drawn once it has loaded.
    const auto place = [&] {
        const int32_t x = static_cast<int32_t>(own->GetPositionX()), y = static_cast<int32_t>(own->GetPositionY());
        return win::RECT{x, y, x + own->GetRenderSize().cx, y + own->GetRenderSize().cy};
    };
    EXPECT_TRUE(over(early, place()));
    EXPECT_TRUE(over(tag->GetSafeHwnd(), place()));
    // The loading figure's window moves (kept on the screen, say): both go along.
    own->SetPosition(own->GetPositionX() - 200, own->GetPositionY());
    own->SetHeadPoint(own->GetHeadPoint());
    EXPECT_TRUE(over(early, place()));
    EXPECT_TRUE(over(tag->GetSafeHwnd(), place()));
    for (int tick = 0; tick < 300 && loading(); ++tick) app.Frame();
    ASSERT_FALSE(loading());
    for (int tick = 0; tick < 3; ++tick) app.Frame();
    const win::HWND late = say(kMember + 1);
    app.Frame();
    const win::RECT now = WndMethod::GetWindowRect(early), then = WndMethod::GetWindowRect(late);
    EXPECT_NEAR(now.left, then.left, 1);
    EXPECT_NEAR(now.top, then.top, 1);
    EXPECT_TRUE(over(tag->GetSafeHwnd(), place()));
}

}  // namespace
}  // namespace tavlin::test
