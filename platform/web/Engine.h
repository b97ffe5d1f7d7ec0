#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/win/Types.h"

namespace gdi {
class Dc;
}

// The seam between a page view and the engine that loads and shows its pages. Views use only this
// interface; an engine raises its events on the thread that made it (the main thread).
namespace web {

// Navigation error codes that are not HTTP statuses.
constexpr int32_t INET_E_INVALID_URL = static_cast<int32_t>(0x800C0002u);
constexpr int32_t INET_E_CANNOT_CONNECT = static_cast<int32_t>(0x800C0004u);
constexpr int32_t INET_E_RESOURCE_NOT_FOUND = static_cast<int32_t>(0x800C0005u);
constexpr int32_t INET_E_DOWNLOAD_FAILURE = static_cast<int32_t>(0x800C0008u);
constexpr int32_t INET_E_CONNECTION_TIMEOUT = static_cast<int32_t>(0x800C000Bu);
constexpr int32_t INET_E_UNKNOWN_PROTOCOL = static_cast<int32_t>(0x800C000Du);

// A loaded page as its host sees it.
class Document {
public:
    virtual ~Document() = default;
    virtual const std::string& GetUrl() const = 0;
    // Markup given by LoadHtml: its address is only a base and vouches for nothing.
    virtual bool IsInMemory() const = 0;
    // The document's cookie text ("name=value; name=value").
    virtual std::string GetCookie() const = 0;
    // Sets one cookie ("name=value;" with optional attributes), kept for the document's host.
    virtual void SetCookie(const std::string& cookie) = 0;
    // The page's script object (functions by name); null when the page has none. An engine with
    // asynchronous pages waits a moment at most for an answer (a call without `result` is only sent)
    // and refuses calls while the page owes one.
    virtual com::Dispatch* GetScript() = 0;
};

// What an engine tells and asks its host. Called on the engine's thread.
class EngineEvents {
public:
    virtual ~EngineEvents() = default;
    // Before anything is fetched; false cancels the navigation.
    virtual bool OnBeforeNavigate(const std::string& url) = 0;
    virtual void OnNavigateComplete(const std::string& url) = 0;
    virtual void OnDocumentComplete(const std::string& url) = 0;
    // `*cancel` comes false: the engine then shows its own error page; true keeps it from showing.
    virtual void OnNavigateError(const std::string& url, const std::string& frame, int32_t code,
                                 bool* cancel) = 0;
    // A right click in the page (the engine shows no menu of its own).
    virtual void OnContextMenu(uint32_t menuId, win::POINT screenPoint) = 0;
    // A script alert or message box; the engine shows nothing itself.
    virtual com::HRESULT OnShowMessage(const std::string& text, const std::string& caption, uint32_t type,
                                       int32_t* result) = 0;
    // A page's call of `window.external.<name>(args)`. An engine with asynchronous pages may call
    // this later than the page asked; the answer is the page's result.
    virtual com::HRESULT OnExternalCall(const std::string& name, const std::vector<com::Variant>& args,
                                        com::Variant* result) = 0;
};

class Engine {
public:
    virtual ~Engine() = default;
    virtual void SetEvents(EngineEvents* events) = 0;
    // Starts a navigation; a newer one supersedes a pending one, which raises no further events.
    virtual void Navigate(const std::string& url) = 0;
    // Shows markup held in memory, with `baseUrl` as its address.
    virtual void LoadHtml(const std::string& html, const std::string& baseUrl) = 0;
    // Drops a pending navigation without events.
    virtual void Stop() = 0;
    // The completed document; null before the first one.
    virtual Document* GetDocument() = 0;
    // The window of the window layer that shows the document (repainted when it changes).
    virtual void AttachWindow(win::HWND window) = 0;
    // Draws the document into the client rectangle of the window.
    virtual void Paint(gdi::Dc& dc, const win::RECT& client) = 0;
    // A left click at a client point (a link starts a navigation).
    virtual void Click(win::POINT clientPoint) = 0;
    // A right click: the host's context-menu hook, never a menu of the engine's own.
    virtual void ContextMenu(win::POINT screenPoint) = 0;
    // While EngineEvents::OnBeforeNavigate runs for a page's navigation: true when the member's own
    // click started it; a page's script or a timer gives false.
    virtual bool IsMemberNavigation() const { return false; }
};

struct EngineSettings;

// Makes the script-capable engine; null, with `why` said, when it cannot start here.
using ScriptEngineMaker = std::unique_ptr<Engine> (*)(const EngineSettings& settings, std::string* why);
// The maker CreateEngine tries on an X display; null for none. A program that links the engine
// library installs it at start (UseWebKitEngine); without one every page is shown headless.
void SetScriptEngineMaker(ScriptEngineMaker maker);

// The script-capable engine on an X display, else (or when it cannot start) the headless one.
std::unique_ptr<Engine> CreateEngine(const EngineSettings& settings);

// Starts the costly part of the script-capable engine ahead of the first page view, one step a
// call; true while steps are left (the caller calls again at a later idle moment).
using ScriptEngineWarmUp = bool (*)(const EngineSettings& settings);
// The warm-up WarmUpEngine uses on an X display; null for none (UseWebKitEngine installs it).
void SetScriptEngineWarmUp(ScriptEngineWarmUp warmUp);
// One step of the warm-up of the engine CreateEngine would make with these settings; false when
// nothing is left to do (headless, no script-capable engine, or warm already).
bool WarmUpEngine(const EngineSettings& settings);

}  // namespace web
