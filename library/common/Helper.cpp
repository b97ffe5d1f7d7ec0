/*
 * Gives the rest of the client free functions in place of direct access to the Application and its
 * modules. Most calls look up the Application, fetch a module from it and forward to it. What this
 * library cannot do itself goes through the functions in Hooks, which other parts fill in; each is
 * tested before its call, and a missing one gives a neutral result. Scheduling and events build on
 * the same accessors, so they too do nothing harmful before the Application exists.
 */
#include "library/common/Helper.h"

#include <algorithm>
#include <cstdio>

#include "library/common/ClientClock.h"
#include "library/common/ClientOptions.h"
#include "library/common/ClientScheduler.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Logger.h"
#include "library/common/TextEncoding.h"
#include "library/common/UpdateTask.h"
#include "library/common/UserInfo.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"

namespace tavlin::Helper {

namespace {

// Asked anew on every call and never cached, so the accessors follow the Application as it comes
// and goes.
ApplicationBase* App() {
    return ApplicationBase::Instance();
}

// Takes the getter as a member pointer, so the null check stands in one place for all modules. The
// result may still be null when the Application exists but the getter has nothing to give.
template <class Module>
Module* FromApp(Module* (ApplicationBase::*getter)()) {
    ApplicationBase* app = App();
    return app ? (app->*getter)() : nullptr;
}

// Not owned. The window must clear it through SetTavlinWnd before it goes away, or the accessors
// would hand out a dangling pointer.
TavlinWnd* gTavlinWnd = nullptr;

StringResourceSource& ResourceSource() {
    // Built on first use, so a source can be registered even during static initialization of
    // another file.
    static StringResourceSource source;
    return source;
}

// Common path of the four scheduling functions. The 0 returned for a missing scheduler, a missing
// clock or a refused task is also the value TerminateTask ignores, so callers can store and pass
// on the result unchecked.
int32_t Schedule(int32_t type, ITask* task, int32_t userParam, bool fromFrames, uint32_t offset,
                 uint32_t duration, uint32_t period) {
    ClientScheduler* scheduler = GetScheduler();
    ClientClock* clock = GetClock();
    if (!scheduler || !clock) return 0;
    // The start must be in the unit of the task's type: frames for a frame task, clock time for a
    // time task. At frame 500 an offset of 1 starts the task at frame 501.
    const uint32_t now = fromFrames ? clock->GetFrames() : clock->GetCurrentTime();
    int32_t id = 0;
    if (!scheduler->ScheduleTask(type, task, ClientScheduler::kDefaultPriority, now + offset, duration,
                                 period, userParam, &id, false, false)) {
        return 0;
    }
    return id;
}

}  // namespace

HelperHooks& Hooks() {
    static HelperHooks hooks;
    return hooks;
}

// Without a hook the message still reaches stderr, as "caption: text", or as the text alone when
// the caption is empty.
void ShowMessageBox(const std::string& text, const std::string& caption) {
    if (Hooks().messageBox) {
        Hooks().messageBox(text, caption);
        return;
    }
    std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
}

SpriteManager* GetSpriteManager() {
    return FromApp(&ApplicationBase::GetSpriteManager);
}
ResourceManager* GetResourceManager() {
    return FromApp(&ApplicationBase::GetResourceManager);
}
TvThreadManager* GetThreadManager() {
    return FromApp(&ApplicationBase::GetThreadManager);
}
QueryChatManager* GetQueryChatManager() {
    return FromApp(&ApplicationBase::GetQueryChatManager);
}
UploadSnapshotLogic* GetUploadSnapshotLogic() {
    return FromApp(&ApplicationBase::GetUploadSnapshotLogic);
}
EventDispatcher* GetEventDispatcher() {
    return FromApp(&ApplicationBase::GetEventDispatcher);
}
ClientClock* GetClock() {
    return FromApp(&ApplicationBase::GetClock);
}
FirstOpen* GetFirstOpen() {
    return FromApp(&ApplicationBase::GetFirstOpen);
}
RenderEngine* GetRenderEngine() {
    return FromApp(&ApplicationBase::GetRenderEngine);
}
ClientScheduler* GetScheduler() {
    return FromApp(&ApplicationBase::GetScheduler);
}
PresenceHandler* GetPresenceHandler() {
    return FromApp(&ApplicationBase::GetPresenceHandler);
}
MainWnd* GetMainWnd() {
    return FromApp(&ApplicationBase::GetMainWnd);
}
BubbbleWndManager* GetBubbleWndManager() {
    return FromApp(&ApplicationBase::GetBubbleWndManager);
}
Random* GetRandom() {
    return FromApp(&ApplicationBase::GetRandom);
}
SkinManager* GetSkinManager() {
    return FromApp(&ApplicationBase::GetSkinManager);
}
WndZOrderManager* GetWndZOrderManager() {
    return FromApp(&ApplicationBase::GetWndZOrderManager);
}

SoundEngine* GetSoundEngine() {
    TV_LOG_FUNC();
    return FromApp(&ApplicationBase::GetSoundEngine);
}

win::HWND GetMainWindowHandle() {
    return App() ? App()->GetMainWindowHandle() : nullptr;
}
bool IsAppRunning() {
    return App() && App()->IsRunning();
}

void StopApp() {
    if (App()) App()->Stop();
}

int32_t NewSeqId() {
    return App() ? App()->NewSeqId() : -1;
}

int32_t GetPresenceLoginStatus() {
    PresenceHandler* presence = GetPresenceHandler();
    // 0 also stands for a missing handler or hook, so it cannot be told apart from a status of 0
    // that the hook reports.
    return presence && Hooks().presenceLoginStatus ? Hooks().presenceLoginStatus(*presence) : 0;
}

int32_t GetChatLoginStatus() {
    ChatHandler* chat = FromApp(&ApplicationBase::GetChatHandler);
    return chat && Hooks().chatLoginStatus ? Hooks().chatLoginStatus(*chat) : 0;
}

int32_t GetUserId() {
    // Read from UserInfo, not from a module, so it works without an Application.
    return UserInfo::GetInstance().mAccountId;
}
bool IsSelf(int32_t userId) {
    return userId == GetUserId();
}
ItemInfoMap* GetItemInfoMap() {
    return Hooks().itemInfoMap ? Hooks().itemInfoMap() : nullptr;
}
TavlinWnd* GetTavlinWnd() {
    return gTavlinWnd;
}
win::HWND GetTavlinWndHandle() {
    return gTavlinWnd && Hooks().tavlinWndHandle ? Hooks().tavlinWndHandle(*gTavlinWnd) : nullptr;
}
void SetTavlinWnd(TavlinWnd* window) {
    gTavlinWnd = window;
}

win::SIZE GetScreenSize() {
    return {win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
}

// Fills an event from the pool and passes it on. The event is out of this function's hands after
// DispatchEvent and must not be touched again.
void SendEvent(int32_t channel, int32_t code, const UserData& a, const UserData& b, const UserData& c) {
    Event* event = Event::Acquire();
    event->SetType(channel);
    event->SetCode(code);
    event->SetUserData(a);
    event->SetPayload3(b);
    event->SetPayload2(c);
    DispatchEvent(event);
}

void PostEvent(int32_t channel, int32_t code) {
    Event* event = Event::Acquire();
    event->SetType(channel);
    event->SetCode(code);
    QueueEvent(event);
}

void DispatchEvent(Event* event) {
    if (EventDispatcher* dispatcher = GetEventDispatcher()) {
        dispatcher->Send(event);
    } else {
        // Without a dispatcher nobody else would take the event, so it is released here. Callers
        // must treat it as gone on either path.
        event->Release();
    }
}

void QueueEvent(Event* event) {
    if (EventDispatcher* dispatcher = GetEventDispatcher()) {
        dispatcher->Post(event);
    } else {
        event->Release();
    }
}

void AddUpdatable(IUpdatable* object) {
    // Without an Application or update task the object is silently not added, and the caller gets
    // no sign of it.
    if (UpdateTask* task = FromApp(&ApplicationBase::GetUpdateTask)) task->Add(object);
}

void RemoveUpdatable(IUpdatable* object) {
    if (UpdateTask* task = FromApp(&ApplicationBase::GetUpdateTask)) task->Remove(object);
}

// A duration of 1 makes the task a single one, where the repeating variants pass 0. It starts at
// the next frame; the period does not delay it.
int32_t ScheduleFrameTaskOnce(ITask* task, int32_t userParam, uint32_t period) {
    return Schedule(TaskInfo::Type::Frame, task, userParam, true, 1, 1, period);
}

// The delay becomes the start offset: at clock time 10000 a delay of 500 gives a start of 10500.
int32_t ScheduleTimeTaskOnce(ITask* task, int32_t userParam, uint32_t delay) {
    return Schedule(TaskInfo::Type::Time, task, userParam, false, delay, 1, 1);
}

int32_t ScheduleFrameTask(ITask* task, int32_t userParam, uint32_t period) {
    return Schedule(TaskInfo::Type::Frame, task, userParam, true, 1, 0, period);
}

// The period serves twice, as offset and as interval, so the first run is due one period from now
// and not at once: at 5000 with a period of 1000 the start is 6000.
int32_t ScheduleTimeTask(ITask* task, int32_t userParam, uint32_t period) {
    return Schedule(TaskInfo::Type::Time, task, userParam, false, period, 0, period);
}

TaskInfo* TerminateTask(int32_t& id) {
    ClientScheduler* scheduler = GetScheduler();
    if (id == 0 || !scheduler) return nullptr;
    TaskInfo* info = scheduler->TerminateTask(id);
    // Clearing the caller's id makes a second call harmless. Without a scheduler the early return
    // leaves the id as it was.
    id = 0;
    return info;
}

// A missing Application or chat handler is logged, a missing hook is not; all three give 0.
// IsInRoom passes the result to IsValidRoomId, which compares it with INVALID_ROOM_ID.
int32_t GetRoomId() {
    if (!App()) {
        TV_LOG_ERROR("app"
                     << " is null ");
        return 0;
    }
    ChatHandler* chat = App()->GetChatHandler();
    if (!chat) {
        TV_LOG_ERROR("app->GetChatHandler()"
                     << " is null ");
        return 0;
    }
    return Hooks().roomId ? Hooks().roomId(*chat) : 0;
}

bool IsValidRoomId(int32_t id) {
    return id != gClientConst.INVALID_ROOM_ID;
}
bool IsInRoom() {
    return IsValidRoomId(GetRoomId());
}

// The screen's work area, where the desktop leaves room to windows.
win::RECT GetTopLevelRect() { return win::GetDisplayBackend().WorkArea(); }

// Replaces any earlier source; an empty one makes every later lookup give the empty text.
void SetStringResourceSource(StringResourceSource source) {
    ResourceSource() = std::move(source);
}

std::string LoadResourceString(int32_t id) {
    return ResourceSource() ? ResourceSource()(id) : std::string();
}

void ShowPromptBox(const std::string& text, win::HWND parent, bool modal, uint32_t displayMilliseconds) {
    // Unlike ShowMessageBox there is no fallback: without the hook the prompt is dropped.
    if (Hooks().promptBox) Hooks().promptBox(text, parent, modal, displayMilliseconds);
}

void ShowPromptBoxById(int32_t stringId, win::HWND parent, bool modal, uint32_t displayMilliseconds) {
    // A missing string does not stop the prompt, which is then requested with an empty text.
    ShowPromptBox(LoadResourceString(stringId), parent, modal, displayMilliseconds);
}

// Adds up reading time character by character and clamps the sum. Twenty Latin letters give 1500 +
// 20 * 70 = 2900, raised to 3000; twenty CJK characters give 1500 + 20 * 250 = 6500.
uint32_t NoteMilliseconds(const std::string& text) {
    constexpr uint32_t kLeast = 3000, kMost = 15000, kGlance = 1500, kWide = 250, kNarrow = 70;
    constexpr char32_t kFirstWide = 0x2E80;  // CJK radicals onwards
    uint32_t milliseconds = kGlance;
    // Stopping at the maximum spares decoding the rest of a long text and keeps the sum from
    // overflowing: 54 wide characters already reach 15000. The view only borrows the text, and the
    // decoded length must not exceed what is left of it.
    for (std::string_view rest = text; !rest.empty() && milliseconds < kMost;) {
        const Utf8Char character = DecodeUtf8Char(rest);
        milliseconds += character.code >= kFirstWide ? kWide : kNarrow;
        rest.remove_prefix(character.length);
    }
    return std::clamp(milliseconds, kLeast, kMost);
}

win::HCURSOR GetCursor(uint32_t resourceId) {
    return Hooks().cursor ? Hooks().cursor(resourceId) : 0;
}

bool DrawSkinBackground(int32_t skinElementId, gdi::Image& image) {
    return Hooks().skinBackground && Hooks().skinBackground(skinElementId, image);
}

uint32_t GetSkinBackgroundColor(int32_t skinElementId) {
    return Hooks().skinBackgroundColor ? Hooks().skinBackgroundColor(skinElementId) : 0;
}

void StartClientUpdate(const std::string& clientVersion, const std::string& serverVersion) {
    ClientUpdater* updater = FromApp(&ApplicationBase::GetClientUpdater);
    // Needs both the updater and the hook; otherwise the request is dropped without notice.
    if (updater && Hooks().clientUpdate) Hooks().clientUpdate(*updater, clientVersion, serverVersion);
}

}  // namespace tavlin::Helper
