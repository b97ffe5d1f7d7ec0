#include "platform/web/webkit/WebKitEngine.h"

#include <glib-unix.h>
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>
#undef Bool  // Xlib's macro would hide com::Variant::Bool

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "platform/com/HResult.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/FontFace.h"
#include "platform/sys/ForeignLoop.h"
#include "platform/ui/Log.h"
#include "platform/web/Address.h"
#include "platform/web/CookieJar.h"
#include "platform/web/EngineSettings.h"
#include "platform/web/LocalFiles.h"
#include "platform/web/PageHost.h"
#include "platform/web/webkit/PageValues.h"
#include "platform/web/webkit/SandboxCheck.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"

// Supported: navigation and in-memory pages, the owner's check before every navigation (window.open
// asked as a navigation, never a new view), load failures and a page process that ended as
// navigation errors, the owner's context menu, alert and confirm as the owner's message boxes,
// cookies kept to the web host's own port, window.external for the web host's pages, a hidden view
// drawn from a snapshot of the page, a page that never finishes loading shown as it is (or failed)
// after a wait, calls into a page that wait a moment at most (a page silent for seconds has its
// process ended and fails).
// Missing: prompt() (never shown), downloads, printing, clicks and context menus sent by the
// owner (a shown view takes its own input), hardware acceleration.

namespace web {
namespace {

constexpr guint kScriptWaitMs = 5000;
// How long a call into a page that wants its answer waits for it: short enough that a page that does
// not answer never holds the client's loop noticeably, long enough for a healthy page's process on a
// busy machine (the sign-in reads the typed password this way).
constexpr guint kCallWaitMs = 90;
// How long a page may leave a call unanswered before it counts as hung.
constexpr guint kHungPageMs = 5000;
constexpr guint kSnapshotRetryMs = 20;
// How long a page stopped for taking too long to finish has to give its picture.
constexpr guint kStalledSnapshotWaitMs = 2000;
// The engine's share of one tick of the client's loop; what is left waits for the next tick.
constexpr gint64 kPumpBudgetUs = 8000;
// How long a member's click waits for the navigation it starts.
constexpr gint64 kClickLifeUs = 2 * G_USEC_PER_SEC;
// How long the contexts outlive the last view: the pages' processes finish closing first.
constexpr guint kSessionEndDelayMs = 250;
// Refusal lines a page can cause: at most this many a minute, then one line of how many were left out.
constexpr int kRefusalLinesPerMinute = 5;

bool IsOk(int status) { return status >= 200 && status <= 299; }

// Runs the default context until `done` or the wait runs out.
void PumpUntil(const bool& done, guint waitMs = kScriptWaitMs) {
    bool expired = false;
    guint timer = g_timeout_add(waitMs, [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
    }, &expired);
    while (!done && !expired) g_main_context_iteration(nullptr, TRUE);
    if (!expired) g_source_remove(timer);
}

gboolean SetFlag(gpointer flag) {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
}

gboolean SetFlagOnInput(gint, GIOCondition, gpointer flag) { return SetFlag(flag); }

// Refusal lines a page can cause: at most kRefusalLinesPerMinute a minute, then one line of how many
// were left out, so that a page that calls in a loop cannot fill the log.
class RefusalLog {
public:
    void Write(const std::string& line) {
        const gint64 now = g_get_monotonic_time();
        if (now - mMinuteStart >= G_USEC_PER_SEC * 60) {
            if (mSkipped > 0) ui::Log(ui::LogLevel::Error, std::to_string(mSkipped) + " more refusals were not logged");
            mMinuteStart = now;
            mWritten = mSkipped = 0;
        }
        if (mWritten >= kRefusalLinesPerMinute) {
            ++mSkipped;
            return;
        }
        ++mWritten;
        ui::Log(ui::LogLevel::Error, line);
    }

private:
    gint64 mMinuteStart = 0;
    int mWritten = 0;
    int mSkipped = 0;
};

// The engine's GLib context inside the client's loop while any view is open.
class GLibLoop : public sys::ForeignLoop {
public:
    void Pump() override { PumpWebKitEngine(); }
    void WaitFor(int fd, int timeoutMs) override {
        bool ready = false;
        GSource* input = fd >= 0 ? g_unix_fd_source_new(fd, G_IO_IN) : nullptr;
        GSource* timer = timeoutMs >= 0 ? g_timeout_source_new(static_cast<guint>(timeoutMs)) : nullptr;
        if (input) g_source_set_callback(input, G_SOURCE_FUNC(SetFlagOnInput), &ready, nullptr);
        if (timer) g_source_set_callback(timer, SetFlag, &ready, nullptr);
        for (GSource* source : {input, timer}) {
            if (source) g_source_attach(source, nullptr);
        }
        while (!ready && !mWoken.exchange(false)) g_main_context_iteration(nullptr, TRUE);
        for (GSource* source : {input, timer}) {
            if (!source) continue;
            g_source_destroy(source);
            g_source_unref(source);
        }
    }
    void Wake() override {
        mWoken = true;
        g_main_context_wakeup(nullptr);
    }

private:
    std::atomic<bool> mWoken{false};
};

struct SandboxState {
    std::function<std::string()> check;
    std::optional<std::string> blocker;
};

SandboxState& Sandbox() {
    static SandboxState sandbox;
    return sandbox;
}

// Why the sandbox cannot start (empty when it can), asked once before the engine's first process.
const std::string& SandboxBlockerOnce() {
    SandboxState& sandbox = Sandbox();
    if (!sandbox.blocker) {
        sandbox.blocker = sandbox.check ? sandbox.check()
                                        : webkit::SandboxBlocker(gdk_display_get_name(gdk_display_get_default()));
    }
    return *sandbox.blocker;
}

// The views share two contexts, both kept in memory only (no storage, cache or HSTS file on disk):
// the web host's, the only one that ever holds its session cookie, and one for every other page.
// The contexts and the loop start with the first view and end a while after the last view went and
// every cookie, script and snapshot operation answered; the end runs from the loop, never inside a
// callback of the engine (a context freed under its own callback crashed the engine later).
class Session {
public:
    static WebKitWebContext* Join(bool host) {
        Session& session = Get();
        if (session.mViews++ == 0) sys::SetForeignLoop(&session.mLoop);
        return Context(host);
    }
    // The context, made on first use (a warm-up makes the web host's ahead of the first view).
    static WebKitWebContext* Context(bool host) {
        WebKitWebContext*& context = Get().mContexts[host ? 0 : 1];
        if (!context) {
            context = webkit_web_context_new_ephemeral();
            // CreateWebKitEngine made sure the sandbox can start.
            webkit_web_context_set_sandbox_enabled(context, TRUE);
        }
        return context;
    }
    static bool IsHost(WebKitWebContext* context) { return context && context == Get().mContexts[0]; }
    static void Leave() {
        Session& session = Get();
        if (--session.mViews == 0) session.EndLater();
    }
    // An operation of a context under way keeps it.
    static void Hold() { ++Get().mPending; }
    static void Release() {
        Session& session = Get();
        if (--session.mPending == 0 && session.mViews == 0) session.EndLater();
    }

private:
    static Session& Get() {
        static Session session;
        return session;
    }
    void EndLater() {
        if (mEndTimer) g_source_remove(mEndTimer);
        mEndTimer = g_timeout_add(kSessionEndDelayMs, [](gpointer) {
            Session& session = Get();
            session.mEndTimer = 0;
            session.End();
            return G_SOURCE_REMOVE;
        }, nullptr);
    }
    void End() {
        if (mViews > 0 || mPending > 0) return;
        for (WebKitWebContext*& context : mContexts) {
            if (context) g_object_unref(std::exchange(context, nullptr));
        }
        sys::SetForeignLoop(nullptr);
    }
    GLibLoop mLoop;
    WebKitWebContext* mContexts[2] = {nullptr, nullptr};
    int mViews = 0;
    int mPending = 0;
    guint mEndTimer = 0;
};

// A view the engine is done with, released from the loop once the callback that let it go has
// returned: the engine may still be inside one of the view's own signals.
void ReleaseViewLater(WebKitWebView* view) {
    webkit_web_view_stop_loading(view);
    // At the loop's own priority: a page that keeps the engine busy does not hold it off.
    g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer data) {
        auto* view = static_cast<WebKitWebView*>(data);
        gtk_widget_destroy(GTK_WIDGET(view));
        g_object_unref(view);
        Session::Leave();
        return G_SOURCE_REMOVE;
    }, view, nullptr);
}

