#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/common/ApplicationBase.h"
#include "library/common/HelperHooks.h"
#include "library/common/RedirectUrl.h"
#include "library/common/TextHelpers.h"
#include "library/common/UserData.h"
#include "platform/win/Types.h"

namespace tavlin {

class Event;
class IUpdatable;
class ITask;
struct TaskInfo;

// The accessors through which every part of the client reaches the Application's modules and the
// common services. Without an Application they return null, 0, -1 or false. Main thread only, but
// for GetScreenSize and the file functions.
namespace Helper {

// ---- modules ----
SpriteManager* GetSpriteManager();
ResourceManager* GetResourceManager();
TvThreadManager* GetThreadManager();
QueryChatManager* GetQueryChatManager();
UploadSnapshotLogic* GetUploadSnapshotLogic();
EventDispatcher* GetEventDispatcher();
ClientClock* GetClock();
FirstOpen* GetFirstOpen();
RenderEngine* GetRenderEngine();
ClientScheduler* GetScheduler();
PresenceHandler* GetPresenceHandler();
MainWnd* GetMainWnd();
BubbbleWndManager* GetBubbleWndManager();
Random* GetRandom();
SkinManager* GetSkinManager();
WndZOrderManager* GetWndZOrderManager();
SoundEngine* GetSoundEngine();
win::HWND GetMainWindowHandle();
bool IsAppRunning();
void StopApp();
// 1, 2, 3 ... over the whole run; -1 without Application.
int32_t NewSeqId();

// ---- other accessors ----
// The render engine's device with a reference raised for the caller; empty without one.
template <class Device = d3d::IDirect3DDevice9>
auto GetDevice() {
    return d3d::ComPtr<Device>(Hooks().device ? static_cast<Device*>(Hooks().device()) : nullptr);
}
int32_t GetPresenceLoginStatus();
int32_t GetChatLoginStatus();
int32_t GetUserId();
bool IsSelf(int32_t userId);
// Null until the networking library has registered the map.
ItemInfoMap* GetItemInfoMap();
// The studio window, set and cleared by the studio window itself.
TavlinWnd* GetTavlinWnd();
// The studio window's handle, the parent of its prompts; null without the studio window.
win::HWND GetTavlinWndHandle();
void SetTavlinWnd(TavlinWnd* window);
win::SIZE GetScreenSize();

// ---- events ----
// a goes into the first payload, b into the third and c into the second; sent at once.
void SendEvent(int32_t channel, int32_t code, const UserData& a = {}, const UserData& b = {},
               const UserData& c = {});
// Queued without payload for the next event-delivery task.
void PostEvent(int32_t channel, int32_t code);
// Send or queue an event the caller took from the pool and filled.
void DispatchEvent(Event* event);
void QueueEvent(Event* event);

// ---- per-frame update ----
void AddUpdatable(IUpdatable* object);
void RemoveUpdatable(IUpdatable* object);

// ---- scheduling (priority 25, not owned, no notification); the new id, 0 when refused ----
int32_t ScheduleFrameTaskOnce(ITask* task, int32_t userParam, uint32_t period);
int32_t ScheduleTimeTaskOnce(ITask* task, int32_t userParam, uint32_t delay);
int32_t ScheduleFrameTask(ITask* task, int32_t userParam, uint32_t period);
int32_t ScheduleTimeTask(ITask* task, int32_t userParam, uint32_t period);
// Terminates the task when id is not 0 and sets id to 0; the task's record or null.
TaskInfo* TerminateTask(int32_t& id);

// ---- files and folders (any thread) ----
bool IsFileExist(const std::string& path);
// True for a missing file and for one another holder has locked; false for an empty path.
bool IsFileInUse(const std::string& path);
uint32_t GetFileSize(const std::string& path);
// The whole of a regular file; false for anything else.
bool LoadFileBlock(const std::string& path, std::vector<uint8_t>& block);
// One folder; true also when it exists.
bool CreateDirectoryA(const std::string& path);
// baseFolder + relativePath with every missing level ('\\' and '/' both separate), each made 0700.
bool CreateAppDirectory(const std::string& relativePath, const std::string& baseFolder);
// A new empty file "tv<hex>.tmp" in the private temporary folder.
bool GetTempFileNameA(std::string& fileName);

// ---- texts ----
// The text of a string resource through the source the string tables register
// (SetStringResourceSource); empty when missing.
std::string LoadResourceString(int32_t id);
// Every occurrence of from (not empty) replaced by to; replacements are not searched again.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to);
bool IsGuestAccount(const std::string& name);
// 32 lower-case hexadecimal digits.
std::string GetMD5String(const std::string& text);
bool GetWebSessionCookie(std::string& cookie);

// ---- chat room ----
int32_t GetRoomId();
bool IsValidRoomId(int32_t id);
bool IsInRoom();

// ---- windows and drawing ----
win::RECT GetTopLevelRect();
void ShowPromptBox(const std::string& text, win::HWND parent, bool modal, uint32_t displayMilliseconds);
void ShowPromptBoxById(int32_t stringId, win::HWND parent, bool modal, uint32_t displayMilliseconds);
// How long a note of the text stays up to be read: at least 3 s, and longer for a long text (a
// quarter second a wide character, 70 ms any other, after 1.5 s), at most 15 s.
uint32_t NoteMilliseconds(const std::string& text);
win::HCURSOR GetCursor(uint32_t resourceId);
bool DrawSkinBackground(int32_t skinElementId, gdi::Image& image);
uint32_t GetSkinBackgroundColor(int32_t skinElementId);

// ---- updater ----
void StartClientUpdate(const std::string& clientVersion, const std::string& serverVersion);

}  // namespace Helper
}  // namespace tavlin
