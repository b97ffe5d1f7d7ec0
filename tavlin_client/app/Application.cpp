/*
 * Builds the client's subsystems, runs them as tasks of one tick-driven scheduler and takes them
 * down in a set order. The constructor makes the objects and fills the global hooks; Start calls
 * OnInit, which schedules the frame tasks and makes the main window and the device, and then
 * OnLoop repeats Tick until Stop clears mRunning. A Tick sleeps in the clock until work is due and
 * then runs the scheduler; modal dialogs drive the same Tick through TickInModalLoop. OnExit
 * follows a failed OnInit as well, so its steps must cope with a start that ended halfway.
 */
#include "tavlin_client/app/Application.h"

#include <algorithm>
#include <climits>
#include <string>

#include <ace/Init_ACE.h>

#include "library/client/audio/SoundEngine.h"
#include "library/client/chat/BubbbleWndManager.h"
#include "library/client/chat/ChatHandler.h"
#include "library/client/chat/ChatHooks.h"
#include "library/client/chat/ChatMessageLogger.h"
#include "library/client/chat/QueryChatManager.h"
#include "library/client/desktop/DesktopLogic.h"
#include "library/client/desktop/NotPlayPetMsgDlg.h"
#include "library/client/desktop/PetUserLogic.h"
#include "library/client/desktop/PlayerInfoWnd.h"
#include "library/client/export/FileWriter.h"
#include "library/client/movie/UnsavedScriptKeeper.h"
#include "library/client/net/FirstOpen.h"
#include "library/client/net/ItemInfoMap.h"
#include "library/client/net/NetworkTask.h"
#include "library/client/net/TvThreadManager.h"
#include "library/client/render/DxReset.h"
#include "library/client/render/FrameCache.h"
#include "library/client/render/RenderEngine.h"
#include "library/client/render/RenderTask.h"
#include "library/client/resource/DecodeLimits.h"
#include "library/client/resource/DirectoryManager.h"
#include "library/client/resource/Model2dLoader.h"
#include "library/client/resource/Model3dLoader.h"
#include "library/client/resource/NetSoundLoader.h"
#include "library/client/resource/PreloadRegistry.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/resource/ResourcePreloader.h"
#include "library/client/resource/TextureLoader.h"
#include "library/client/scene/SpriteManager.h"
#include "library/client/scene/Viewers.h"
#include "library/client/session/MainWnd.h"
#include "library/client/session/PresenceHandler.h"
#include "library/client/studio/itemuse/StartSnapshot.h"
#include "library/client/studio/logic/UploadSnapshotLogic.h"
#include "library/client/studio/movie/MovieWindows.h"
#include "library/client/studio/tabs/StudioTabs.h"
#include "library/client/studio/window/ConfirmBox.h"
#include "library/client/studio/window/InputPasswordWnd.h"
#include "library/client/studio/window/StudioWindowHooks.h"
#include "library/client/ui/CursorCache.h"
#include "library/client/ui/DialogManager.h"
#include "library/client/ui/PiercedTargetWindow.h"
#include "library/client/ui/PromptBox.h"
#include "library/client/ui/SkinManager.h"
#include "library/client/ui/UserSetting.h"
#include "library/common/UserInfo.h"
#include "library/client/ui/WndMethod.h"
#include "library/client/ui/WndZOrderManager.h"
#include "library/common/AEC.h"
#include "library/common/Assert.h"
#include "library/common/ClientClock.h"
#include "library/common/ClientOptions.h"
#include "library/common/OpenFailureNotice.h"
#include "library/common/ClientScheduler.h"
#include "library/common/CommandLine.h"
#include "library/common/ConfigInstance.h"
#include "library/common/EventDispatchTask.h"
#include "library/common/EventDispatcher.h"
#include "library/common/GlobalProperties.h"
#include "library/common/Helper.h"
#include "library/common/InputManager.h"
#include "library/common/Logger.h"
#include "library/common/PerformanceMonitor.h"
#include "library/common/PositionSwapper.h"
#include "library/common/Random.h"
#include "library/common/SecretText.h"
#include "library/common/SingleInstance.h"
#include "library/common/UpdateTask.h"
#include "platform/snd/PlaySound.h"
#include "platform/ui/Dialog.h"
#include "platform/sys/DataDir.h"
#include "tavlin_client/app/ClientUpdater.h"