// Patterns of the pages that get window.external: the web host's, any port (the rule of the
// engine's host checks the port).
std::vector<std::string> ExternalPatterns(const std::string& webHost) {
    if (webHost.empty()) return {};
    const std::string host = webHost.substr(0, webHost.rfind(':'));  // the name without its port
    return {"http://" + host + "/*", "https://" + host + "/*"};
}

// A text as a literal in a content rule's pattern, written inside a JSON string.
std::string RulePattern(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != ':' && c != '-') escaped += "\\\\";
        escaped += c;
    }
    return escaped;
}

// The content rules that keep the web host's cookies to its own port: cookies are kept per host
// only, so a page of another port of that host would get the session otherwise.
std::string CookieRules(const std::string& webHost) {
    const std::string host = webHost.substr(0, webHost.rfind(':'));
    return "[{\"trigger\": {\"url-filter\": \"^https?://" + RulePattern(host) +
           "[:/]\"}, \"action\": {\"type\": \"block-cookies\"}}, {\"trigger\": {\"url-filter\": \"^https?://" +
           RulePattern(webHost) + "/\"}, \"action\": {\"type\": \"ignore-previous-rules\"}}]";
}

// The compiled cookie rules of a web host, made once per host; null when the engine cannot make them.
WebKitUserContentFilter* CookieFilter(const std::string& webHost) {
    static std::map<std::string, WebKitUserContentFilter*> filters;
    auto [found, added] = filters.try_emplace(webHost, nullptr);
    if (!added) return found->second;
    gchar* folder = g_dir_make_tmp("tavlin-rules-XXXXXX", nullptr);
    if (!folder) return nullptr;
    WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(folder);
    const std::string rules = CookieRules(webHost);
    GBytes* source = g_bytes_new(rules.data(), rules.size());
    struct Wait {
        bool done = false;
        WebKitUserContentFilter* filter = nullptr;
    };
    auto wait = std::make_shared<Wait>();
    webkit_user_content_filter_store_save(
        store, "cookies", source, nullptr,
        [](GObject* store, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<Wait>> wait(static_cast<std::shared_ptr<Wait>*>(data));
            GError* error = nullptr;
            (*wait)->filter = webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store),
                                                                           result, &error);
            if (error) {
                ui::Log(ui::LogLevel::Error, std::string("page view: cookie rules refused: ") + error->message);
                g_error_free(error);
            }
            (*wait)->done = true;
        },
        new std::shared_ptr<Wait>(wait));
    PumpUntil(wait->done);
    g_bytes_unref(source);
    g_object_unref(store);
    // The loaded rules are mapped into memory: their files are not needed any more.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    g_free(folder);
    found->second = wait->filter;
    return wait->filter;
}

// The content policy of markup held in memory: no script, no frames, no requests of its own, and
// pictures, styles and fonts only from its own origin, the web host, local files and data.
std::string MarkupPolicy(const std::string& webHost) {
    std::string sources = "'self' data: file:";
    if (!webHost.empty()) sources += " http://" + webHost + " https://" + webHost;
    return "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'none'; "
           "img-src " + sources + "; style-src 'unsafe-inline' " + sources + "; font-src " + sources +
           "; form-action 'none'\">";
}

// Whether a picture of a page shows anything: more than one colour.
bool HasDrawing(cairo_surface_t* shot) {
    cairo_surface_flush(shot);
    const cairo_format_t format = cairo_image_surface_get_format(shot);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
    const int width = cairo_image_surface_get_width(shot);
    const int height = cairo_image_surface_get_height(shot);
    const int stride = cairo_image_surface_get_stride(shot) / 4;
    const auto* pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(shot));
    if (!pixels || width <= 0 || height <= 0) return false;
    const uint32_t mask = format == CAIRO_FORMAT_RGB24 ? 0x00FFFFFFu : 0xFFFFFFFFu;
    const uint32_t first = pixels[0] & mask;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if ((pixels[y * stride + x] & mask) != first) return true;
        }
    }
    return false;
}

// Whether two addresses have the same scheme, host and port (http and https only).
bool SameOrigin(const std::string& first, const std::string& second) {
    const auto scheme = [](const std::string& url) { return url.substr(0, url.find(':')); };
    const std::optional<Origin> a = HttpOriginOf(first);
    const std::optional<Origin> b = HttpOriginOf(second);
    return a && b && *a == *b && scheme(first) == scheme(second);
}

