/*
 * Drives the whole client Application inside the test process, from construction through Start()
 * to destruction, and checks what exists, runs and is logged at each stage. RunnableApplication
 * puts a stepping clock in place of the real one and adds the test's task to the tick loop during
 * OnInit. Start() returns only when the run is over, so a task must ask for the stop itself
 * (Helper::StopApp) unless a quit message or a failed start ends the run. What is true only while
 * the program runs is copied by the task into its own fields and checked after Start() has
 * returned. Tasks are therefore declared before the application that borrows them.
 */
#include "tavlin_client/app/Application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "library/client/audio/MusicPreviewSampleCreator.h"
#include "library/client/audio/SoundEngine.h"
#include "library/client/export/FileWriter.h"
#include "library/client/net/FirstOpen.h"
#include "library/client/net/ItemInfoMap.h"
#include "library/client/render/DxReset.h"
#include "library/client/render/FrameCache.h"
#include "library/client/render/RenderEngine.h"
#include "library/client/resource/DirectoryManager.h"
#include "library/client/resource/NetSoundLoader.h"
#include "library/client/resource/PreloadRegistry.h"
#include "library/client/resource/SkinMeshStrategy.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/ui/PanelWnd.h"
#include "library/client/ui/PromptBox.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/AEC.h"
#include "library/common/ClientOptions.h"
#include "library/common/Assert.h"
#include "library/common/ClientClock.h"
#include "library/common/ClientScheduler.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/IEventHandler.h"
#include "library/common/PositionSwapper.h"
#include "library/common/VectorBuff.h"
#include "platform/d3d/Errors.h"
#include "platform/d3d/Script.h"
#include "platform/gdi/Image.h"
#include "platform/ui/Dialog.h"
#include "platform/win/Display.h"
#include "platform/win/Remote.h"
#include "platform/win/Window.h"
#include "tests/library/common/LogCapture.h"
#include "tests/library/common/TestApplication.h"
#include "tests/platform/snd/TestWav.h"
#include "tests/tavlin_client/TestHome.h"