namespace tavlin {

namespace {

// Used when no positive interval is configured; it is so large that the ticks counted within a
// second fall into one bucket.
constexpr uint32_t kDefaultProfileInterval = 0x7FFFFFFF;
// The longest idle sleep, in ticks: at most two wake-ups a second when nothing is due, and a bound on
// the delay of work that no wake announces.
constexpr uint32_t kMostIdlePeriods = 15;
constexpr int32_t kNoDeviceStringId = 169;  // "Failed to create D3D"
constexpr int32_t kNoMainWindowStringId = 981;
constexpr int32_t kStartSkinStringId = 306;  // the start-up skin file under the program folder

// Tasks of the scheduler: the preset frame tasks, then the others.
void Schedule(ClientScheduler& scheduler, int32_t type, ITask* task, uint32_t begin, uint32_t duration,
              bool owned) {
    // The owned flag decides who deletes the task: true for those made with new for the scheduler,
    // false for those a member of Application keeps.
    scheduler.ScheduleTask(type, task, ClientScheduler::kDefaultPriority, begin, duration, 1, 0, nullptr,
                           owned, false);
}

}  // namespace

Application::Application() : Application(std::make_unique<ClientClock>(true)) {}

// The order follows the dependencies: the scheduler takes the clock, the sprite manager the input
// manager, the network task the dispatcher, and the transfer settings the random source. Moving
// one of these up would dereference or pass on a null pointer.
Application::Application(std::unique_ptr<ClientClock> clock) {
    TV_LOG_FUNC();
    ACE::init();
    SetInstance(this);
    InstallUiFrameHooks();
    mRandom = std::make_unique<Random>();
    mClock = std::move(clock);
    mScheduler = std::make_unique<ClientScheduler>(*mClock);
    mRenderEngine = std::make_unique<RenderEngine>();
    mRenderEngine->SetViewerFactory(&CreateSceneViewer);
    InstallPiercedTargetWindows();
    mSoundEngine = std::make_unique<SoundEngine>();
    mInputManager = std::make_unique<InputManager>();
    mSpriteManager = std::make_unique<SpriteManager>(mInputManager.get());
    mResourceManager = ResourceManager::Create(
        mResourceServices, ResourceSettings::FromGlobalProperties(GlobalProperties::GetInstance()));
    mEventDispatcher = std::make_unique<EventDispatcher>();
    // The lambda reads mRunning at the time of the call, so the task sees a later Stop instead of
    // the value at construction.
    mNetworkTask = std::make_unique<NetworkTask>(*mEventDispatcher, [this] { return mRunning; });
    mThreadManager = std::make_unique<TvThreadManager>(TransferSettings::ForClient(*mRandom));
    mQueryChatManager = std::make_unique<QueryChatManager>();
    mPresenceHandler = std::make_unique<PresenceHandler>();
    mChatHandler = std::make_unique<ChatHandler>();
    mSkinManager = std::make_unique<SkinManager>();
    // The callback reaches the thread manager through this, so the destructor resets the skin
    // manager first.
    mSkinManager->SetDownloader(
        [this](const std::string& serverPath, const std::string& localPath, DownloadCallbackListener* listener) {
            mThreadManager->DownloadSkin(serverPath, localPath, listener);
        });
    mClientUpdater = std::make_unique<ClientUpdater>(mThreadManager.get());
    mFirstOpen = std::make_unique<FirstOpen>(*mThreadManager, sys::UserDataDir());
    mBubbleWndManager = std::make_unique<BubbbleWndManager>();
    mPetUserLogic = std::make_unique<PetUserLogic>();
    mWndZOrderManager = std::make_unique<WndZOrderManager>();
    mUploadSnapshotLogic = std::make_unique<UploadSnapshotLogic>();
    mStartSnapshot = std::make_unique<StartSnapshot>();
    // Helper reaches the client's classes through these hooks. A hook added here needs its
    // counterpart in the destructor, or it would outlive the objects it works on.
    Helper::Hooks().cursor = [](uint32_t id) { return CursorCache::Instance().GetCursor(id); };
    Helper::Hooks().clientUpdate = [](ClientUpdater& updater, const std::string& clientVersion,
                                      const std::string& serverVersion) {
        updater.StartUpdate(clientVersion, serverVersion);
    };
    Helper::Hooks().itemInfoMap = [] { return &ItemInfoMap::Instance(); };
    Helper::Hooks().presenceLoginStatus = [](PresenceHandler& presence) {
        return static_cast<int32_t>(presence.GetLoginStatus());
    };
    Helper::Hooks().chatLoginStatus = [](ChatHandler& chat) { return chat.GetLoginStatus(); };
    Helper::Hooks().roomId = [](ChatHandler& chat) { return chat.GetRoomId(); };
    InstallChatHooks();
    InstallInvitationHooks();
    InstallPlayerInfoHooks();
    InstallPetWindowHooks();
    Helper::Hooks().skinBackground = &WndMethod::DrawSkinBackground;
    Helper::Hooks().skinBackgroundColor = &WndMethod::GetSkinBackgroundColor;
    Helper::Hooks().promptBox = [](const std::string& text, win::HWND parent, bool modal, uint32_t milliseconds) {
        PromptBox::Prompt(text, parent, modal, milliseconds);
    };
    InstallStudioWindowHooks();
    InstallStudioTabLogics();
    InstallMovieWindows();
    SoundEngine::SetUseSoundQuery([] {
        // Before sign-in nobody's settings apply: sound stays on, no folder is made.
        return UserInfo::GetInstance().mAccountId == 0 || UserSetting::GetCurrent()->GetUseSound();
    });
    Assertion::SetPromptHook(
        [](const std::string& text) { Helper::ShowPromptBox(text, Helper::GetMainWindowHandle(), true, 1); });
    DxResetManger::Create();
}

// The explicit resets make the order independent of how the members are declared. Objects go
// before those they were built on: the sprite manager before the input manager, the first-open
// helper before the thread manager, the scheduler before its clock.
Application::~Application() {
    TV_LOG_FUNC();
    mStartSnapshot.reset();
    mUploadSnapshotLogic.reset();
    mWndZOrderManager.reset();
    mSkinManager.reset();
    mResourceManager.reset();
    mSpriteManager.reset();
    mQueryChatManager.reset();
    mFirstOpen.reset();
    mThreadManager.reset();
    mScheduler.reset();
    mClock.reset();
    mInputManager.reset();
    mPresenceHandler.reset();
    mChatHandler.reset();
    // The network task's links unregister from the dispatcher when they are deleted.
    mNetworkTask.reset();
    mEventDispatcher.reset();
    // The scheduler was given this task as a plain pointer and is already gone by now.
    mUpdateTask.reset();
    mSoundEngine.reset();
    mRenderEngine.reset();
    RemovePiercedTargetWindows();
    mClientUpdater.reset();
    mRandom.reset();
    mBubbleWndManager.reset();
    mPetUserLogic.reset();
    Helper::Hooks().clientUpdate = nullptr;
    Helper::Hooks().itemInfoMap = nullptr;
    Helper::Hooks().presenceLoginStatus = nullptr;
    Helper::Hooks().chatLoginStatus = nullptr;
    Helper::Hooks().roomId = nullptr;
    RemoveChatHooks();
    RemoveInvitationHooks();
    RemovePlayerInfoHooks();
    Helper::Hooks().cursor = nullptr;
    Helper::Hooks().skinBackground = nullptr;
    Helper::Hooks().skinBackgroundColor = nullptr;
    Helper::Hooks().promptBox = nullptr;
    RemoveMovieWindows();
    RemoveStudioTabLogics();
    RemoveStudioWindowHooks();
    Assertion::SetPromptHook(nullptr);
    DxResetManger::Destroy();
    ClearUiFrameHooks();
    // Balances the init in the constructor, after the subsystems that were made in between have
    // been deleted.
    ACE::fini();
    SetInstance(nullptr);
}

void Application::Start(int argc, const char* const* argv) {
    TV_LOG_INFO(TV_NV(argc));
    // Only the redacted copy reaches the log; OnInit is still given the original argv. The loop
    // below indexes the copy by argv's positions, so redaction has to keep the number of
    // arguments.
    const std::vector<std::string> arguments = RedactArguments(std::vector<std::string>(argv, argv + argc));
    for (int i = 0; i < argc; ++i) {
        TV_LOG_DEBUG(TV_NV(i) << FormatNameValue("argv[i]", arguments[static_cast<size_t>(i)]));
    }
    // Returning here skips OnExit, so a second Start leaves the running application untouched.
    if (mRunning) {
        TV_LOG_ERROR("app has been started.");
        return;
    }
    if (!OnInit(argc, argv)) {
        mStartFailed = true;
        TV_LOG_ERROR("unable to init.");
    } else {
        mRunning = true;
        // Posted before the first tick, so that the event is already waiting when the loop begins.
        Event* started = Event::Acquire();
        started->SetType(EventType::Application);
        started->SetCode(AEC::AppStarted);
        mEventDispatcher->Post(started);
        OnLoop();
    }
    OnExit();
}

// Does nothing until OnInit has succeeded, because mRunning is still false before that. The event
// is sent while the tasks are still in place. The loop tests mRunning after a Tick, so the current
// one runs to its end before OnExit frees things.
void Application::Stop() {
    TV_LOG_FUNC();
    if (!mRunning) return;
    Helper::SendEvent(EventType::Application, AEC::AppStopped);
    mScheduler->TerminateAllTasks(true);
    mClock->Stop();
    mRunning = false;
}

bool Application::OnInit(int, const char* const*) {
    TV_LOG_FUNC();
    DirectoryManager::Create();
    // A GAME_FPS of 30 gives a period of 33 ms.
    mClock->SetPeriod(static_cast<uint32_t>(1000 / gClientConst.GAME_FPS));  // 0 above 1000: no wait
    ApplyPictureLimit(gClientConst);
    // This only queues the tasks. They first run in OnLoop, so the steps below can still prepare
    // what the tasks use, and a failure below ends the start before a tick has run.
    SchedulePresetTasks();
    CreateModuleRelationship();
    mWndZOrderManager->Initialize();
    mSkinManager->Initialize();
    mSkinManager->LoadLocalSkinFile(Helper::LoadResourceString(kStartSkinStringId));
    mMainWnd = new MainWnd();
    // A main window that cannot be made or published (another client holds its name) ends the start.
    if (!mMainWnd->CreateHidden()) {
        Helper::ShowMessageBox(Helper::LoadResourceString(kNoMainWindowStringId), "");
        TV_LOG_ERROR("no main window");
        return false;
    }
    // OnExit takes this handle back once the window is destroyed.
    SetThreadMainWindow(mMainWnd->GetSafeHwnd());
    mBubbleWndManager->Init();
    if (!mRenderEngine->CreateDevice()) {
        Helper::ShowMessageBox(Helper::LoadResourceString(kNoDeviceStringId), "");
        TV_LOG_DEBUG("faile inited d3d");
        return false;
    }
    TV_LOG_DEBUG("inited d3d");
    // The loaders are set before the worker starts, so that a load does not meet a kind without a
    // loader.
    InstallLoaders();
    mResourceManager->StartLoadWorker();
    mResourceManager->Init();
    PreloadRegistry::Install();
    MoviePositionSwapper::Create();
    mSoundEngine->Init();
    UnsavedScriptKeeper::InstallSessionHooks();
    ConfirmBox::InstallHooks();
    InputPasswordWnd::InstallHooks();
    // The presence and chat handlers and the desktop-figure logic start here, then the chat-log
    // singleton is created.
    mChatHandler->Init();
    DesktopLogic::Instance()->Init();
    ChatMessageLogger::Create();
    mMainWnd->DoCommandLineAction();
    // The pet logic starts here.
    mPetUserLogic->Init();
    FileWriter::Create();
    FrameCache::Create();
    IntCache::Create();
    return true;
}

// The manager takes ownership of the loader and also passes itself by reference, so a loader must
// not be kept beyond its manager.
template <class Loader>
void Application::InstallLoader(LoaderKind::Enum kind) {
    mResourceManager->SetLoader(kind, std::make_unique<Loader>(mResourceManager->GetPromisee(), *mResourceManager));
}

void Application::InstallLoaders() {
    InstallLoader<NetTextureLoader>(LoaderKind::NetTexture);
    InstallLoader<NativeTextureLoader>(LoaderKind::NativeTexture);
    InstallLoader<NetModel2dLoader>(LoaderKind::NetModel2d);
    InstallLoader<NativeModel2dLoader>(LoaderKind::NativeModel2d);
    InstallLoader<ImageLoader>(LoaderKind::Image);
    InstallLoader<BoneLoader>(LoaderKind::Bone);
    InstallLoader<MeshLoader>(LoaderKind::Mesh);
    InstallLoader<AnimationLoader>(LoaderKind::Animation);
    InstallLoader<CameraLoader>(LoaderKind::Camera);
    InstallLoader<BoundingMeshLoader>(LoaderKind::BoundingMesh);
    InstallLoader<NetSoundLoader>(LoaderKind::NetSound);
    InstallPreloaders(*mResourceManager);
}

void Application::SchedulePresetTasks() {
    TV_LOG_FUNC();
    // The scheduler owns the pump; mPump is a second, plain pointer through which TickInModalLoop
    // can hold it, and it has to be cleared before the scheduler drops its tasks.
    auto* pump = new WinMsgTask();
    pump->AddListener(mInputManager.get());
    pump->AddListener(&mUiPreTranslate);
    Schedule(*mScheduler, ClientScheduler::PresetType::WinMsg, pump, 0, 0, true);
    mPump = pump;
    mNetworkTask->Setup();
    Schedule(*mScheduler, ClientScheduler::PresetType::Network, mNetworkTask.get(), 0, 0, false);
    Schedule(*mScheduler, ClientScheduler::PresetType::EventDispatch,
             new EventDispatchTask(*mEventDispatcher), 0, 0, true);
    mUpdateTask = std::make_unique<UpdateTask>();
    mUpdateTask->Add(mSpriteManager.get());
    Schedule(*mScheduler, ClientScheduler::PresetType::Update, mUpdateTask.get(), 0, 0, false);
    auto* render = new RenderTask();
    render->AddRenderable(mSpriteManager.get());
    Schedule(*mScheduler, ClientScheduler::PresetType::Render, render, 0, 0, true);
    Schedule(*mScheduler, TaskInfo::Type::Frame, mThreadManager.get(), 0, 0, false);
    // One preset action is enough to replace the defaults as a whole: with connect set and
    // showLogin not, showLogin stays empty and does not fall back to the default.
    const SignInActions actions = mSignInActions.connect || mSignInActions.showLogin ? mSignInActions
                                                                                     : DefaultSignInActions();
    Schedule(*mScheduler, TaskInfo::Type::Frame, new InitedTask(actions), 1, 1, true);
}

SignInActions Application::DefaultSignInActions() {
    SignInActions actions;
    // The members are looked up when the action runs, not when it is made. Automatic sign-in is
    // switched on before connecting, so it is in force by the time the server can answer.
    actions.connect = [this](const CommandLineSession& session) {
        mPresenceHandler->SetAutoSignIn(true);
        mPresenceHandler->ConnectPresenceServer(session.accountId, session.sessionId, session.host, session.port,
                                                session.domainId);
    };
    actions.showLogin = [this] {
        // The window is gone once OnExit has destroyed it, hence the test.
        if (mMainWnd) mMainWnd->ShowLoginWnd();
    };
    return actions;
}

void Application::CreateModuleRelationship() {
    TV_LOG_FUNC();
    mEventDispatcher->Register(EventType::Logic, mNetworkTask.get());
    // Paired with UnregisterEvents in OnExit, which must run while the dispatcher still exists.
    mPresenceHandler->RegisterEvents();
}

void Application::OnLoop() {
    TV_LOG_FUNC();
    mClock->Start();
    mRunning = true;
    // A period of 33 ms is passed on as it is, while 0, which means no wait in the main loop,
    // becomes 10 so that a dialog's loop still has time between ticks.
    ui::SetModalTick([this] { TickInModalLoop(); }, std::max<uint32_t>(mClock->GetPeriod(), 10));
    do {
        Tick();
    } while (mRunning);
    // The callback captures this, so it must not stay installed after the loop.
    ui::SetModalTick({}, 0);
}

void Application::TickInModalLoop() {
    // A task run by this tick may open another dialog whose loop calls back here; the flag stops
    // that nesting. mPump is null once the tasks have been dropped.
    if (mInModalTick || !mRunning || !mPump) return;
    mInModalTick = true;
    // The dialog's loop is reading the window messages itself, so the pump is held for the length
    // of this tick.
    mPump->Hold(true);
    Tick();
    mPump->Hold(false);
    mInModalTick = false;
}

void Application::Tick() {
    // Zero means not read yet. A configured value of 0 or less becomes the default, so the
    // division below cannot be by zero and the setting is read just once.
    if (mProfileInterval == 0) {
        const IniConfig* store = gSysCfg;
        const int32_t interval = store ? store->GetInt("DebugOption", "TtickProfilInterval",
                                                       static_cast<int32_t>(kDefaultProfileInterval))
                                       : static_cast<int32_t>(kDefaultProfileInterval);
        mProfileInterval = interval > 0 ? static_cast<uint32_t>(interval) : kDefaultProfileInterval;
    }
#if !defined(TAVLIN_NO_PROFILE_SCOPES)
    // With an interval of 10, tick 25 falls into bucket 2 and the scope is named for 20 to 30.
    const uint32_t bucket = mTickCount / mProfileInterval;
    const std::string scopeName = "Application::Tick " + std::to_string(mProfileInterval * bucket) + " -" +
                                  std::to_string(mProfileInterval * (bucket + 1)) + " ";
    TV_PROFILE_NAMED(scopeName);
#endif
    // Asleep until the first tick with work; a modal loop's tick keeps the loop's own pace.
    const uint32_t periods = mInModalTick ? 1 : mScheduler->TicksUntilDue(kMostIdlePeriods);
    // At 33 ms a period, the 15 periods allowed make an idle sleep of about 495 ms.
    mNow = mClock->WaitForNextTick(periods);
    mScheduler->ExecuteTick();
    // An open that fails while a dialog is up is told once control is back in the main loop's own
    // tick.
    if (!mInModalTick) TellFailedOpens();
    ++mTickCount;
    // The count starts again after a second, so mTickCount is a position within the current second
    // and the profile names repeat.
    if (mNow - mCountStart >= 1000) {
        mCountStart = mNow;
        mTickCount = 0;
    }
}

void Application::DropAllTasks() {
    // Cleared first, because the pump is among the tasks the scheduler is about to delete.
    mPump = nullptr;
    mScheduler->TerminateAllTasks(true);
    mScheduler->DropTerminatedTasks();
}

void Application::OnExit() {
    TV_LOG_FUNC();
    // The lines of a room not left yet reach the file at exit too, while a failure can still be told.
    if (ChatMessageLogger* chatLog = ChatMessageLogger::GetInstance()) chatLog->Save();
    // The tasks hold plain pointers to the sprite manager, the network task and others, so they go
    // before those objects are released.
    DropAllTasks();
    mStartSnapshot.reset();  // its figure before the sprites and the device
    FrameCache::Destroy();
    IntCache::Destroy();
    mQueryChatManager->Clear();
    mNetworkTask->Release();
    mPresenceHandler->UnregisterEvents();
    mChatHandler->Fini();
    DesktopLogic::Fini();
    mPetUserLogic->Release();
    mWndZOrderManager->Uninitialize();
    if (mMainWnd) mMainWnd->DestroyWindow();  // frees it
    // The login action and a later exit step test this pointer, and the window object no longer
    // exists.
    mMainWnd = nullptr;
    SetThreadMainWindow(nullptr);
    DialogManager::GetInstance().DestroyAllDialogs();
    mSpriteManager->DeleteAllSprites();
    mBubbleWndManager->Release();
    mSkinManager->Release();
    DropAllTasks();  // those the steps above scheduled
    // Sprites and resources are given up before the render engine is released below, so they do
    // not outlast the device.
    mResourceManager->Exit();
    mSoundEngine->Release();
    snd::ClosePlaySound();
    mRenderEngine->Release();
    UserSetting::ReleaseAll();
    // After a start that failed early these run without their Create: with no main window, for
    // example, FileWriter was not created. Destroy therefore has to accept a missing instance.
    DirectoryManager::Destroy();
    MoviePositionSwapper::Destroy();
    FileWriter::Destroy();
    UnsavedScriptKeeper::DestroyInstance();
    ChatMessageLogger::Destroy();
}

}  // namespace tavlin