// The calls into one view's page. A call that did not get its answer within its wait makes the
// page late: it gets no further call until every answer has come, and once late for kHungPageMs it
// is hung (the engine's `onHung` runs). Shared with the answers, which may come after the engine went.
class PageCalls {
public:
    explicit PageCalls(std::function<void()> onHung) : mOnHung(std::move(onHung)) {}
    ~PageCalls() { Forget(); }
    bool IsLate() const { return mLate; }
    bool HasUnanswered() const { return mUnanswered > 0; }
    void Sent() { ++mUnanswered; }
    void Answered() {
        if (--mUnanswered > 0) return;
        mLate = false;
        if (mHungTimer) g_source_remove(std::exchange(mHungTimer, 0));
    }
    void Late() {
        if (std::exchange(mLate, true)) return;
        mHungTimer = g_timeout_add(kHungPageMs, [](gpointer data) {
            auto* self = static_cast<PageCalls*>(data);
            self->mHungTimer = 0;
            // The engine may let this go meanwhile: nothing of it is used after the call.
            const std::function<void()> onHung = self->mOnHung;
            if (onHung) onHung();
            return G_SOURCE_REMOVE;
        }, this);
    }
    // The engine lets the page go: nothing more is told.
    void Forget() {
        mOnHung = nullptr;
        if (mHungTimer) g_source_remove(std::exchange(mHungTimer, 0));
    }

private:
    std::function<void()> mOnHung;
    int mUnanswered = 0;
    bool mLate = false;
    guint mHungTimer = 0;
};

// The page's script functions by name. A call that wants the answer waits for it for a moment at
// most; one without waits for nothing.
class PageScript : public com::Dispatch {
public:
    PageScript(WebKitWebView* view, std::shared_ptr<PageCalls> calls) : mView(view), mCalls(std::move(calls)) {}
    void Detach() {
        mView = nullptr;
        mCalls.reset();
    }

    bool Supports(const com::Guid& iid) const override {
        return iid == com::IID_IUnknown || iid == com::IID_IDispatch;
    }
    com::HRESULT GetIDsOfNames(const std::string& name, com::DISPID* id) const override {
        auto [it, added] = mIds.try_emplace(name, static_cast<com::DISPID>(mIds.size() + 1));
        *id = it->second;
        return com::S_OK;
    }
    com::HRESULT Invoke(com::DISPID id, const std::vector<com::Variant>& args, com::Variant* result) override;

private:
    WebKitWebView* mView;
    std::shared_ptr<PageCalls> mCalls;
    mutable std::map<std::string, com::DISPID> mIds;
};

class WebKitDocument : public Document {
public:
    WebKitDocument(std::string url, bool inMemory, WebKitWebView* view, std::shared_ptr<PageCalls> calls)
        : mUrl(std::move(url)), mInMemory(inMemory), mView(view), mScript(new PageScript(view, std::move(calls))) {}
    ~WebKitDocument() override { mScript->Detach(); }

    const std::string& GetUrl() const override { return mUrl; }
    bool IsInMemory() const override { return mInMemory; }
    std::string GetCookie() const override { return mCookies.Get(CookieKeyOf(mUrl)); }
    void SetCookie(const std::string& cookie) override;
    com::Dispatch* GetScript() override { return mScript.Get(); }

private:
    std::string mUrl;
    bool mInMemory;
    WebKitWebView* mView;
    CookieJar mCookies;
    com::Ref<PageScript> mScript;
};

com::HRESULT PageScript::Invoke(com::DISPID id, const std::vector<com::Variant>& args, com::Variant* result) {
    // A page that has not answered an earlier call gets none.
    if (!mView || mCalls->IsLate()) return com::E_FAIL;
    std::string name;
    for (const auto& [known, knownId] : mIds) {
        if (knownId == id) name = known;
    }
    if (name.empty()) return com::DISP_E_MEMBERNOTFOUND;
    // The engine takes only UTF-8 text.
    for (const com::Variant& arg : args) {
        if (arg.Type() == com::VarType::String &&
            !g_utf8_validate(arg.String().data(), static_cast<gssize>(arg.String().size()), nullptr))
            return com::DISP_E_TYPEMISMATCH;
    }
    // Only identifiers go into the body; the name and the arguments travel as values.
    std::string body = "return window[n](";
    GVariantBuilder values;
    g_variant_builder_init(&values, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&values, "{sv}", "n", g_variant_new_string(name.c_str()));
    for (size_t i = 0; i < args.size(); ++i) {
        std::string key = "a" + std::to_string(i);
        const com::Variant& arg = args[i];
        // The engine refuses boolean values: a flag goes into the body as its literal.
        if (arg.Type() == com::VarType::Bool) {
            body += std::string(i ? ", " : "") + (arg.Bool() ? "true" : "false");
            continue;
        }
        body += (i ? ", " : "") + key;
        GVariant* value = arg.Type() == com::VarType::Int  ? g_variant_new_int32(arg.Int())
                          : arg.Type() == com::VarType::String ? g_variant_new_string(arg.String().c_str())
                                                               : g_variant_new_string("");
        g_variant_builder_add(&values, "{sv}", key.c_str(), value);
    }
    body += ");";
    // Shared with the answer, which may come after the wait gave up.
    struct Wait {
        bool done = false;
        bool ok = false;
        com::Variant value;
    };
    struct Call {
        std::shared_ptr<Wait> wait;
        std::shared_ptr<PageCalls> calls;
    };
    auto wait = std::make_shared<Wait>();
    // The loop below may let the document, and this object, go: only locals are used after it.
    const std::shared_ptr<PageCalls> calls = mCalls;
    calls->Sent();
    Session::Hold();
    webkit_web_view_call_async_javascript_function(
        mView, body.c_str(), -1, g_variant_builder_end(&values), nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* answer, gpointer data) {
            Session::Release();
            std::unique_ptr<Call> call(static_cast<Call*>(data));
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), answer, nullptr);
            if (value) {
                call->wait->ok = jsc_value_is_undefined(value) || webkit::ToVariant(value, &call->wait->value);
                g_object_unref(value);
            }
            call->wait->done = true;
            call->calls->Answered();
        },
        new Call{wait, calls});
    if (!result) return com::S_OK;
    PumpUntil(wait->done, kCallWaitMs);
    if (!wait->done) calls->Late();
    if (!wait->done || !wait->ok) return com::E_FAIL;
    *result = std::move(wait->value);
    return com::S_OK;
}

