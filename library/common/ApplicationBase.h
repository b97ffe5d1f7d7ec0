#pragma once

#include <cstdint>

#include "platform/win/Types.h"

namespace tavlin {

// Modules of the Application; each is defined by the library that builds it.
class BubbbleWndManager;
class ChatHandler;
class ClientClock;
class ClientScheduler;
class ClientUpdater;
class EventDispatcher;
class FirstOpen;
class InputManager;
class MainWnd;
class PresenceHandler;
class QueryChatManager;
class Random;
class RenderEngine;
class ResourceManager;
class SkinManager;
class SoundEngine;
class SpriteManager;
class TvThreadManager;
class UpdateTask;
class UploadSnapshotLogic;
class WndZOrderManager;

// The owner of every module of the client. One exists while the program runs; the Helper accessors
// reach it through Instance(), which is null before its constructor and after its destructor.
class ApplicationBase {
public:
    virtual ~ApplicationBase();

    virtual SpriteManager* GetSpriteManager() { return nullptr; }
    virtual ResourceManager* GetResourceManager() { return nullptr; }
    virtual TvThreadManager* GetThreadManager() { return nullptr; }
    virtual QueryChatManager* GetQueryChatManager() { return nullptr; }
    virtual UploadSnapshotLogic* GetUploadSnapshotLogic() { return nullptr; }
    virtual EventDispatcher* GetEventDispatcher() { return nullptr; }
    virtual ClientClock* GetClock() { return nullptr; }
    virtual FirstOpen* GetFirstOpen() { return nullptr; }
    virtual UpdateTask* GetUpdateTask() { return nullptr; }
    virtual RenderEngine* GetRenderEngine() { return nullptr; }
    virtual InputManager* GetInputManager() { return nullptr; }
    virtual PresenceHandler* GetPresenceHandler() { return nullptr; }
    virtual ChatHandler* GetChatHandler() { return nullptr; }
    virtual MainWnd* GetMainWnd() { return nullptr; }
    virtual ClientUpdater* GetClientUpdater() { return nullptr; }
    virtual SoundEngine* GetSoundEngine() { return nullptr; }
    virtual BubbbleWndManager* GetBubbleWndManager() { return nullptr; }
    virtual Random* GetRandom() { return nullptr; }
    virtual SkinManager* GetSkinManager() { return nullptr; }
    virtual WndZOrderManager* GetWndZOrderManager() { return nullptr; }
    virtual ClientScheduler* GetScheduler() { return nullptr; }

    virtual void Start(int argc, const char* const* argv) = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() = 0;
    virtual int32_t NewSeqId() = 0;
    // The main window of the calling thread (the hidden main window on the main thread, a UI
    // thread's own window on that thread), or null.
    virtual win::HWND GetMainWindowHandle();

    static ApplicationBase* Instance() { return sInstance; }
    // Makes the window the calling thread's main window (null forgets it).
    static void SetThreadMainWindow(win::HWND hwnd);

protected:
    // Derived constructors and destructors set and clear the process-wide pointer.
    static void SetInstance(ApplicationBase* application) { sInstance = application; }

private:
    static ApplicationBase* sInstance;
};

}  // namespace tavlin
