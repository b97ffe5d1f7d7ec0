#pragma once

#include <cstdint>
#include <memory>

#include "library/client/resource/ClientResourceServices.h"
#include "library/client/resource/LoaderKind.h"
#include "library/common/ApplicationBase.h"
#include "tavlin_client/app/InitedTask.h"
#include "tavlin_client/app/UiFrameHooks.h"

namespace tavlin {

class NetworkTask;
class PetUserLogic;
class StartSnapshot;

// The client's modules, created, started and released in fixed orders, and the fixed-rate tick
// loop. Modules whose libraries do not exist yet are absent and their getters return null; a
// library that arrives adds its module at its place in each order below.
//
// Creation (constructor): 1 Random, 2 ClientClock, 3 ClientScheduler, 4 RenderEngine, 5 SoundEngine,
// 6 InputManager, 7 SpriteManager, 8 ResourceManager, 9 EventDispatcher, 10 NetworkTask,
// 11 TvThreadManager, 12 QueryChatManager, 13 PresenceHandler, 14 ChatHandler, 15 SkinManager,
// 16 ClientUpdater, 17 FirstOpen, 18 BubbbleWndManager, 19 PetUserLogic, 20 WndZOrderManager,
// 21 UploadSnapshotLogic, then the DxResetManger singleton.
//
// Release at exit, one order for everything the Application owns (OnExit, then the destructor):
//  1 every scheduled task: terminated, and the owned ones deleted, before any module they may hold
//    (a sound, a sprite, a window) is released;
//  2 frame cache, snapshot-upload logic, chat-invitation manager, network task;
//  3 presence handler, chat handler, chat log, desktop figures, pet logic (its windows), main window,
//    dialogs;
//  4 sprite manager, bubble windows, skin manager;
//  5 the tasks again (1), then resource manager, sound engine (after every holder of a sound),
//    render engine, per-account settings, then the directory, position-swapper and file-writer
//    singletons;
//  6 (destructor) snapshot-upload logic, z-order manager, skin manager, resource manager, sprite manager,
//    chat-invitation manager, first-start reporter, transfers, scheduler (holding no task by now),
//    clock, input manager, presence handler, chat handler, event dispatcher, update task, network
//    task, sound engine, render engine, updater, random generator, bubble window manager, pet logic,
//    DxResetManger.
class Application : public ApplicationBase {
public:
    Application();
    // With another clock (tests).
    explicit Application(std::unique_ptr<ClientClock> clock);
    ~Application() override;

    ResourceManager* GetResourceManager() override { return mResourceManager.get(); }
    TvThreadManager* GetThreadManager() override { return mThreadManager.get(); }
    EventDispatcher* GetEventDispatcher() override { return mEventDispatcher.get(); }
    ClientClock* GetClock() override { return mClock.get(); }
    FirstOpen* GetFirstOpen() override { return mFirstOpen.get(); }
    UpdateTask* GetUpdateTask() override { return mUpdateTask.get(); }
    InputManager* GetInputManager() override { return mInputManager.get(); }
    ClientUpdater* GetClientUpdater() override { return mClientUpdater.get(); }
    Random* GetRandom() override { return mRandom.get(); }
    ClientScheduler* GetScheduler() override { return mScheduler.get(); }
    RenderEngine* GetRenderEngine() override { return mRenderEngine.get(); }
    WndZOrderManager* GetWndZOrderManager() override { return mWndZOrderManager.get(); }
    UploadSnapshotLogic* GetUploadSnapshotLogic() override { return mUploadSnapshotLogic.get(); }
    SkinManager* GetSkinManager() override { return mSkinManager.get(); }
    SoundEngine* GetSoundEngine() override { return mSoundEngine.get(); }
    SpriteManager* GetSpriteManager() override { return mSpriteManager.get(); }
    PresenceHandler* GetPresenceHandler() override { return mPresenceHandler.get(); }
    ChatHandler* GetChatHandler() override { return mChatHandler.get(); }
    MainWnd* GetMainWnd() override { return mMainWnd; }
    BubbbleWndManager* GetBubbleWndManager() override { return mBubbleWndManager.get(); }
    QueryChatManager* GetQueryChatManager() override { return mQueryChatManager.get(); }