void WebKitDocument::SetCookie(const std::string& cookie) {
    mCookies.Set(CookieKeyOf(mUrl), cookie);
    GUri* origin = g_uri_parse(mUrl.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!origin) return;
    // Only the web host's context keeps cookies the client sets: no page of another origin runs there.
    WebKitWebContext* context = webkit_web_view_get_context(mView);
    SoupCookie* parsed = Session::IsHost(context) ? soup_cookie_parse(cookie.c_str(), origin) : nullptr;
    if (parsed) {
        // The cookie is the whole host's, whatever the page's folder.
        soup_cookie_set_path(parsed, "/");
        WebKitCookieManager* manager = webkit_web_context_get_cookie_manager(context);
        Session::Hold();
        webkit_cookie_manager_add_cookie(manager, parsed, nullptr, [](GObject* source, GAsyncResult* result, gpointer) {
            webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
            Session::Release();
        }, nullptr);
        soup_cookie_free(parsed);
    }
    g_uri_unref(origin);
}

class WebKitEngineImpl : public Engine {
public:
    explicit WebKitEngineImpl(const EngineSettings& settings)
        : mWebHost(settings.webHost),
          mLocalFolders(settings.localFolders),
          mMarkupPolicy(MarkupPolicy(settings.webHost)),
          mCommitWaitMs(static_cast<guint>(std::max({settings.timeouts.connectMs, settings.timeouts.stallSeconds * 1000, 1}))),
          mFinishWaitMs(std::max(settings.finishWaitMs, 1u)) {
        WebKitUserContentManager* content = webkit_user_content_manager_new();
        if (!settings.webHost.empty()) {
            if (WebKitUserContentFilter* cookies = CookieFilter(settings.webHost))
                webkit_user_content_manager_add_filter(content, cookies);
        }
        WebKitUserScript* glow = webkit_user_script_new_for_world(
            webkit::kGlowScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
            webkit::kExternalWorld, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, glow);
        webkit_user_script_unref(glow);
        // Without a web host no page gets window.external. The handler lives in a world of its own,
        // so only the bridge injected into the top frame of web-host pages reaches it.
        const std::vector<std::string> patterns = ExternalPatterns(settings.webHost);
        if (!patterns.empty()) {
            std::vector<const char*> allowed;
            for (const std::string& pattern : patterns) allowed.push_back(pattern.c_str());
            allowed.push_back(nullptr);
            WebKitUserScript* script =
                webkit_user_script_new(webkit::kExternalScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed.data(), nullptr);
            webkit_user_content_manager_add_script(content, script);
            webkit_user_script_unref(script);
            WebKitUserScript* bridge = webkit_user_script_new_for_world(
                webkit::ExternalBridge().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                webkit::kExternalWorld, allowed.data(), nullptr);
            webkit_user_content_manager_add_script(content, bridge);
            webkit_user_script_unref(bridge);
            webkit_user_content_manager_register_script_message_handler_with_reply(content, webkit::kExternalHandler,
                                                                                    webkit::kExternalWorld);
            g_signal_connect(content,
                             (std::string("script-message-with-reply-received::") + webkit::kExternalHandler).c_str(),
                             G_CALLBACK(OnScriptMessage), this);
        }
        mContent = content;
        // Most views of a client with a web host show its pages.
        mView = MakeView(!mWebHost.empty());
        mCalls = NewPageCalls();
    }
    ~WebKitEngineImpl() override {
        *mAlive = false;
        if (mFailLater) g_source_remove(mFailLater);
        if (mRedraw) g_source_remove(mRedraw);
        StopCommitWait();
        mDocument.reset();
        LetPageGo();
        g_signal_handlers_disconnect_by_data(mContent, this);
        g_signal_handlers_disconnect_by_data(mView, this);
        // The plug goes with its socket, before the socket's window does; the view goes later.
        if (mPlug) {
            gtk_container_remove(GTK_CONTAINER(mPlug), GTK_WIDGET(mView));
            gtk_widget_destroy(mPlug);  // already destroyed when its socket went first
            g_object_unref(mPlug);
        }
        ReleaseViewLater(std::exchange(mView, nullptr));
        g_object_unref(mContent);
        if (mWindow) win::GetDisplayBackend().ReleaseEmbedWindow(mWindow);
    }

    void SetEvents(EngineEvents* events) override { mEvents = events; }
    void Navigate(const std::string& url) override {
        bool allowed = true;
        if (!Tell([&](EngineEvents& events) { allowed = events.OnBeforeNavigate(url); }) || !allowed) return;
        // The same addresses as the headless engine: web pages, about: and local pages under the
        // client's folders; nothing else (no javascript: address) reaches the engine.
        int32_t refused = 0;
        if (HasScheme(url, "file://")) {
            if (!ConfinedFilePath(url, mLocalFolders)) refused = INET_E_INVALID_URL;
        } else if (!HasScheme(url, "http://") && !HasScheme(url, "https://") && !HasScheme(url, "about:")) {
            refused = INET_E_UNKNOWN_PROTOCOL;
        }
        if (refused) {
            mRefusals.Write("page view: " + std::string(HasScheme(url, "file://") ? "local page outside the client's folders"
                                                                             : "address of an unknown kind") +
                       " refused");
            Load(url, false, [&] { FailLater(refused); });
            return;
        }
        UseViewFor(url);
        Load(url, false, [&] { webkit_web_view_load_uri(mView, url.c_str()); });
    }
    // Markup held in memory (notices, the image renderer) runs no script of its own and loads
    // nothing but pictures, styles and fonts of its own origin, the web host, local files and data.
    void LoadHtml(const std::string& html, const std::string& baseUrl) override {
        const std::string guarded = mMarkupPolicy + html;
        UseViewFor(baseUrl);
        Load(baseUrl, true, [&] { webkit_web_view_load_html(mView, guarded.c_str(), baseUrl.c_str()); });
    }
    void Stop() override {
        mPending.clear();
        StopCommitWait();
        webkit_web_view_stop_loading(mView);
    }
    Document* GetDocument() override { return mDocument.get(); }
    // The view shows itself in a window of its own, embedded in the page view's place where the
    // display can (a plug of its own otherwise).
    void AttachWindow(win::HWND window) override {
        if (mPlug) return;
        mWindow = window;
        mPlug = gtk_plug_new(window ? win::GetDisplayBackend().EmbedWindow(window) : 0);
        g_object_ref(mPlug);
        // The plug takes its window's size, not a window's usual least one: a page lays out to the view.
        if (win::RECT client; window && win::GetClientRect(window, &client))
            gtk_window_set_default_size(GTK_WINDOW(mPlug), std::max(client.Width(), 1), std::max(client.Height(), 1));
        gtk_container_add(GTK_CONTAINER(mPlug), GTK_WIDGET(mView));
        gtk_widget_show_all(mPlug);
        gtk_widget_grab_focus(GTK_WIDGET(mView));  // the page takes the keys the plug is given
    }
    // A view on screen shows itself; a hidden one (a page rendered into a picture) is drawn from a
    // snapshot of the page, transparent where the page has no background.
    void Paint(gdi::Dc& dc, const win::RECT& client) override {
        if (!mWindow || win::IsWindowVisible(mWindow) || client.IsEmpty()) return;
        cairo_surface_t* shot = Snapshot();
        if (!shot) return;
        cairo_surface_flush(shot);
        const int width = cairo_image_surface_get_width(shot);
        const int height = cairo_image_surface_get_height(shot);
        if (cairo_image_surface_get_format(shot) == CAIRO_FORMAT_ARGB32 && width > 0 && height > 0) {
            gdi::Dc source(gdi::Bitmap::Wrap(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(shot)), width,
                                             height, cairo_image_surface_get_stride(shot) / 4));
            dc.BitBlt(client.left, client.top, std::min(width, client.Width()), std::min(height, client.Height()),
                      source, 0, 0, gdi::SRCCOPY);
        }
        cairo_surface_destroy(shot);
    }
    void Click(win::POINT) override {}
    void ContextMenu(win::POINT) override {}
    bool IsMemberNavigation() const override { return mMemberNavigation; }

