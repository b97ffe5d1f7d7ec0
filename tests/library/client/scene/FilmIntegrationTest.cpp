/*
 * Plays animations on a dressed figure from start to end on a headless 400 by 300 screen. The
 * fixture writes the sample set, builds the figure in a desktop scene and installs a lookup that
 * answers for its user id. A test fills in the player's ids, calls StartController and then ticks
 * until FilmLog has received the started and ended events. Pictures are read from the window, and
 * the drawing work from the scene's drawn and cached counters and from the screen's pushes. The
 * hooks, the window creator and the frame cache outlive a test unless taken back, so whatever
 * installs them also removes them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "library/client/audio/SoundEngine.h"
#include "library/client/net/ItemInfoMap.h"
#include "library/client/render/FrameCache.h"
#include "library/client/render/PiercedWrapper.h"
#include "library/client/scene/DesktopFigureLookup.h"
#include "library/client/scene/FilmControllers.h"
#include "library/client/scene/PlayerAnimationLogic.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/SceneLogic.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/ScoutViewer.h"
#include "library/common/ClientClock.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "library/common/IniConfig.h"
#include "library/common/LEC.h"
#include "library/xparser/Bone.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/snd/NullDevice.h"
#include "platform/snd/System.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/client/scene/SampleSceneApp.h"
#include "tests/support/Pictures.h"
#include "tools/samplegen/SampleSet.h"

namespace tavlin::test {
namespace {

constexpr int32_t kUser = 1;
// Template ids of items. The fixture adds only kDing by hand, so the three animations have to come
// from the sample's items.ini.
constexpr int32_t kIdle = 1020, kWave = 1021, kProp = 1024, kDing = 3001;

// The headless screen, counting the pictures pushed to it and the windows' moves.
class CountingScreen : public win::DisplayBackend {
public:
    // The counter belongs to the app and is only pointed to here.
    explicit CountingScreen(int* pushes) : mPushes(pushes) {}
    std::string Name() const override { return "headless"; }
    SIZE ScreenSize() const override { return {400, 300}; }
    void Present(win::HWND, const RECT&) override { ++*mPushes; }
    // A window change counts like a picture, so one tick that moves and draws a window may add
    // more than one.
    void WindowChanged(win::HWND) override { ++*mPushes; }

private:
    int* mPushes;
};

// The sample scene's frame with a sound engine on the null device.
class FilmSceneApp : public SceneIntegrationApp {
public:
    explicit FilmSceneApp(const std::string& folder)
        : SceneIntegrationApp(folder, {400, 300}, std::make_unique<CountingScreen>(&pushes)) {
        // The factory is in place before Init, and its device reads clock.systemTime instead of
        // keeping a time of its own, so sound and films share one clock.
        snd::SetDefaultDeviceFactory([this] { return std::make_unique<snd::NullDevice>([this] { return clock.systemTime; }); });
        sound.Init();
        // The same 33 ms that the fixture's Tick passes on.
        clock.SetPeriod(33);
        clock.Start();
    }
    ~FilmSceneApp() override {
        // The engine goes while the clock its device reads still exists. The factory captured this
        // app, so it is cleared before the app is gone.
        sound.Release();
        snd::SetDefaultDeviceFactory({});
    }
    SoundEngine* GetSoundEngine() override { return &sound; }

    int pushes = 0;
    SoundEngine sound;
};

// The film events in arrival order, with the milliseconds of the clock when they arrived.
class FilmLog : public IEventHandler {
public:
    void Handle(Event* event) override {
        // The handler is registered for all logic events, so the other codes are dropped here.
        if (event->GetCode() != LEC::FilmStarted && event->GetCode() != LEC::FilmEnded) return;
        int32_t requestId = 0, userId = 0;
        event->GetUserData().Get(requestId);
        event->GetPayload2().Get(userId);
        // The request id comes from the user data and the user id from the second payload: request
        // 41 of user 1 becomes "started 41 1".
        lines.push_back((event->GetCode() == LEC::FilmStarted ? "started " : "ended ") + std::to_string(requestId) +
                        " " + std::to_string(userId));
        // Pushed together with the line, so times[i] belongs to lines[i] as long as a test does
        // not clear lines alone.
        times.push_back(Helper::GetClock()->GetCurrentTime());
    }
    std::vector<std::string> lines;
    std::vector<uint32_t> times;
};

// The dressed female sample figure on the desktop: scene logic, layered target, desktop viewer, a
// desktop lookup that finds it, and the sample items (with a sound item for "res/sound/ding.wav").
class FilmIntegrationTest : public ::testing::Test {
protected:
    FilmIntegrationTest() {
        // The files have to exist before the app, the item list and the figure are made from this
        // folder.
        EXPECT_TRUE(samplegen::WriteSampleSet(program.Path(), false));
        // An instance left by an earlier test is dropped before TAVLIN_HOME names this test's
        // folder.
        ConfigInstance::DestroyInstance();
        ::setenv("TAVLIN_HOME", program.Path().c_str(), 1);
        app = std::make_unique<FilmSceneApp>(program.Path());
        EXPECT_TRUE(app->engine->CreateDevice());
        // The lambda reads app when a window is made, so the creator has to be taken back before
        // app is reset.
        SetPiercedWndCreator([this](SIZE size) { return std::make_unique<LayeredWindow>(size, app->mainWindow); });
        IniConfig ini(program.Path() + "sample/items.ini");
        const auto sample = ReadSampleItems(ini);
        // Keyed by template id, as the item hook's users look items up, while sample keeps the ids
        // of the ini for the outfit below.
        for (const auto& [id, item] : sample) items[item.GetTemplateId()] = item;
        ItemInfo ding;
        ding.templateId = kDing;
        ding.itemType = 7;
        ding.resName = "ding.wav";
        items[kDing] = ding;
        Helper::Hooks().itemInfoMap = [this] { return &items; };
        // logic is read at each call, so the lookup can be set before the figure exists and
        // answers null until then. Figures built for other user ids are not found through it.
        DesktopFigureLookup::Set([this](int32_t userId) { return userId == kUser ? logic.get() : nullptr; });
        app->dispatcher.Register(EventType::Logic, &films);

        std::stringstream ids(ini.GetString("outfit1", "items", ""));
        // Splits the list at its commas, so "3,5" would give the sample items 3 and 5. An entry
        // that is not a number, or has no item, throws and ends the setup.
        for (std::string id; std::getline(ids, id, ',');) outfit.push_back(sample.at(std::stoi(id)));
        logic = BuildFigure(kUser, outfit, 7);
        player = std::make_unique<PlayerAnimationLogic>();
        player->mUserId = kUser;
    }
    ~FilmIntegrationTest() override {
        // The player and the figure go first, while the hooks and the app they work with still
        // exist. The app goes only after the hooks whose lambdas use it, and the config last, so
        // that the next test does not find this folder in it.
        player.reset();
        logic.reset();
        app->dispatcher.UnregisterAll(&films);
        DesktopFigureLookup::Set(nullptr);
        Helper::Hooks().itemInfoMap = nullptr;
        SetPiercedWndCreator(nullptr);
        app.reset();
        ::unsetenv("TAVLIN_HOME");
        ConfigInstance::DestroyInstance();
    }

    // A figure of the outfit in a desktop scene of its own, loaded.
    std::unique_ptr<SceneLogic> BuildFigure(int32_t userId, const std::vector<ItemInfo>& clothes,
                                            int32_t sceneId) {
        Role role(userId);
        role.mName = "ann";
        role.mBodyType = 1;
        // The clothes are put on before BuildScene, which takes the role as it is then.
        for (const ItemInfo& item : clothes) role.Wear(item);
        auto figure = std::make_unique<SceneLogic>();
        figure->BuildScene(role, sceneId);
        // Target and viewer are set before the loading loop, because its ticks already draw.
        figure->GetSprite()->SetRenderWrapper(new PiercedWrapper(128, 128));
        figure->GetSprite()->SetViewer(new PiercedViewer());
        RoleSprite* sprite = figure->GetSprite()->GetFirstRoleSprite();
        // Waits at most 60 ticks, 1980 ms of app time. Tick runs the whole app, so building a
        // second figure also advances the first, and the new scene's drawn counter may be above
        // zero on return.
        for (int tick = 0; tick < 60 && sprite->IsLoading(); ++tick) Tick(true);
        EXPECT_FALSE(sprite->IsLoading());
        return figure;
    }
    RoleSprite* Figure() { return logic->GetSprite()->GetFirstRoleSprite(); }
    // One tick of the loop: scheduled tasks, loads, sprites (drawn when asked), queued events.
    void Tick(bool draw = false) {
        app->Tick(33);
        app->services.Tick();
        app->manager->Update(33);
        if (draw) app->manager->Render();
        // Delivered last, so events queued by the steps above reach FilmLog before Tick returns.
        app->dispatcher.DispatchAll();
    }
    // Ticks until the film ends, drawing every tenth; false after the limit.
    bool TickUntilEnded(int limit) {
        for (int tick = 0; tick < limit; ++tick) {
            Tick(tick % 10 == 0);
            // rfind with position 0 tests whether the last line begins with "ended". A line left
            // from an earlier film would match after one tick, so a test that plays a second film
            // clears the lines first.
            if (!films.lines.empty() && films.lines.back().rfind("ended", 0) == 0) return true;
        }
        return false;
    }

    // Declared first and so destroyed last, after everything made from its files.
    TempFolder program;
    std::unique_ptr<FilmSceneApp> app;
    ItemInfoMap items;
    std::vector<ItemInfo> outfit;
    std::unique_ptr<SceneLogic> logic;
    std::unique_ptr<PlayerAnimationLogic> player;
    FilmLog films;
};

TEST_F(FilmIntegrationTest, TheIdleWaveWithTheSampleSoundStartsAndEnds) {
    player->mAnimationId = kWave;
    player->mSoundId = kDing;
    player->mRequestId = 41;
    player->StartController();
    // 900 ticks are 29.7 s of app time, a limit and not the expected length.
    ASSERT_TRUE(TickUntilEnded(900));
    EXPECT_EQ(films.lines, (std::vector<std::string>{"started 41 1", "ended 41 1"}));
}

TEST_F(FilmIntegrationTest, TheSamplePropHangsInTheHandThenTheFinalAnimationPlaysUntil5000Ms) {
    player->mAnimationId = kProp;
    player->mFinalAnimationId = kIdle;
    player->mRequestId = 42;
    // Set so that the check after the film can show that its end clears the flag.
    player->mForced = true;
    player->StartController();
    // The cast proves that a prop item chose this kind of controller. The pointer is used only
    // while the film runs.
    auto* film = dynamic_cast<InterpropFilmController*>(player->GetController());
    ASSERT_NE(film, nullptr);
    // The film starts only after some ticks, so this waits for its first event, up to 100 of them.
    for (int tick = 0; tick < 100 && films.lines.empty(); ++tick) Tick();
    ASSERT_EQ(films.lines, std::vector<std::string>{"started 42 1"});
    XP::Bone* hand = Figure()->FindBone("Bip01_R_Hand");
    ASSERT_NE(hand, nullptr);
    // The prop's bone hangs below the hand while the film runs. The same hand is searched again
    // after the end.
    EXPECT_NE(hand->FindBone("Stick"), nullptr);
    // The prop animation is shorter than the film: the final animation follows it.
    for (int tick = 0; tick < 140 && !film->GetFinalClip()->IsLoaded(); ++tick) Tick(tick % 10 == 0);
    EXPECT_TRUE(film->GetFinalClip()->IsLoaded());
    ASSERT_TRUE(TickUntilEnded(200));
    EXPECT_EQ(films.lines, (std::vector<std::string>{"started 42 1", "ended 42 1"}));
    // In steps of 33 ms the first one past 5000 is 152 * 33 = 5016, so the upper bound of 5066
    // leaves room for two ticks.
    EXPECT_GE(films.times[1] - films.times[0], 5000u);
    EXPECT_LE(films.times[1] - films.times[0], 5000u + 66u);
    EXPECT_FALSE(player->mForced);
    EXPECT_EQ(hand->FindBone("Stick"), nullptr);  // the prop is put away with its film
}

TEST_F(FilmIntegrationTest, AStillFigureIsNeitherDrawnNorPushedAgainWhileAMovingOneIs) {
    SceneSprite* scene = logic->GetSprite();
    // Draws whatever building the figure left to be drawn, so that the move is the only change
    // counted next.
    Tick(true);
    // A move draws and pushes once; the frames after it would look the same.
    scene->SetPosition(scene->GetPositionX() > 100 ? 20.0f : 120.0f, 20.0f);
    // Both counters are read after SetPosition, so the rise has to come from the tick itself.
    uint32_t drawn = scene->GetDrawnFrames();
    int pushes = app->pushes;
    Tick(true);
    EXPECT_EQ(drawn + 1, scene->GetDrawnFrames());
    EXPECT_GT(app->pushes, pushes);
    drawn = scene->GetDrawnFrames();
    pushes = app->pushes;
    // The equality needs these 20 ticks to fall short of the periodic redraw checked next.
    for (int tick = 0; tick < 20; ++tick) Tick(true);
    EXPECT_EQ(drawn, scene->GetDrawnFrames());
    EXPECT_EQ(pushes, app->pushes);
    // Still frames are drawn again now and then, and the same picture is not pushed.
    for (uint32_t tick = 0; tick < SceneSprite::kStillFrames; ++tick) Tick(true);
    EXPECT_EQ(drawn + 1, scene->GetDrawnFrames());
    EXPECT_EQ(pushes, app->pushes);

    // A playing animation moves the figure every frame.
    player->mAnimationId = kWave;
    player->mSoundId = kDing;
    player->mRequestId = 43;
    player->StartController();
    for (int tick = 0; tick < 100 && films.lines.empty(); ++tick) Tick(true);
    ASSERT_EQ(films.lines, std::vector<std::string>{"started 43 1"});
    drawn = scene->GetDrawnFrames();
    pushes = app->pushes;
    for (int tick = 0; tick < 10; ++tick) Tick(true);
    EXPECT_EQ(drawn + 10, scene->GetDrawnFrames());
    // Ten draws need not give ten pushes, because a picture equal to the last one is not pushed.
    // One such frame is allowed for.
    EXPECT_GE(app->pushes, pushes + 9);

    // Still again once it has ended.
    ASSERT_TRUE(TickUntilEnded(900));
    // Ticks until one tick draws nothing. drawn still holds the count from before the ten frames,
    // so the loop is entered; then each pass stores the count and ticks: 50 becoming 51 goes on,
    // 51 staying 51 stops.
    for (int tick = 0; tick < 60 && scene->GetDrawnFrames() != drawn; ++tick) {
        drawn = scene->GetDrawnFrames();
        Tick(true);
    }
    drawn = scene->GetDrawnFrames();
    for (int tick = 0; tick < 20; ++tick) Tick(true);
    EXPECT_EQ(drawn, scene->GetDrawnFrames());
}

TEST_F(FilmIntegrationTest, AFrameFromTheFrameCacheIsTheFrameDrawnAtTheSameTime) {
    SceneSprite* scene = logic->GetSprite();
    // Plays the wave once and returns one entry for each tick, up to and including the tick in
    // which the film ends: width, height, then the pixels row by row. With the size in front,
    // frames of different shape cannot compare equal.
    auto wave = [&](int32_t requestId) {
        // An "ended" line of the run before would stop the loop after its first tick.
        films.lines.clear();
        player->mAnimationId = kWave;
        player->mRequestId = requestId;
        player->StartController();
        std::vector<std::vector<uint32_t>> frames;
        for (int tick = 0; tick < 900; ++tick) {
            Tick(true);
            win::SurfaceView view;
            EXPECT_TRUE(win::GetWindowSurface(scene->GetHwnd(), &view));
            std::vector<uint32_t>& frame = frames.emplace_back();
            frame.push_back(static_cast<uint32_t>(view.width));
            frame.push_back(static_cast<uint32_t>(view.height));
            for (int32_t y = 0; y < view.height; ++y) {
                // Rows lie stride pixels apart, which may be more than the width, so each row is
                // copied by itself and only as wide as the view.
                const uint32_t* row = view.pixels + static_cast<ptrdiff_t>(y) * view.stride;
                frame.insert(frame.end(), row, row + view.width);
            }
            if (!films.lines.empty() && films.lines.back().rfind("ended", 0) == 0) break;
        }
        return frames;
    };
    // Ticks spent loading would make this run longer than the later ones, so its frames are thrown
    // away.
    wave(50);  // loads the wave
    // Recorded before the cache exists, so these frames are the drawn ones that the later runs are
    // measured against.
    const std::vector<std::vector<uint32_t>> drawn = wave(51);
    // Keeps the comparisons from passing on a run of next to no frames.
    ASSERT_GT(drawn.size(), 20u);

    FrameCache::Create();
    // Destroys the cache on every way out, also when a failed ASSERT returns early.
    struct CacheGone {
        ~CacheGone() { FrameCache::Destroy(); }
    } cacheGone;
    EXPECT_EQ(wave(52), drawn);  // drawn again, and kept
    const uint32_t drawnFrames = scene->GetDrawnFrames();
    const uint32_t cachedFrames = scene->GetCachedFrames();
    const std::vector<std::vector<uint32_t>> cached = wave(53);
    const uint32_t shown = scene->GetCachedFrames() - cachedFrames;
    // Equal lengths come first, since the loop uses one index for both runs. Comparing tick by
    // tick then names the first tick that differs.
    ASSERT_EQ(cached.size(), drawn.size());
    for (size_t tick = 0; tick < drawn.size(); ++tick) ASSERT_EQ(cached[tick], drawn[tick]) << "tick " << tick;
    // Every moving frame comes from the cache; the still ones are not drawn at all.
    EXPECT_EQ(scene->GetDrawnFrames(), drawnFrames);
    // The counter rises only for frames taken from the cache, so still ticks leave it behind the
    // number of ticks: of 60 ticks, at least 31 would have to be cached.
    EXPECT_GT(shown, drawn.size() / 2);

    // A notice of the model's (another motion loaded, say) that leaves the figure as it was keeps
    // the frames told by content.
    RoleSprite* role = scene->GetFirstRoleSprite();
    ASSERT_NE(role, nullptr);
    role->NotifyListener(SpriteEvent::Loaded, nullptr);
    EXPECT_EQ(wave(54), drawn);
    EXPECT_EQ(scene->GetDrawnFrames(), drawnFrames);
}

// The pixels of a scene's window as they appear, its size first.
std::vector<uint32_t> WindowPixels(SceneSprite& scene) {
    win::WindowImage image;
    EXPECT_TRUE(win::GetWindowImage(scene.GetHwnd(), &image));
    // The size goes in front so that a 2 by 3 and a 3 by 2 window with the same pixels differ. The
    // position is left out, so windows in different places can match.
    std::vector<uint32_t> pixels{static_cast<uint32_t>(image.screenRect.Width()),
                                 static_cast<uint32_t>(image.screenRect.Height())};
    pixels.insert(pixels.end(), image.pixels.begin(), image.pixels.end());
    return pixels;
}

TEST_F(FilmIntegrationTest, AFigureDressedAsAnotherShowsTheOthersKeptFrameAndOneDressedOtherwiseDrawsItsOwn) {
    // Created before the move below, so that the frame the move causes is kept for the twin.
    FrameCache::Create();
    // Destroys the cache on every way out. The test also destroys it by hand near its end, so
    // Destroy has to accept a second call.
    struct CacheGone {
        ~CacheGone() { FrameCache::Destroy(); }
    } cacheGone;
    SceneSprite* scene = logic->GetSprite();
    // Goes to 20 from beyond 100 and to 120 otherwise, so the position changes wherever the figure
    // stood.
    scene->SetPosition(scene->GetPositionX() > 100 ? 20.0f : 120.0f, 20.0f);  // drawn again, and kept
    const uint32_t drawn = scene->GetDrawnFrames();
    Tick(true);
    ASSERT_EQ(drawn + 1, scene->GetDrawnFrames());

    std::unique_ptr<SceneLogic> twin = BuildFigure(kUser + 1, outfit, 8);
    SceneSprite* twinScene = twin->GetSprite();
    // The loading ticks may have drawn the twin unfinished, so the count is compared with this
    // value and not with zero.
    const uint32_t twinDrawn = twinScene->GetDrawnFrames();
    Tick(true);
    EXPECT_EQ(twinScene->GetDrawnFrames(), twinDrawn);
    // The twin has another user and scene id but the same clothes, and that is enough to find the
    // first figure's frame.
    EXPECT_EQ(twinScene->GetCachedFrames(), 1u);
    const std::vector<uint32_t> shown = WindowPixels(*twinScene);
    // Skips the two size entries. More than 1000 pixels that are not zero rule out that two empty
    // windows match.
    EXPECT_GT(std::count_if(shown.begin() + 2, shown.end(), [](uint32_t pixel) { return pixel != 0; }), 1000);
    EXPECT_EQ(shown, WindowPixels(*scene));

    std::vector<ItemInfo> fewer;  // without the glasses
    for (const ItemInfo& item : outfit) {
        if (item.resName.find("glasses") == std::string::npos) fewer.push_back(item);
    }
    // Makes sure the outfit had glasses to leave out; otherwise this figure would be a second
    // twin.
    ASSERT_LT(fewer.size(), outfit.size());
    std::unique_ptr<SceneLogic> other = BuildFigure(kUser + 2, fewer, 9);
    Tick(true);
    EXPECT_GT(other->GetSprite()->GetDrawnFrames(), 0u);
    EXPECT_EQ(other->GetSprite()->GetCachedFrames(), 0u);
    EXPECT_NE(WindowPixels(*other->GetSprite()), shown);

    // Without the cache the twin draws the picture it was shown.
    FrameCache::Destroy();
    // The move makes the still twin due for a frame, which it now has to draw itself.
    twinScene->SetPosition(20.0f, 140.0f);
    Tick(true);
    EXPECT_EQ(twinScene->GetDrawnFrames(), twinDrawn + 1);
    EXPECT_EQ(WindowPixels(*twinScene), shown);
}

// The figure's window follows its bound through the wave: on the composed screen no frame loses a
// figure pixel at the window's edge (the raised hand, the hat).
TEST_F(FilmIntegrationTest, EveryFrameOfTheWaveIsShownWhole) {
    SceneSprite* scene = logic->GetSprite();
    player->mAnimationId = kWave;
    player->mRequestId = 60;
    player->StartController();
    ASSERT_TRUE(TickUntilEnded(900));  // loads the wave
    // Without this the "ended" line of film 60 would stop the loop below at its first tick.
    films.lines.clear();
    player->mRequestId = 61;
    player->StartController();
    const SIZE screenSize{400, 300};
    // Distinct pictures only, so the size of the set tells how many different poses were seen.
    std::set<std::vector<uint32_t>> looks;
    std::vector<uint32_t> widest;
    int widestLeft = 0;
    for (int tick = 0; tick < 900; ++tick) {
        Tick(true);
        win::WindowImage image;
        ASSERT_TRUE(win::GetWindowImage(scene->GetHwnd(), &image));
        const win::RECT place = image.screenRect;
        const std::vector<uint32_t> screen = win::ComposeScreen(screenSize);
        // The figure as the screen shows it: what differs from the black desktop inside the window.
        int edge = 0, shown = 0, left = place.Width();
        for (int32_t y = place.top; y < place.bottom; ++y) {
            for (int32_t x = place.left; x < place.right; ++x) {
                // A pixel off the screen has no entry in the composed picture, and its index would
                // hit another row or leave the array.
                if (x < 0 || y < 0 || x >= screenSize.cx || y >= screenSize.cy) continue;
                // Row by row, 400 to a row: x 10, y 2 is index 810. The mask drops the top byte,
                // so only colour counts as figure, and a black figure pixel is taken for desktop.
                if ((screen[static_cast<size_t>(y) * screenSize.cx + x] & 0xFFFFFFu) == 0) continue;
                ++shown;
                left = std::min(left, x - place.left);
                // Adds one at most for a pixel, even in a corner. right and bottom lie one past
                // the window, so with left 120 and width 128 the last column is 247.
                edge += x == place.left || y == place.top || x == place.right - 1 || y == place.bottom - 1;
            }
        }
        ASSERT_GT(shown, 1000) << "tick " << tick;
        EXPECT_EQ(edge, 0) << "tick " << tick << ": figure pixels at the edge of the window " << place.Width() << " x "
                           << place.Height() << " at " << place.left << ", " << place.top;
        // The window lies on the screen whole.
        EXPECT_TRUE(place.left >= 0 && place.top >= 0 && place.right <= screenSize.cx && place.bottom <= screenSize.cy);
        looks.insert(image.pixels);
        // Keeps the screen on which the figure comes closest to the window's left edge; the first
        // frame is taken whatever its margin.
        if (widest.empty() || left < widestLeft) {
            widestLeft = left;
            widest = screen;
        }
        if (!films.lines.empty() && films.lines.back().rfind("ended", 0) == 0) break;
    }
    EXPECT_GT(looks.size(), 20u);  // the arm moved
    // Fills the top byte so that the saved picture is opaque.
    for (uint32_t& pixel : widest) pixel |= 0xFF000000u;
    gdi::WritePixelsPng(PicturePath("wave_widest.png"), widest, screenSize);
}

}  // namespace
}  // namespace tavlin::test