    void Start(int argc, const char* const* argv) override;
    void Stop() override;
    bool IsRunning() override { return mRunning; }
    // True after a Start whose initialisation failed.
    bool StartFailed() const { return mStartFailed; }
    int32_t NewSeqId() override { return mNextSeqId++; }

    // How the start-up task signs in instead of the presence handler and the login window; set
    // before Start.
    void SetSignInActions(SignInActions actions) { mSignInActions = std::move(actions); }
    uint32_t GetTickCount() const { return mTickCount; }

protected:
    virtual bool OnInit(int argc, const char* const* argv);
    virtual void OnLoop();
    virtual void OnExit();

private:
    void Tick();
    // A tick from inside a modal loop (a message box, a dialog, a chooser): the figures, the network
    // and the timers go on while the loop pumps the messages; a loop opened from it only pumps.
    void TickInModalLoop();
    // Terminates every task and deletes the owned ones now (release step 1).
    void DropAllTasks();
    void SchedulePresetTasks();
    // The resource loaders by kind, before the resource manager's Init.
    void InstallLoaders();
    template <class Loader>
    void InstallLoader(LoaderKind::Enum kind);
    void CreateModuleRelationship();
    // The start-up task's actions: the presence handler and the main window's login.
    SignInActions DefaultSignInActions();

    bool mRunning = false;
    bool mStartFailed = false;
    uint32_t mNow = 0;
    uint32_t mCountStart = 0;
    uint32_t mTickCount = 0;
    int32_t mNextSeqId = 1;
    uint32_t mProfileInterval = 0;  // 0 until the first tick reads it

    // What the resource manager takes from the client; outlives every module.
    ClientResourceServices mResourceServices;
    // In the order of creation.
    std::unique_ptr<Random> mRandom;
    std::unique_ptr<ClientClock> mClock;
    std::unique_ptr<ClientScheduler> mScheduler;
    std::unique_ptr<RenderEngine> mRenderEngine;
    std::unique_ptr<SoundEngine> mSoundEngine;
    std::unique_ptr<InputManager> mInputManager;
    std::unique_ptr<SpriteManager> mSpriteManager;
    std::shared_ptr<ResourceManager> mResourceManager;
    std::unique_ptr<EventDispatcher> mEventDispatcher;
    std::unique_ptr<NetworkTask> mNetworkTask;
    std::unique_ptr<TvThreadManager> mThreadManager;
    std::unique_ptr<QueryChatManager> mQueryChatManager;
    std::unique_ptr<PresenceHandler> mPresenceHandler;
    std::unique_ptr<ChatHandler> mChatHandler;
    std::unique_ptr<ClientUpdater> mClientUpdater;
    std::unique_ptr<FirstOpen> mFirstOpen;
    std::unique_ptr<BubbbleWndManager> mBubbleWndManager;
    std::unique_ptr<PetUserLogic> mPetUserLogic;
    std::unique_ptr<SkinManager> mSkinManager;
    std::unique_ptr<WndZOrderManager> mWndZOrderManager;
    std::unique_ptr<UploadSnapshotLogic> mUploadSnapshotLogic;
    // Makes the member's snapshot pair again once the own figure has first loaded in a run.
    std::unique_ptr<StartSnapshot> mStartSnapshot;
    // Created by SchedulePresetTasks.
    std::unique_ptr<UpdateTask> mUpdateTask;
    WinMsgTask* mPump = nullptr;  // the scheduler's
    bool mInModalTick = false;

    // Frees itself when its window is destroyed.
    MainWnd* mMainWnd = nullptr;
    SignInActions mSignInActions;
    UiPreTranslateListener mUiPreTranslate;
};

}  // namespace tavlin