private:
    // A view of the context of the web host or of other pages, with the engine's content and hooks.
    WebKitWebView* MakeView(bool host) {
        auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", Session::Join(host),
                                                  "user-content-manager", mContent, nullptr));
        g_object_ref_sink(view);
        WebKitSettings* settings = webkit_web_view_get_settings(view);
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        // A page's worker would answer later navigations of the web host in its place.
        WebKitFeatureList* features = webkit_settings_get_all_features();
        for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
            WebKitFeature* feature = webkit_feature_list_get(features, i);
            if (g_strcmp0(webkit_feature_get_identifier(feature), "ServiceWorkers") == 0)
                webkit_settings_set_feature_enabled(settings, feature, FALSE);
        }
        webkit_feature_list_unref(features);
        g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
        g_signal_connect(view, "create", G_CALLBACK(OnCreate), this);
        g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), this);
        g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), this);
        g_signal_connect(view, "context-menu", G_CALLBACK(OnContextMenu), this);
        g_signal_connect(view, "script-dialog", G_CALLBACK(OnScriptDialog), this);
        g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnProcessTerminated), this);
        g_signal_connect(view, "button-press-event", G_CALLBACK(OnButtonPress), this);
        return view;
    }
    // Pages of the web host's own origin show in its context, every other page in the other one:
    // the client's navigation across the two moves the engine to a new view of the right context.
    void UseViewFor(const std::string& url) {
        const bool host = IsWebHostOrigin(url);
        if (Session::IsHost(webkit_web_view_get_context(mView)) == host) return;
        mDocument.reset();
        StopCommitWait();
        LetPageGo();
        mCalls = NewPageCalls();
        g_signal_handlers_disconnect_by_data(mView, this);
        GtkWidget* view = GTK_WIDGET(mView);
        if (mPlug) gtk_container_remove(GTK_CONTAINER(mPlug), view);  // the engine's own reference keeps it
        ReleaseViewLater(mView);
        mView = MakeView(host);
        if (mPlug) {
            gtk_container_add(GTK_CONTAINER(mPlug), GTK_WIDGET(mView));
            gtk_widget_show_all(mPlug);
            gtk_widget_grab_focus(GTK_WIDGET(mView));
        }
    }
    std::shared_ptr<PageCalls> NewPageCalls() {
        return std::make_shared<PageCalls>([this] { OnPageHung(); });
    }
    // The view's page is let go (the view closes or changes): a page that still owes an answer has
    // its process ended at once, so that nothing waits for it.
    void LetPageGo() {
        mCalls->Forget();
        if (mCalls->HasUnanswered()) webkit_web_view_terminate_web_process(mView);
    }
    // A page that left a call unanswered too long: its process is ended and its load fails with the
    // time-out error, which the owner shows in its place (in a new process).
    void OnPageHung() {
        ui::Log(ui::LogLevel::Error, "page view: the page does not answer; its process is ended");
        std::string url = mPending;
        if (url.empty() && mDocument) url = mDocument->GetUrl();
        mDocument.reset();
        StopCommitWait();
        mCalls->Forget();
        mCalls = NewPageCalls();  // the last hold of the hung page's calls may go here
        webkit_web_view_terminate_web_process(mView);
        if (url.empty()) return;
        mPending = url;
        mFailed = false;
        Failed(url, INET_E_CONNECTION_TIMEOUT);
    }
    // Whether an address is of the web host's origin: its scheme, name and port.
    bool IsWebHostOrigin(const std::string& url) const {
        return !mWebHost.empty() && IsPageOfHost(url, mWebHost);
    }
    // Whether an address shares the web host's name, and with it its cookies, without being its origin.
    bool SharesWebHostName(const std::string& url) const {
        const std::optional<Origin> page = HttpOriginOf(url);
        const std::optional<Origin> host = HttpOriginOf("http://" + mWebHost + "/");
        return page && host && page->host == host->host && !IsWebHostOrigin(url);
    }

    // A picture of the page, or null. The engine refuses it while the view has no size, which the
    // display gives once it has seen the view's window arrive: the display's events are taken in
    // (input is only queued) and the picture asked again until the wait runs out.
    cairo_surface_t* Snapshot() {
        if (mCalls->IsLate()) return nullptr;
        const gint64 deadline = g_get_monotonic_time() + gint64{kScriptWaitMs} * 1000;
        for (;;) {
            win::GetDisplayBackend().Poll();
            // Shared with the answer, which may come after the wait gave up.
            struct Wait {
                ~Wait() {
                    if (shot) cairo_surface_destroy(shot);
                }
                bool done = false;
                cairo_surface_t* shot = nullptr;
            };
            auto wait = std::make_shared<Wait>();
            Session::Hold();
            webkit_web_view_get_snapshot(
                mView, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND, nullptr,
                [](GObject* view, GAsyncResult* answer, gpointer data) {
                    Session::Release();
                    std::unique_ptr<std::shared_ptr<Wait>> wait(static_cast<std::shared_ptr<Wait>*>(data));
                    (*wait)->shot = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), answer, nullptr);
                    (*wait)->done = true;
                },
                new std::shared_ptr<Wait>(wait));
            PumpUntil(wait->done);
            if (wait->shot || !wait->done || g_get_monotonic_time() >= deadline) return std::exchange(wait->shot, nullptr);
            bool later = false;
            g_timeout_add(kSnapshotRetryMs, SetFlag, &later);
            PumpUntil(later);
        }
    }

    template <typename Start>
    void Load(const std::string& url, bool inMemory, Start start) {
        mPending = url;
        mInMemory = inMemory;
        mFailed = false;
        mOwnStart = true;
        ++mLoads;
        webkit_settings_set_enable_javascript_markup(webkit_web_view_get_settings(mView), !inMemory);
        if (inMemory) StopCommitWait(); else WaitForCommit();
        start();
    }

    // A load that the engine has not committed within the headless engine's time-out ends with the
    // time-out error, as there.
    void WaitForCommit() {
        StopCommitWait();
        mDialogsAtLoad = mDialogs;
        mCommitTimer = g_timeout_add(
            mCommitWaitMs,
            [](gpointer data) {
                auto* self = static_cast<WebKitEngineImpl*>(data);
                self->mCommitTimer = 0;
                const std::string url = self->mPending;
                if (url.empty() || self->mFailed) return G_SOURCE_REMOVE;
                const auto alive = self->mAlive;
                webkit_web_view_stop_loading(self->mView);
                // A page process busy for good (a script in an endless loop, of alerts among them)
                // would never show the next page either: it is ended, and the next page gets a new one.
                if (!webkit_web_view_get_is_web_process_responsive(self->mView) || self->mDialogs != self->mDialogsAtLoad)
                    webkit_web_view_terminate_web_process(self->mView);
                if (*alive) self->Failed(url, INET_E_CONNECTION_TIMEOUT);
                return G_SOURCE_REMOVE;
            },
            this);
    }
    // Stops the wait for the pending load's commit, or for its end.
    void StopCommitWait() {
        if (mCommitTimer) g_source_remove(std::exchange(mCommitTimer, 0));
        if (mFinishTimer) g_source_remove(std::exchange(mFinishTimer, 0));
    }

    // A page that has arrived but does not finish (a picture, script or frame whose server never
    // answers) is stopped after the wait: shown as it is when it has drawn anything, else its load
    // fails with the time-out error.
    void WaitForFinish() {
        mFinishTimer = g_timeout_add(
            mFinishWaitMs,
            [](gpointer data) {
                auto* self = static_cast<WebKitEngineImpl*>(data);
                self->mFinishTimer = 0;
                self->StopStalledLoad();
                return G_SOURCE_REMOVE;
            },
            this);
    }
    void StopStalledLoad() {
        if (mPending.empty() || mFailed || !mDocument) return;
        const std::string url = mDocument->GetUrl();
        const uint64_t load = mLoads;
        // Nothing is pending any more: the end of the stopped load raises nothing.
        mPending.clear();
        webkit_web_view_stop_loading(mView);
        ui::Log(ui::LogLevel::Error, "page view: a page did not finish loading in time");
        struct Wait {
            WebKitEngineImpl* engine;
            std::shared_ptr<bool> alive;
            uint64_t load;
            std::string url;
            guint timer = 0;
            bool answered = false;
        };
        auto wait = std::make_shared<Wait>(Wait{this, mAlive, load, url});
        // The picture is asked of the page's process, which may not answer at all.
        wait->timer = g_timeout_add_full(
            G_PRIORITY_DEFAULT, kStalledSnapshotWaitMs,
            [](gpointer data) {
                const std::shared_ptr<Wait> wait = *static_cast<std::shared_ptr<Wait>*>(data);
                wait->timer = 0;
                if (!std::exchange(wait->answered, true) && *wait->alive)
                    wait->engine->EndStalledLoad(wait->load, wait->url, false);
                return G_SOURCE_REMOVE;
            },
            new std::shared_ptr<Wait>(wait), [](gpointer data) { delete static_cast<std::shared_ptr<Wait>*>(data); });
        Session::Hold();
        webkit_web_view_get_snapshot(
            mView, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
            [](GObject* view, GAsyncResult* answer, gpointer data) {
                Session::Release();
                std::unique_ptr<std::shared_ptr<Wait>> wait(static_cast<std::shared_ptr<Wait>*>(data));
                cairo_surface_t* shot = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), answer, nullptr);
                const bool painted = shot && HasDrawing(shot);
                if (shot) cairo_surface_destroy(shot);
                if (std::exchange((*wait)->answered, true) || !*(*wait)->alive) return;
                if ((*wait)->timer) g_source_remove(std::exchange((*wait)->timer, 0));
                (*wait)->engine->EndStalledLoad((*wait)->load, (*wait)->url, painted);
            },
            new std::shared_ptr<Wait>(wait));
    }
    // The end of a stopped load, unless another load has started since.
    void EndStalledLoad(uint64_t load, const std::string& url, bool painted) {
        if (load != mLoads || !mDocument || mDocument->GetUrl() != url) return;
        if (!painted) {
            mPending = url;
            Failed(url, INET_E_CONNECTION_TIMEOUT);
            return;
        }
        RedrawAfterLoad();
        if (!Tell([&](EngineEvents& events) { events.OnNavigateComplete(url); })) return;
        Tell([&](EngineEvents& events) { events.OnDocumentComplete(url); });
    }

    // Raises one event; false when a handler destroyed the engine.
    template <typename Raise>
    bool Tell(Raise raise) {
        if (!mEvents) return true;
        auto alive = mAlive;
        raise(*mEvents);
        return *alive;
    }

    // Raises the error of the pending load; true when the engine may show its error page for it
    // (no handler cancelled it, destroyed the engine or started another load).
    bool Failed(const std::string& url, int32_t code) {
        if (mFailed || mPending.empty()) return false;
        StopCommitWait();
        mFailed = true;
        mPending.clear();
        const uint64_t load = mLoads;
        bool cancel = false;
        if (!Tell([&](EngineEvents& events) { events.OnNavigateError(url, "", code, &cancel); }))
            return false;
        return !cancel && load == mLoads;
    }

    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
        auto* self = static_cast<WebKitEngineImpl*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            std::string url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            // The web host's context shows no document of another origin of its name (a redirect, a
            // frame): it would read the host's cookies.
            if (Session::IsHost(webkit_web_view_get_context(self->mView)) && self->SharesWebHostName(url)) {
                self->mOwnStart = false;
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            // The client's own navigation was asked already; a redirect follows its navigation.
            const bool own = std::exchange(self->mOwnStart, false) || webkit_navigation_action_is_redirect(action);
            if (!own) {
                bool allowed = true;
                self->mMemberNavigation =
                    webkit_navigation_action_is_user_gesture(action) &&
                    webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                    self->TakeClick();
                const bool alive = self->Tell([&](EngineEvents& events) { allowed = events.OnBeforeNavigate(url); });
                if (!alive) return FALSE;
                self->mMemberNavigation = false;
                if (!allowed) {
                    webkit_policy_decision_ignore(decision);
                    return TRUE;
                }
                self->mPending = url;
                self->mInMemory = false;
                self->mFailed = false;
                ++self->mLoads;
                webkit_settings_set_enable_javascript_markup(webkit_web_view_get_settings(self->mView), TRUE);
                self->WaitForCommit();
            }
            webkit_policy_decision_use(decision);
            return TRUE;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        WebKitURIResponse* response =
            webkit_response_policy_decision_get_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
        int status = static_cast<int>(webkit_uri_response_get_status_code(response));
        bool mainFrame = webkit_response_policy_decision_is_main_frame_main_resource(
            WEBKIT_RESPONSE_POLICY_DECISION(decision));
        if (mainFrame && status != 0 && !IsOk(status)) {
            webkit_policy_decision_ignore(decision);
            self->Failed(webkit_uri_response_get_uri(response), status);
            return TRUE;
        }
        return FALSE;
    }

    // window.open: asked like a navigation, never a new view of the engine.
    static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
        auto* self = static_cast<WebKitEngineImpl*>(data);
        std::string url = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        self->mMemberNavigation = webkit_navigation_action_is_user_gesture(action) && self->TakeClick();
        if (self->Tell([&](EngineEvents& events) { events.OnBeforeNavigate(url); })) self->mMemberNavigation = false;
        return nullptr;
    }

    // The engine may leave a page's first picture undrawn once its view is shown: on a loaded
    // machine a page stayed black while only its scrollbar's strip was redrawn. The whole view is
    // drawn again a few times in the seconds after a load.
    void RedrawAfterLoad() {
        if (mRedraw) g_source_remove(mRedraw);
        mRedrawStep = 0;
        ScheduleRedraw();
    }
    void ScheduleRedraw() {
        static constexpr guint kDelaysMs[] = {100, 300, 1000, 3000, 10000};
        mRedraw = 0;
        if (mRedrawStep >= std::size(kDelaysMs)) return;
        mRedraw = g_timeout_add(kDelaysMs[mRedrawStep++], &OnRedraw, this);
    }
    static gboolean OnRedraw(gpointer data) {
        auto* self = static_cast<WebKitEngineImpl*>(data);
        gtk_widget_queue_draw(GTK_WIDGET(self->mView));
        self->ScheduleRedraw();
        return G_SOURCE_REMOVE;
    }

    static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<WebKitEngineImpl*>(data);
        // The end of a failed load, not of one a handler of its failure started.
        if (event == WEBKIT_LOAD_FINISHED && std::exchange(self->mFailedLoadEnds, false)) return;
        if (self->mFailed || self->mPending.empty()) return;
        if (event != WEBKIT_LOAD_COMMITTED && event != WEBKIT_LOAD_FINISHED) return;
        const char* shown = webkit_web_view_get_uri(view);
        std::string url = shown ? shown : "";
        // The engine turns some refused loads (such as a restricted port) into a blank page.
        if (url == "about:blank" && self->mPending != url) {
            if (event == WEBKIT_LOAD_FINISHED) self->Failed(self->mPending, INET_E_CANNOT_CONNECT);
            return;
        }
        self->StopCommitWait();
        // The page's scripts run, and may call window.external, from the commit on.
        if (event == WEBKIT_LOAD_COMMITTED || !self->mDocument || self->mDocument->GetUrl() != url) {
            self->mDocument = std::make_unique<WebKitDocument>(url, self->mInMemory, view, self->mCalls);
        }
        if (event == WEBKIT_LOAD_COMMITTED) {
            self->WaitForFinish();
            return;
        }
        self->RedrawAfterLoad();
        self->mPending.clear();
        if (!self->Tell([&](EngineEvents& events) { events.OnNavigateComplete(url); })) return;
        self->Tell([&](EngineEvents& events) { events.OnDocumentComplete(url); });
    }

    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, const char* url, GError* error, gpointer data) {
        auto* self = static_cast<WebKitEngineImpl*>(data);
        self->mFailedLoadEnds = true;  // the engine reports it finished right after
        if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
            g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
            return TRUE;
        }
        // FALSE lets the engine show its error page.
        return self->Failed(url ? url : self->mPending, INET_E_CANNOT_CONNECT) ? FALSE : TRUE;
    }

    // The error of a refused address, raised from the loop as a load's would be, not inside Navigate.
    void FailLater(int32_t code) {
        if (mFailLater) g_source_remove(mFailLater);
        StopCommitWait();
        mFailCode = code;
        mFailLater = g_idle_add(
            [](gpointer data) {
                auto* self = static_cast<WebKitEngineImpl*>(data);
                self->mFailLater = 0;
                const std::string url = self->mPending;  // the failure clears it
                self->Failed(url, self->mFailCode);
                return G_SOURCE_REMOVE;
            },
            this);
    }

    // A press of a button the display delivered: a member's click, which lets one navigation of the
    // page open the member's browser. An event another program sent counts as none.
    static gboolean OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer data) {
        auto* self = static_cast<WebKitEngineImpl*>(data);
        if (event->type == GDK_BUTTON_PRESS && !event->send_event) self->mClickAt = g_get_monotonic_time();
        return FALSE;
    }
    // Whether a member's click is waiting for its navigation; it serves one navigation only.
    bool TakeClick() {
        const bool fresh = mClickAt != 0 && g_get_monotonic_time() - mClickAt < kClickLifeUs;
        mClickAt = 0;
        return fresh;
    }

    // A right click goes to the client; the engine shows no menu of its own.
    static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent* event, WebKitHitTestResult*,
                                  gpointer data) {
        auto* self = static_cast<WebKitEngineImpl*>(data);
        gdouble x = 0, y = 0;
        if (event) gdk_event_get_root_coords(event, &x, &y);
        self->Tell([&](EngineEvents& events) {
            events.OnContextMenu(0 /* CONTEXT_MENU_DEFAULT */, win::POINT{static_cast<int32_t>(x), static_cast<int32_t>(y)});
        });
        return TRUE;
    }

    // Alerts and confirms go to the client; prompts and leave questions get no answer. The engine
    // shows no dialog.
    static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
        auto* self = static_cast<WebKitEngineImpl*>(data);
        ++self->mDialogs;
        const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
        const char* message = webkit_script_dialog_get_message(dialog);
        const std::string text = message ? message : "";
        int32_t answer = 0;
        if (type == WEBKIT_SCRIPT_DIALOG_ALERT) {
            self->Tell([&](EngineEvents& events) { events.OnShowMessage(text, "", 0x30 /* MB_ICONEXCLAMATION */, &answer); });
        } else if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
            self->Tell([&](EngineEvents& events) {
                events.OnShowMessage(text, "", 0x21 /* MB_OKCANCEL | MB_ICONQUESTION */, &answer);
            });
            webkit_script_dialog_confirm_set_confirmed(dialog, answer == 1 /* IDOK */);
        } else if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
            webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
        }
        return TRUE;
    }

    // A page process that died (crashed, killed, out of memory) is the page's error; the next
    // navigation starts a new process.
    static void OnProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
        auto* self = static_cast<WebKitEngineImpl*>(data);
        // Ended by the engine itself, which has said why.
        if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
        ui::Log(ui::LogLevel::Error, std::string("page view: the page's process ended (") +
                                         (reason == WEBKIT_WEB_PROCESS_CRASHED              ? "crashed"
                                          : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory"
                                                                                               : "ended") +
                                         ")");
        std::string url = self->mPending;
        if (url.empty() && self->mDocument) url = self->mDocument->GetUrl();
        self->mDocument.reset();
        self->mPending = url;
        self->mFailed = false;
        self->Failed(url, INET_E_DOWNLOAD_FAILURE);
    }

    static gboolean OnScriptMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer data) {
        auto* self = static_cast<WebKitEngineImpl*>(data);
        std::string name;
        std::vector<com::Variant> args;
        std::string frame;
        com::Variant result;
        com::HRESULT hr = com::E_FAIL;
        // The calling document is the view's: a call of one that has gone is not taken, and its
        // arguments are not read.
        if (!webkit::ReadCallFrame(message, &frame) || !self->mDocument || !SameOrigin(frame, self->mDocument->GetUrl())) {
            hr = com::E_ACCESSDENIED;
        } else if (webkit::ReadExternalCall(message, &name, &args)) {
            self->Tell([&](EngineEvents& events) { hr = events.OnExternalCall(name, args, &result); });
        }
        if (!com::Succeeded(hr)) {
            // Calls of pages of other origins are logged by the view's origin rule.
            if (hr != com::E_ACCESSDENIED) self->mRefusals.Write("window.external." + name + " refused");
            webkit_script_message_reply_return_error_message(reply, "refused");
            return TRUE;
        }
        JSCValue* value = webkit::ToPageValue(jsc_value_get_context(message), result);
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
        return TRUE;
    }

    EngineEvents* mEvents = nullptr;
    std::string mWebHost;                        // "host[:port]" of the web host; empty for none
    WebKitUserContentManager* mContent = nullptr;  // shared by the engine's views
    WebKitWebView* mView = nullptr;
    GtkWidget* mPlug = nullptr;
    win::HWND mWindow = nullptr;
    std::unique_ptr<WebKitDocument> mDocument;
    std::string mPending;
    bool mInMemory = false;
    bool mFailed = false;
    bool mOwnStart = false;
    uint64_t mLoads = 0;  // loads started, to see a handler start another
    bool mFailedLoadEnds = false;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
    std::vector<std::string> mLocalFolders;  // where the client's own local pages may be
    std::string mMarkupPolicy;               // put before markup held in memory
    guint mFailLater = 0;                    // the idle source of a refused address's error
    guint mRedraw = 0;                       // the timer of the next whole redraw after a load
    size_t mRedrawStep = 0;
    RefusalLog mRefusals;
    bool mMemberNavigation = false;  // within OnBeforeNavigate of a page's navigation
    gint64 mClickAt = 0;             // when the member's last click not yet used came
    guint mCommitWaitMs;    // the longest wait for a load's commit
    guint mCommitTimer = 0;
    guint mFinishWaitMs;    // the longest wait from a load's commit to its end
    guint mFinishTimer = 0;
    std::shared_ptr<PageCalls> mCalls;  // the calls into the view's page
    uint64_t mDialogs = 0;              // script dialogs the pages asked for
    uint64_t mDialogsAtLoad = 0;        // of them, those before the pending load started
    int32_t mFailCode = 0;
};

