#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/http/HttpClient.h"
#include "platform/web/CookieJar.h"
#include "platform/web/Engine.h"
#include "platform/web/EngineSettings.h"
#include "platform/web/HtmlPainter.h"

// An engine without script: pages are fetched on a worker (http and https through sys/http, file://
// under the allowed folders, about:), events are raised on the thread that made the engine, and
// the document is drawn with the small layout of this module. Tests reach pages through the
// hooks at the end.
namespace web {

class HeadlessDocument;

class HeadlessEngine : public Engine {
public:
    explicit HeadlessEngine(EngineSettings settings);
    ~HeadlessEngine() override;

    void SetEvents(EngineEvents* events) override { mEvents = events; }
    void Navigate(const std::string& url) override;
    void LoadHtml(const std::string& html, const std::string& baseUrl) override;
    void Stop() override;
    Document* GetDocument() override;
    void AttachWindow(win::HWND window) override;
    void Paint(gdi::Dc& dc, const win::RECT& client) override;
    void Click(win::POINT clientPoint) override;
    bool IsMemberNavigation() const override { return mMemberNavigation; }
    void ContextMenu(win::POINT screenPoint) override;
    // The layout of the current document at a width (kept until the document or width changes).
    const PageLayout* GetLayout(int32_t width);

    // ---- what a page does, for tests ----
    // The markup of the current document.
    const std::string* GetHtml() const;
    // Gives the current document a script object (functions by name).
    void SetScriptForTests(com::Dispatch* script);
    // The page calls `window.external.<name>(args)`.
    com::HRESULT CallExternalFromPage(const std::string& name, const std::vector<com::Variant>& args,
                                      com::Variant* result);
    // The page calls `alert(text)`.
    void AlertFromPage(const std::string& text);
    // Whether loads are still pending (fetching or waiting for delivery).
    bool IsBusy() const;
    // Runs on the worker at the start of every load.
    void SetWorkerHookForTests(std::function<void()> hook);

private:
    bool mMemberNavigation = false;  // within Click's navigation
    struct Job {
        uint64_t generation = 0;
        std::string url;
        std::optional<std::string> inMemory;  // markup given by LoadHtml
    };
    struct Result {
        uint64_t generation = 0;
        std::string url;
        bool inMemory = false;
        int32_t error = 0;  // HTTP status or INET_E_*; 0 when the page loaded
        std::string html;
    };

    void WorkerLoop();
    Result Load(const Job& job);
    Result LoadHttp(const Job& job);
    Result LoadFile(const Job& job);
    void Start(Job job);
    static win::LRESULT DeliveryProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    void Deliver();
    std::unique_ptr<gdi::Image> LoadPicture(const std::string& address) const;

    // False once the engine is destroyed; an event handler may destroy it while it delivers.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
    EngineSettings mSettings;
    EngineEvents* mEvents = nullptr;
    win::HWND mDelivery = nullptr;
    win::HWND mWindow = nullptr;
    CookieJar mCookies;
    std::unique_ptr<HeadlessDocument> mDocument;
    HtmlPainter mPainter;
    std::optional<PageLayout> mLayout;
    int32_t mLayoutWidth = 0;
    std::unique_ptr<gdi::Image> mPicture;

    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::atomic<uint64_t> mGeneration{0};
    std::optional<Job> mPending;
    bool mLoading = false;
    std::deque<Result> mResults;
    bool mQuit = false;
    std::function<void()> mWorkerHook;
    std::thread mWorker;
};

}  // namespace web