namespace tavlin {
namespace {

// Each wait moves the time on by one period.
class SteppingClock : public test::ManualClientClock {
public:
    // Adds to the manual time instead of sleeping, so a run of many ticks costs no real waiting
    // and its times are exact: ten ticks at a period of 33 lie 9 * 33 = 297 apart from first to
    // last.
    void Wait() override { systemTime += GetPeriod(); }
};

// Notes the time and frame number of each run and asks for the stop in run number `runs`. With a
// number far above what a test should reach (1000) it serves as a counter expected to stay empty,
// and still ends the loop if the expected stop does not come.
class StopAfter : public ITask {
public:
    explicit StopAfter(int runs) : mRuns(runs) {}
    int32_t Execute(int32_t, uint32_t time, uint32_t frames, int32_t) override {
        seen.push_back({time, frames});
        // The run is noted before the comparison, so the stopping run counts too: StopAfter(10)
        // leaves ten entries. The test is for equality, so the stop is asked for once.
        if (static_cast<int>(seen.size()) == mRuns) Helper::StopApp();
        return 0;
    }
    // The time first, then the frame number, one pair for each run.
    std::vector<std::pair<uint32_t, uint32_t>> seen;

private:
    int mRuns;
};

// Keeps the codes of the events it hears in the order of delivery; payloads are not looked at.
class AppEvents : public IEventHandler {
public:
    void Handle(Event* event) override { codes.push_back(event->GetCode()); }
    std::vector<int32_t> codes;
};

// The Application with a stepping clock; its start also schedules the test's task and handler.
class RunnableApplication : public Application {
public:
    // The clock is handed over to the Application, while the task stays the test's own and must
    // outlive the run. A null task means that nothing is added to the loop.
    explicit RunnableApplication(ITask* task) : Application(std::make_unique<SteppingClock>()), mTask(task) {}
    AppEvents events;

protected:
    // The base goes first, then the handler and the task are added whatever it returned. A start
    // that fails in the base thus still has a task waiting, and the tests of failed starts can
    // show that it was not run.
    bool OnInit(int argc, const char* const* argv) override {
        const bool ok = Application::OnInit(argc, argv);
        Helper::GetEventDispatcher()->Register(EventType::Application, &events);
        // Scheduled to run once in every frame: the frame numbers of ten runs are expected to span
        // exactly nine.
        if (mTask) Helper::ScheduleFrameTask(mTask, 0, 1);
        return ok;
    }

private:
    ITask* mTask;
};

// The Application's own methods in the order they were logged, without their class prefix:
// "tavlin::Application::OnInit(): " becomes "OnInit(): ". Searching backwards from position 0
// matches only at the start of the name, so other classes' lines are left out.
std::vector<std::string> Functions(const test::LogCapture& log) {
    std::vector<std::string> functions;
    for (const auto& line : log.Lines()) {
        if (line.level == LogLevel::Func && line.function.rfind("tavlin::Application::", 0) == 0) {
            functions.push_back(line.function.substr(std::string("tavlin::Application::").size()));
        }
    }
    return functions;
}

// Holds a single entry with no closing null, so it goes with an argc of 1.
const char* const kArgv[] = {"tavlin"};

TEST(Application, RunsItsTickLoopForNTicksAtTheGamePace) {
    test::TestHome();
    test::LogCapture log;
    StopAfter stopper(10);
    {
        // The application lives in an inner block and the log outside it, so the line of the
        // destructor is already captured when the list of functions is compared.
        RunnableApplication app(&stopper);
        app.Start(1, kArgv);
        EXPECT_FALSE(app.IsRunning());
        EXPECT_EQ(app.GetClock()->GetPeriod(), 33u);
        EXPECT_EQ(app.events.codes, (std::vector<int32_t>{AEC::AppStarted, AEC::AppStopped}));
    }
    ASSERT_EQ(stopper.seen.size(), 10u);
    // Ten runs have nine steps between them: nine frames, and 9 * 33 = 297 in time.
    EXPECT_EQ(stopper.seen.back().second - stopper.seen.front().second, 9u);
    EXPECT_EQ(stopper.seen.back().first - stopper.seen.front().first, 9u * 33u);
    // The whole list is compared, so a step that is added, dropped or moved between construction
    // and destruction shows up here.
    EXPECT_EQ(Functions(log),
              (std::vector<std::string>{
                  "Application(): ", "OnInit(): ", "SchedulePresetTasks(): ", "CreateModuleRelationship(): ",
                  "OnLoop(): ", "Stop(): ", "OnExit(): ", "~Application(): "}));
    EXPECT_TRUE(log.Has(LogLevel::Info, "argc=1 "));
    EXPECT_TRUE(log.Has(LogLevel::Debug, "i=0 argv[i]=tavlin "));
}

TEST(Application, QuitMessageStopsTheFirstTickBeforeItsOtherTasks) {
    test::TestHome();
    bool loginShown = false;
    // A thousand runs are only a way out, should the quit message not end the loop.
    StopAfter counter(1000);
    RunnableApplication app(&counter);
    app.SetSignInActions({[&loginShown] { loginShown = true; }, nullptr});
    win::MSG probe;
    // In Win32 a peek makes sure that the thread has a message queue; PM_NOREMOVE leaves whatever
    // is queued in place.
    win::PeekMessage(&probe, nullptr, 0, 0, win::PM_NOREMOVE);
    // Posted before Start(), so the message is already waiting when the first tick looks at the
    // queue.
    win::PostQuitMessage(0);
    app.Start(1, kArgv);
    EXPECT_FALSE(app.IsRunning());
    // The task was scheduled in OnInit, yet the quit must win over it within the very first tick.
    EXPECT_TRUE(counter.seen.empty());
    EXPECT_FALSE(loginShown);
    EXPECT_EQ(app.events.codes,
              (std::vector<int32_t>{AEC::AppStopped}));  // the start event was never delivered
}

TEST(Application, StartUpTaskShowsTheLoginWithoutASession) {
    test::TestHome();
    int loginShown = 0;
    // Three ticks rather than one, so that a login shown again on a later tick would be counted.
    StopAfter stopper(3);
    RunnableApplication app(&stopper);
    app.SetSignInActions({[&loginShown] { ++loginShown; }, nullptr});
    app.Start(1, kArgv);
    EXPECT_EQ(loginShown, 1);
    EXPECT_TRUE(std::filesystem::is_directory(test::TestHome() + "res/cfg"));
}

TEST(Application, StopWhenNotRunningDoesNothing) {
    test::TestHome();
    RunnableApplication app(nullptr);
    // A handler of its own, registered directly: the application's `events` is registered in
    // OnInit, which is not reached without Start().
    AppEvents events;
    app.GetEventDispatcher()->Register(EventType::Application, &events);
    app.Stop();
    EXPECT_TRUE(events.codes.empty());
}

// Each run may take a task; the test's assertions are made after the run.
struct LookOnce : ITask {
    // Takes a function to be run inside the first tick, where the modules and the main window
    // exist.
    explicit LookOnce(std::function<void()> look) : mLook(std::move(look)) {}
    int32_t Execute(int32_t, uint32_t, uint32_t, int32_t) override {
        // A failed ASSERT inside `look` returns from that function only, so the stop below is
        // still asked for and the loop ends.
        mLook();
        Helper::StopApp();
        return 0;
    }
    std::function<void()> mLook;
};

TEST(Application, SkinBackgroundsDrawInTheRunningProgram) {
    const std::string& home = test::TestHome();
    // The environment must name the source folder here, as the skins are copied out of it.
    const std::string sampleSkins = std::string(std::getenv("TAVLIN_SOURCE_DIR")) + "/assets/res/skin/";
    for (const char* skin : {"domains/1/tavlin.urf", "tavlinEN.urf"}) {
        // The first skin lies in subfolders of its own, which must exist before the copy.
        std::filesystem::create_directories(std::filesystem::path(home + "res/skin/" + skin).parent_path());
        // Without overwrite_existing the copy throws when the home already holds the skin.
        std::filesystem::copy_file(sampleSkins + skin, home + "res/skin/" + skin,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    constexpr int32_t kBackground = 81;
    std::vector<uint32_t> shown, expected;
    LookOnce look([&] {
        PanelWnd panel;
        // The rectangle gives the edges, so the window is 110 - 10 = 100 wide and 60 - 10 = 50
        // high, the size of the picture it is compared with.
        ASSERT_TRUE(panel.Create({10, 10, 110, 60}, nullptr, 1, kBackground, win::WS_POPUP | win::WS_VISIBLE));
        // Paints the window now; its image is read straight afterwards, with no message loop in
        // between.
        win::UpdateWindow(panel.GetSafeHwnd());
        win::WindowImage image;
        ASSERT_TRUE(win::GetWindowImage(panel.GetSafeHwnd(), &image));
        gdi::Image picture;
        // A negative height asks for a top-down bitmap, as in GDI, so row 0 is the top row in both
        // pictures.
        ASSERT_TRUE(picture.Create(100, -50, 32));
        ASSERT_TRUE(WndMethod::SkinBkDrawToImage(kBackground, picture));
        for (int32_t y = 0; y < 50; ++y) {
            for (int32_t x = 0; x < 100; ++x) {
                // The window's pixels lie row after row, 100 to a row: x = 3, y = 2 is entry 203.
                // The mask drops the top byte, so only the three colour bytes are compared.
                shown.push_back(image.pixels[static_cast<size_t>(y * 100 + x)] & 0xFFFFFF);
                expected.push_back(picture.GetBitmap()->Pixel(x, y) & 0xFFFFFF);
            }
        }
    });
    RunnableApplication app(&look);
    app.Start(1, kArgv);
    // 100 * 50 pixels. Checked first, because a look that gave up early would leave two empty
    // lists that compare equal.
    ASSERT_EQ(shown.size(), 5000U);
    EXPECT_EQ(shown, expected);
}

TEST(Application, AFailedCheckUnderQaAssertIsShownModallyOverTheMainWindow) {
    test::TestHome();
    ui::SetHeadlessModalLoops(true);
    // Static because the timer's callback captures nothing and so cannot reach a local of the
    // test; cleared below because a static keeps its entries when the test is repeated in one
    // process.
    static std::vector<std::string> seen;  // "text owner-is-main main-enabled" of each box shown
    seen.clear();
    LookOnce look([] {
        win::DWORD now = 0;
        win::SetTimeSource([&now] { return now += 10; });  // a timer is due at every look
        // Set before the failing check, so that it fires while the box's modal loop holds up the
        // code below.
        win::SetTimer(nullptr, 0, 1, [](win::HWND, win::UINT, uintptr_t id, win::DWORD) {
            // The timer ends itself at its first call, so the box is looked at once and `seen`
            // gets a single entry.
            win::KillTimer(nullptr, id);
            for (win::HWND hwnd : win::GetTopLevelWindows()) {
                // The cast gives null for handles without a permanent window object and for
                // windows of other kinds, so only prompt boxes are noted.
                if (auto* box = dynamic_cast<PromptBox*>(ui::Wnd::FromHandlePermanent(hwnd))) {
                    const win::HWND main = Helper::GetMainWindowHandle();
                    seen.push_back(box->GetText() + " " + std::to_string(win::GetParent(hwnd) == main) + " " +
                                   std::to_string(win::IsWindowEnabled(main)));
                }
            }
        });
        // Enabled just around the one check that is meant to fail.
        Assertion::SetEnabled(true);
        TV_ASSERT(1 + 1 == 3);
        Assertion::SetEnabled(false);
        // The time source refers to the local `now`, so it must be taken out before this function
        // returns.
        win::SetTimeSource({});
    });
    RunnableApplication app(&look);
    app.Start(1, kArgv);
    ui::SetHeadlessModalLoops(false);
    ASSERT_EQ(seen.size(), 1U);
    // Only the beginning is compared; the box's text may go on after the failed expression.
    EXPECT_EQ(seen[0].rfind("Assert:mark bug:1 + 1 == 3", 0), 0U) << seen[0];
    // "1 0" says that the main window owns the box and is disabled while the box is up, which is
    // what makes it modal.
    EXPECT_NE(seen[0].find(" 1 0"), std::string::npos) << seen[0];
}

TEST(Application, ASecondStartWhileRunningIsRefused) {
    test::TestHome();
    struct StartAgain : ITask {
        int32_t Execute(int32_t, uint32_t, uint32_t, int32_t) override {
            // Called from within a tick, when the outer Start() has not yet returned.
            ApplicationBase::Instance()->Start(1, kArgv);
            Helper::StopApp();
            return 0;
        }
    } again;
    test::LogCapture log;
    RunnableApplication app(&again);
    app.Start(1, kArgv);
    EXPECT_TRUE(log.Has(LogLevel::Error, "app has been started."));
    const std::vector<std::string> functions = Functions(log);
    // A second start that was let through would initialise and exit once more; one OnExit shows
    // that the refusal left the first run alone.
    EXPECT_EQ(std::count(functions.begin(), functions.end(), "OnExit(): "), 1);
}

TEST(Application, TheInstallIdLivesInTheUsersDataFolder) {
    const std::string data = test::TestHome() + "data-home";
    // Set before the Application is built, because the id is asked for without any Start().
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    {
        StopAfter stopper(1);
        RunnableApplication app(&stopper);
        ASSERT_NE(Helper::GetFirstOpen(), nullptr);
        const std::string id = Helper::GetFirstOpen()->GetInstallId();
        EXPECT_FALSE(id.empty());
        // The file holds the id and nothing else, not even a line end.
        EXPECT_EQ(test::ReadFile(data + "/tavlin/install_id"), id);
    }
    unsetenv("XDG_DATA_HOME");
    EXPECT_FALSE(std::filesystem::exists(test::TestHome() + "install_id"));
}

TEST(Application, ModulesExistOnlyWithTheApplication) {
    test::TestHome();
    {
        StopAfter stopper(1);
        RunnableApplication app(&stopper);
        // From here to Start() the modules are looked at right after construction, before OnInit
        // has run.
        EXPECT_EQ(Helper::GetScheduler(), app.GetScheduler());
        EXPECT_NE(Helper::GetThreadManager(), nullptr);
        EXPECT_NE(Helper::GetFirstOpen(), nullptr);
        EXPECT_NE(Helper::GetRandom(), nullptr);
        EXPECT_NE(Helper::GetRenderEngine(), nullptr);
        EXPECT_NE(Helper::GetSoundEngine(), nullptr);
        EXPECT_NE(Helper::GetResourceManager(), nullptr);
        EXPECT_EQ(Helper::GetItemInfoMap(), &ItemInfoMap::Instance());
        EXPECT_NE(DxResetManger::GetInstance(), nullptr);
        // Counting must begin at 1, so nothing may have taken a number while the Application was
        // being built.
        EXPECT_EQ(Helper::NewSeqId(), 1);
        EXPECT_EQ(Helper::NewSeqId(), 2);
        app.Start(1, kArgv);
        // These three must be gone as soon as Start() returns, although the Application is still
        // alive; the modules checked after the block must be gone once it is destroyed.
        EXPECT_EQ(DirectoryManager::GetInstance(), nullptr);
        EXPECT_EQ(MoviePositionSwapper::GetInstance(), nullptr);
        EXPECT_EQ(FileWriter::GetInstance(), nullptr);
    }
    EXPECT_EQ(ApplicationBase::Instance(), nullptr);
    EXPECT_EQ(Helper::GetScheduler(), nullptr);
    EXPECT_EQ(Helper::GetRenderEngine(), nullptr);
    EXPECT_EQ(Helper::GetSoundEngine(), nullptr);
    EXPECT_EQ(Helper::GetResourceManager(), nullptr);
    // The map is a singleton that does not go away with the program, but Helper gives it out only
    // while there is an Application.
    EXPECT_EQ(Helper::GetItemInfoMap(), nullptr);
    EXPECT_EQ(DxResetManger::GetInstance(), nullptr);
}

// The sprite manager updates and draws its scenes every tick; scenes left at exit are deleted there.
TEST(Application, TheSpriteManagerRunsEveryTickAndDeletesItsScenesAtExit) {
    test::TestHome();
    // Counts into references to the task's fields, since the scene itself is already deleted when
    // the results are checked.
    struct CountingScene : SceneSprite {
        CountingScene(int& updates, int& renders, bool& deleted)
            : updates(updates), renders(renders), deleted(deleted) {}
        ~CountingScene() override { deleted = true; }
        void DoUpdate(uint32_t) override { ++updates; }
        void DoPresent() override { ++renders; }
        int& updates;
        int& renders;
        bool& deleted;
    };
    struct Look : ITask {
        int32_t Execute(int32_t, uint32_t, uint32_t, int32_t) override {
            // Attached in the first run and not deleted by the test: the scene passes to the
            // sprite manager.
            if (++runs == 1) (new CountingScene(updates, renders, deleted))->Attach();
            if (runs == 4) Helper::StopApp();
            return 0;
        }
        int runs = 0, updates = 0, renders = 0;
        bool deleted = false;
    } look;
    RunnableApplication app(&look);
    EXPECT_EQ(Helper::GetSpriteManager(), app.GetSpriteManager());
    app.Start(1, kArgv);
    // Runs 2 and 3 lie in full ticks between attaching and stopping, so two is the least. The
    // ticks at either end may or may not count, depending on whether the scenes come before or
    // after this task.
    EXPECT_GE(look.updates, 2);
    EXPECT_GE(look.renders, 2);
    EXPECT_TRUE(look.deleted);
}

TEST(Application, TheSoundSystemRunsFromInitToExit) {
    test::TestHome();
    struct Look : ITask {
        int32_t Execute(int32_t, uint32_t, uint32_t, int32_t) override {
            running = Helper::GetSoundEngine()->GetFmodSystem() != nullptr;
            Helper::StopApp();
            return 0;
        }
        bool running = false;
    } look;
    RunnableApplication app(&look);
    // Building the Application does not open the sound system yet; Start() does, and closes it
    // again before it returns.
    EXPECT_EQ(app.GetSoundEngine()->GetFmodSystem(), nullptr);
    app.Start(1, kArgv);
    EXPECT_TRUE(look.running);
    EXPECT_EQ(app.GetSoundEngine()->GetFmodSystem(), nullptr);
}

// Holders of sounds let them go when the resource manager exits, while the sound system still runs.
TEST(Application, TheResourceManagerLoadsSoundsAndExitsBeforeTheSoundSystem) {
    test::TestHome();
    // Stands in for a loader to see, at the moment the manager lets it go, whether the sound
    // system is still open. It looks before the base class cleans up.
    struct ProbeLoader : NetSoundLoader {
        ProbeLoader(ResourceManager& manager, bool& soundAtExit)
            : NetSoundLoader(manager.GetPromisee(), manager), soundAtExit(soundAtExit) {}
        void Uninit() override {
            soundAtExit = Helper::GetSoundEngine()->GetFmodSystem() != nullptr;
            NetSoundLoader::Uninit();
        }
        bool& soundAtExit;
    };
    struct Look : ITask {
        int32_t Execute(int32_t, uint32_t, uint32_t, int32_t) override {
            ResourceManager* manager = Helper::GetResourceManager();
            // The cast also checks the loader's type; a missing loader and one of another kind
            // both give false.
            soundLoader = dynamic_cast<NetSoundLoader*>(manager->GetLoader(LoaderKind::NetSound)) != nullptr;
            // The manager owns the probe from here on, so the result goes into a field of the
            // task, which outlives it.
            manager->SetLoader(LoaderKind::PreloadNetSound, std::make_unique<ProbeLoader>(*manager, soundAtExit));
            Helper::StopApp();
            return 0;
        }
        bool soundLoader = false;
        bool soundAtExit = false;
    } look;
    RunnableApplication app(&look);
    app.Start(1, kArgv);
    EXPECT_TRUE(look.soundLoader);
    // The field starts as false, so true shows both that Uninit was called and that sound was
    // still running then.
    EXPECT_TRUE(look.soundAtExit);
}

// A preview still running at exit lets its sound go before the sound system closes.
TEST(Application, ARunningMusicPreviewIsDeletedBeforeTheSoundSystemCloses) {
    test::TestHome();
    const std::string file = test::TestHome() + "ten-minutes.wav";
    // 8000 * 600 = 4,800,000 samples, ten minutes at 8000 a second: far too much to be finished in
    // the tick or two the preview gets.
    snd::test::WriteFile(file, snd::test::WavImage(1, 8000, 16, snd::test::SinePcm16(1, 8000, 8000 * 600, 441, 9000)));
    struct Preview : ITask {
        int32_t Execute(int32_t, uint32_t, uint32_t, int32_t) override {
            if (++runs == 1) {
                // The creator is given a time that moves on by 40 at each reading, so its pace
                // does not depend on the machine. It refers to this task and its `target`, which
                // both outlive the application.
                creator = new MusicPreviewSampleCreator(file, &target, [this] { return now += 40; });
                started = creator->GetTaskId() != 0;
            } else {
                // The second run stops the program while the preview is still under way.
                Helper::StopApp();
            }
            return 0;
        }
        std::string file;
        VectorBuff target;
        MusicPreviewSampleCreator* creator = nullptr;
        uint32_t now = 0;
        int runs = 0;
        bool started = false;
    } preview;
    preview.file = file;
    {
        RunnableApplication app(&preview);
        app.Start(1, kArgv);
    }
    EXPECT_TRUE(preview.started);
    EXPECT_EQ(preview.runs, 2);
    EXPECT_LE(preview.target.mWritePos, 2u);  // one slice a tick: far from done
}

// Every loader kind but the preloaders has its loader once the Application has started.
TEST(Application, InstallsTheLoaderOfEveryKindBeforeTheManagerStarts) {
    test::TestHome();
    struct Look : ITask {
        int32_t Execute(int32_t, uint32_t, uint32_t, int32_t) override {
            ResourceManager* manager = Helper::GetResourceManager();
            // Walks the kinds in ascending order and notes those that have a loader, so a missing
            // one is a gap in the list.
            for (int kind = 0; kind < LoaderKind::Count; ++kind) {
                if (manager->GetLoader(static_cast<LoaderKind::Enum>(kind))) installed.push_back(kind);
            }
            strategy = GetEngineSkinMeshStrategy() != nullptr;
            registryWords = PreloadRegistry::Get().size();
            frameCache = FrameCache::GetInstance() != nullptr && IntCache::GetInstance() != nullptr;
            Helper::StopApp();
            return 0;
        }
        std::vector<int> installed;
        bool strategy = false;
        size_t registryWords = 0;
        bool frameCache = false;
    } look;
    RunnableApplication app(&look);
    app.Start(1, kArgv);
    // Every number from 0 to Count - 1, preloaders included, in the order in which the task noted
    // them.
    std::vector<int> every(LoaderKind::Count);
    std::iota(every.begin(), every.end(), 0);
    EXPECT_EQ(look.installed, every);  // the twelve kinds and the eight preloaders
    EXPECT_TRUE(look.strategy);
    EXPECT_EQ(look.registryWords, 9u);
    EXPECT_TRUE(look.frameCache);
    // The frame cache goes when Start() returns, before the Application itself is destroyed.
    EXPECT_EQ(FrameCache::GetInstance(), nullptr);
}

TEST(Application, TheDeviceAndTheRenderTaskLiveFromInitToExit) {
    test::TestHome();
    struct Look : ITask {
        int32_t Execute(int32_t, uint32_t, uint32_t, int32_t) override {
            // Holds a reference of its own, so the device object stays valid after the run until
            // it is reset below.
            device = Helper::GetDevice();
            renderTask = Helper::GetScheduler()->GetPresetTaskInfo(ClientScheduler::PresetType::Render) != nullptr;
            Helper::StopApp();
            return 0;
        }
        d3d::ComPtr<d3d::IDirect3DDevice9> device;
        bool renderTask = false;
    } look;
    test::LogCapture log;
    RunnableApplication app(&look);
    app.Start(1, kArgv);
    EXPECT_TRUE(look.device);
    EXPECT_TRUE(look.renderTask);
    EXPECT_TRUE(log.Has(LogLevel::Debug, "inited d3d"));
    look.device.Reset();
    EXPECT_EQ(app.GetRenderEngine()->Device(), nullptr);
}

TEST(Application, WithoutADeviceTheStartShowsTheMessageAndExits) {
    test::TestHome();
    // The script is shared by the whole process, so it is reset below for the tests that follow.
    d3d::Script().createDeviceResult = d3d::D3DERR_NOTAVAILABLE;
    std::vector<std::string> boxes;
    // Collects the text instead of showing a box. The hook refers to the local `boxes`, so it is
    // taken out again after the run.
    Helper::Hooks().messageBox = [&boxes](const std::string& text, const std::string&) { boxes.push_back(text); };
    test::LogCapture log;
    StopAfter counter(1000);
    std::string message;  // string 169 of the tables the Application registers
    {
        RunnableApplication app(&counter);
        // Loaded while the Application exists, since that is what registers the string tables.
        message = Helper::LoadResourceString(169);
        app.Start(1, kArgv);
        EXPECT_FALSE(app.IsRunning());
        EXPECT_TRUE(app.StartFailed());
    }
    Helper::Hooks().messageBox = nullptr;
    d3d::ResetScript();
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(boxes, std::vector<std::string>{message});
    EXPECT_TRUE(log.Has(LogLevel::Debug, "faile inited d3d"));
    EXPECT_TRUE(log.Has(LogLevel::Error, "unable to init."));
    EXPECT_TRUE(counter.seen.empty());
    const std::vector<std::string> functions = Functions(log);
    // The loop is not entered at all, yet OnExit still runs once to take down what the start had
    // set up.
    EXPECT_EQ(std::count(functions.begin(), functions.end(), "OnLoop(): "), 0);
    EXPECT_EQ(std::count(functions.begin(), functions.end(), "OnExit(): "), 1);
}

TEST(Application, AMainWindowThatCannotBePublishedSaysSoAndExits) {
    test::TestHome();
    // A running client's main window holds the name.
    ui::Wnd running;
    // Bears the title that the client's main window uses and is published under it, so the
    // Application's own window finds the name taken.
    ASSERT_TRUE(running.CreateEx(0, "", gClientConst.MAIN_WND_TITLE, win::WS_POPUP, {0, 0, 10, 10}, nullptr, 0));
    ASSERT_TRUE(win::PublishWindow(running.GetSafeHwnd(), win::RemotePolicy{}));
    std::vector<std::string> boxes;
    Helper::Hooks().messageBox = [&boxes](const std::string& text, const std::string&) { boxes.push_back(text); };
    test::LogCapture log;
    StopAfter counter(1000);
    std::string message;
    std::string deviceMessage;
    {
        RunnableApplication app(&counter);
        message = Helper::LoadResourceString(981);
        deviceMessage = Helper::LoadResourceString(169);
        app.Start(1, kArgv);
        EXPECT_FALSE(app.IsRunning());
    }
    Helper::Hooks().messageBox = nullptr;
    win::UnpublishWindow(running.GetSafeHwnd());
    running.DestroyWindow();
    EXPECT_FALSE(message.empty());
    // The two failures must have different texts, or the box would not tell which of them
    // happened.
    EXPECT_NE(message, deviceMessage);
    EXPECT_EQ(boxes, std::vector<std::string>{message});
    EXPECT_TRUE(log.Has(LogLevel::Error, "no main window"));
    EXPECT_TRUE(counter.seen.empty());
}

TEST(Application, MainWindowIsHiddenAndCarriesTheTitle) {
    test::TestHome();
    struct Look : ITask {
        int32_t Execute(int32_t, uint32_t, uint32_t, int32_t) override {
            hwnd = Helper::GetMainWindowHandle();
            title = win::GetWindowText(hwnd);
            visible = win::IsWindowVisible(hwnd);
            Helper::StopApp();
            return 0;
        }
        win::HWND hwnd = nullptr;
        std::string title;
        // Starts as true, so that false afterwards can only come from the look at the window.
        bool visible = true;
    } look;
    RunnableApplication app(&look);
    app.Start(1, kArgv);
    EXPECT_NE(look.hwnd, nullptr);
    EXPECT_EQ(look.title, "tavlin client");
    EXPECT_FALSE(look.visible);
    // The handle is gone once Start() has returned, which is why the task reads the title and
    // visibility during the run.
    EXPECT_EQ(Helper::GetMainWindowHandle(), nullptr);
}

}  // namespace
}  // namespace tavlin