// The toolkit on the display, started once; false when it cannot open the display.
bool StartToolkit() {
    static const bool started = [] {
        gdk_set_allowed_backends("x11");
        gdi::ShareFontconfig();
        // The toolkit sets its own handler of broken connections, which ends the program without its
        // log line, when its display class is first made. Made here and ours set again at once, not
        // after the toolkit's start, long enough for the server to go meanwhile.
        g_type_class_unref(g_type_class_ref(GDK_TYPE_X11_DISPLAY));
        win::WatchX11Connections();
        if (!gtk_init_check(nullptr, nullptr)) return false;
        win::WatchX11Connections();  // and again, should its start have set its own after all
        // X errors on the engine's connection (a plug whose socket went first) are not fatal.
        gdk_x11_display_error_trap_push(gdk_display_get_default());
        return true;
    }();
    return started;
}

}  // namespace

std::unique_ptr<Engine> CreateWebKitEngine(const EngineSettings& settings, std::string* why) {
    if (!StartToolkit()) {
        *why = "the engine cannot open the display";
        return nullptr;
    }
    if (const std::string& blocker = SandboxBlockerOnce(); !blocker.empty()) {
        *why = "the engine's sandbox cannot start: " + blocker;
        return nullptr;
    }
    return std::make_unique<WebKitEngineImpl>(settings);
}

bool WarmUpWebKitEngine(const EngineSettings& settings) {
    // The step to do next; what a step makes is kept for the process, so a later warm-up is quick.
    static int next = 0;
    bool more = true;
    switch (next) {
        case 0:
            more = StartToolkit();
            break;
        case 1:
            more = SandboxBlockerOnce().empty();
            break;
        case 2:
            if (!settings.webHost.empty()) CookieFilter(settings.webHost);
            break;
        default:
            Session::Context(true);
            more = false;
    }
    next = more ? next + 1 : 0;
    return more;
}

void UseWebKitEngine() {
    SetScriptEngineMaker(&CreateWebKitEngine);
    SetScriptEngineWarmUp(&WarmUpWebKitEngine);
}

void SetSandboxCheck(std::function<std::string()> check) {
    Sandbox() = SandboxState{std::move(check), std::nullopt};
}

void PumpWebKitEngine() {
    const gint64 end = g_get_monotonic_time() + kPumpBudgetUs;
    while (g_main_context_iteration(nullptr, FALSE) && g_get_monotonic_time() < end) {
    }
}

}  // namespace web
