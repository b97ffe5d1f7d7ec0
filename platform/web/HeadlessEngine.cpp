/*
 * Loads pages on a worker thread and hands them back to the thread that made the engine. Navigate
 * and LoadHtml leave one pending job with a fresh generation number; the worker loads it, queues a
 * result and posts a message to a hidden window, whose procedure swaps in the document and raises
 * the events. Stop and each newer start raise the generation, so work with an older number is
 * dropped when it is next checked. The pending job, the results and the flags beside them are
 * shared under the mutex, while layout and painting use the delivered document.
 */
#include "platform/web/HeadlessEngine.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>


#include "platform/sys/Thread.h"
#include "platform/web/Address.h"
#include "platform/web/HeadlessDocument.h"
#include "platform/web/LocalFiles.h"
#include "platform/win/Window.h"

// Supported: http and https through sys/http (the web host's cookies kept per host), file:// under
// the allowed folders, about:, in-memory pages; the small inline layout (text runs, fonts, colours,
// links, form input boxes, a local background picture); clicks on links as member navigations; the
// owner's context menu; window.external calls and alerts raised by tests.
// Missing: script, style sheets, frames, pictures other than the local background, forms that
// submit, downloads, printing.

namespace web {
namespace {

constexpr const char* kDeliveryClass = "TavlinWebDelivery";
// WM_USER and up is the range a window class may define for itself, so this cannot clash with a
// system message.
constexpr win::UINT kDeliverMessage = win::WM_USER + 0x77;

// Outcomes without a case of their own become the general download failure, so a load that failed
// never carries error 0.
int32_t CodeOf(sys::http::Outcome outcome) {
    switch (outcome) {
        case sys::http::Outcome::ConnectFailed:
            return INET_E_CANNOT_CONNECT;
        case sys::http::Outcome::TimedOut:
            return INET_E_CONNECTION_TIMEOUT;
        default:
            return INET_E_DOWNLOAD_FAILURE;
    }
}

// Collects a page body up to a limit; stops on a status outside 200-299 or when superseded.
class PageSink : public sys::http::ResponseSink {
public:
    PageSink(size_t limit, const std::atomic<uint64_t>& current, uint64_t generation)
        : mLimit(limit), mCurrent(current), mGeneration(generation) {}

    // Status and address are kept before the decision, so LoadHttp can still report a 404 and the
    // address that answered when the body is refused.
    bool OnResponse(const sys::http::Response& response) override {
        status = response.status;
        url = response.url;
        return status >= 200 && status <= 299 && Wanted();
    }
    bool OnBody(const char* data, size_t size) override {
        // Tested before appending, so the body never grows past the limit: with a limit of 100 and
        // 90 bytes held, a piece of 10 fits and one of 11 sets tooBig.
        if (body.size() + size > mLimit) {
            tooBig = true;
            return false;
        }
        body.append(data, size);
        return Wanted();
    }
    // Reads the engine's counter without the mutex, which lets a newer navigation end a running
    // transfer at its next piece.
    bool Wanted() const { return mCurrent.load() == mGeneration; }

    int32_t status = 0;
    std::string url;
    bool tooBig = false;
    std::string body;

private:
    size_t mLimit;
    const std::atomic<uint64_t>& mCurrent;
    uint64_t mGeneration;
};

}  // namespace

HeadlessEngine::HeadlessEngine(EngineSettings settings) : mSettings(std::move(settings)) {
    win::WNDCLASS delivery;
    delivery.lpszClassName = kDeliveryClass;
    delivery.lpfnWndProc = &HeadlessEngine::DeliveryProc;
    win::RegisterClass(delivery);  // false once registered: the class is shared
    mDelivery = win::CreateWindowEx(0, kDeliveryClass, "", win::WS_POPUP, 0, 0, 0, 0, nullptr, 0, nullptr);
    win::SetWindowLongPtr(mDelivery, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
    // Started last: the loop posts to mDelivery, whose user data must already lead back to this
    // engine.
    mWorker = sys::StartThread([this] { WorkerLoop(); });
}

// Clears the alive flag first, so a Deliver call further up the stack stops, and joins the worker
// before destroying the window it posts to.
HeadlessEngine::~HeadlessEngine() {
    *mAlive = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mQuit = true;
        // A transfer in progress sees the new number at its next piece, so the join need not wait
        // for the rest of the body.
        ++mGeneration;
    }
    mWake.notify_all();
    mWorker.join();
    win::SetWindowLongPtr(mDelivery, win::GWLP_USERDATA, 0);
    win::DestroyWindow(mDelivery);
}

void HeadlessEngine::Navigate(const std::string& url) {
    // A refusal returns before Start, so the generation is not raised here and a load under way
    // still counts.
    if (mEvents && !mEvents->OnBeforeNavigate(url)) return;
    Start({0, url, std::nullopt});
}

void HeadlessEngine::LoadHtml(const std::string& html, const std::string& baseUrl) {
    // Given markup takes the same way through the worker, so its events also come later and not
    // from inside this call. An empty string still counts as markup, because the optional is set.
    Start({0, baseUrl, html});
}

void HeadlessEngine::Start(Job job) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Numbering the job and replacing the pending one happen under one lock. Of three starts
        // made before the worker wakes, only the last is loaded.
        job.generation = ++mGeneration;
        mPending = std::move(job);
    }
    mWake.notify_all();
}

// Does not wait for the worker: a load under way may run to its end, but its old generation keeps
// it from being delivered. The same goes for results already queued.
void HeadlessEngine::Stop() {
    std::lock_guard<std::mutex> lock(mMutex);
    ++mGeneration;
    mPending.reset();
}

Document* HeadlessEngine::GetDocument() {
    return mDocument.get();
}

void HeadlessEngine::AttachWindow(win::HWND window) {
    mWindow = window;
}

// The pointer leads into mLayout, so it holds only until another width is asked for or a new
// document is delivered.
const PageLayout* HeadlessEngine::GetLayout(int32_t width) {
    if (!mDocument) return nullptr;
    if (!mLayout || mLayoutWidth != width) {
        mLayout = LayOutHtml(TokenizeHtml(mDocument->GetHtml()), width,
                             [this](const std::string& text, const TextStyle& style) { return mPainter.Measure(text, style); });
        mLayoutWidth = width;
        mPicture = LoadPicture(mLayout->backgroundPicture);
    }
    return &*mLayout;
}

std::unique_ptr<gdi::Image> HeadlessEngine::LoadPicture(const std::string& address) const {
    if (address.empty()) return nullptr;
    // Only local pictures under the allowed folders are shown.
    std::optional<std::string> path = ConfinedFilePath(ResolveAddress(mDocument->GetUrl(), address), mSettings.localFolders);
    auto picture = std::make_unique<gdi::Image>();
    if (!path || !picture->Load(*path)) return nullptr;
    return picture;
}

void HeadlessEngine::Paint(gdi::Dc& dc, const win::RECT& client) {
    // Has to come before mPicture is read, because a fresh layout also reloads the picture.
    const PageLayout* page = GetLayout(client.right - client.left);
    if (!page) {
        dc.FillSolidRect(client, 0xFFFFFF);
        return;
    }
    mPainter.Paint(dc, *page, client, mPicture.get());
}

// Tests against the last layout made, so a click before the new page has been laid out does
// nothing. Right and bottom edges are exclusive: a run at x 10 with width 20 takes 10 to 29.
void HeadlessEngine::Click(win::POINT point) {
    if (!mLayout || !mDocument) return;
    for (const TextRun& run : mLayout->runs) {
        if (run.style.href.empty() || point.x < run.x || point.x >= run.x + run.width || point.y < run.y ||
            point.y >= run.y + run.height)
            continue;
        // Up only during the call, which is when OnBeforeNavigate runs and can ask
        // IsMemberNavigation.
        mMemberNavigation = true;
        Navigate(ResolveAddress(mDocument->GetUrl(), run.style.href));
        mMemberNavigation = false;
        return;
    }
}

void HeadlessEngine::ContextMenu(win::POINT screenPoint) {
    if (mEvents) mEvents->OnContextMenu(0 /* CONTEXT_MENU_DEFAULT */, screenPoint);
}

bool HeadlessEngine::IsBusy() const {
    std::lock_guard<std::mutex> lock(mMutex);
    // Covers a job's three stages. The worker clears mLoading and queues the result under one
    // lock, so no gap shows between them.
    return mPending || mLoading || !mResults.empty();
}

const std::string* HeadlessEngine::GetHtml() const {
    return mDocument ? &mDocument->GetHtml() : nullptr;
}

void HeadlessEngine::SetScriptForTests(com::Dispatch* script) {
    if (mDocument) mDocument->SetScript(script);
}

com::HRESULT HeadlessEngine::CallExternalFromPage(const std::string& name, const std::vector<com::Variant>& args,
                                                  com::Variant* result) {
    if (!mEvents) return com::E_FAIL;
    return mEvents->OnExternalCall(name, args, result);
}

void HeadlessEngine::AlertFromPage(const std::string& text) {
    int32_t answer = 0;
    if (mEvents) mEvents->OnShowMessage(text, "", 0x30 /* MB_ICONEXCLAMATION */, &answer);
}

void HeadlessEngine::SetWorkerHookForTests(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(mMutex);
    mWorkerHook = std::move(hook);
}

void HeadlessEngine::WorkerLoop() {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mWake.wait(lock, [this] { return mQuit || mPending; });
        if (mQuit) return;
        Job job = std::move(*mPending);
        // Moving from the optional leaves it engaged; without the reset the loop would take the
        // same job again.
        mPending.reset();
        mLoading = true;
        // Copied under the lock because it runs without it, when a test may already be setting
        // another.
        const std::function<void()> hook = mWorkerHook;
        // Released while loading, so that Navigate, Stop and IsBusy do not wait for the network or
        // disk.
        lock.unlock();
        if (hook) hook();
        Result result = Load(job);
        lock.lock();
        mLoading = false;
        if (job.generation != mGeneration.load()) continue;
        mResults.push_back(std::move(result));
        // The message only wakes the owner's thread; the result itself travels in mResults.
        win::PostMessage(mDelivery, kDeliverMessage, 0, 0);
    }
}

HeadlessEngine::Result HeadlessEngine::Load(const Job& job) {
    if (job.inMemory) {
        // Given markup is held to the same size limit as a fetched body.
        if (job.inMemory->size() > mSettings.maxBodyBytes) return {job.generation, job.url, true, INET_E_DOWNLOAD_FAILURE, {}};
        return {job.generation, job.url, true, 0, *job.inMemory};
    }
    if (HasScheme(job.url, "http://") || HasScheme(job.url, "https://")) return LoadHttp(job);
    if (HasScheme(job.url, "file://")) return LoadFile(job);
    if (HasScheme(job.url, "about:")) {
        // The 6 is the length of "about:". The rest becomes the markup, so about:hello shows
        // hello, while about:blank in any case gives an empty page.
        const std::string text = job.url.substr(6);
        return {job.generation, job.url, false, 0, ::strcasecmp(text.c_str(), "blank") == 0 ? "" : text};
    }
    return {job.generation, job.url, false, INET_E_UNKNOWN_PROTOCOL, {}};
}

HeadlessEngine::Result HeadlessEngine::LoadHttp(const Job& job) {
    sys::http::Request request{job.url, {}, mSettings.timeouts};
    const std::string cookie = mCookies.Get(CookieKeyOf(job.url));
    if (!cookie.empty()) request.headers.push_back("Cookie: " + cookie);
    PageSink sink(mSettings.maxBodyBytes, mGeneration, job.generation);
    const sys::http::Outcome outcome = sys::http::Get(request, sink);
    Result result{job.generation, job.url, false, 0, {}};
    // The status comes first because the sink itself cuts off a refused answer: a 404 is reported
    // as 404, not as a broken transfer. Status 0 means that no response arrived.
    if (sink.status != 0 && (sink.status < 200 || sink.status > 299))
        result.error = sink.status;
    else if (sink.tooBig || outcome != sys::http::Outcome::Completed)
        result.error = CodeOf(outcome);
    else
        result.html = std::move(sink.body);
    // A redirected page is the document of the address that answered, with its trust.
    if (!sink.url.empty()) result.url = sink.url;
    return result;
}

HeadlessEngine::Result HeadlessEngine::LoadFile(const Job& job) {
    Result result{job.generation, job.url, false, 0, {}};
    std::optional<std::string> path = ConfinedFilePath(job.url, mSettings.localFolders);
    if (!path) {
        result.error = INET_E_INVALID_URL;
        return result;
    }
    // Only regular files: opening a FIFO or reading a device would hold the worker.
    const int fd = ::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    // Checks the opened descriptor and not the path, so the file tested is the one read.
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0) ::close(fd);
        result.error = INET_E_RESOURCE_NOT_FOUND;
        return result;
    }
    std::string body;
    char buffer[64 * 1024];
    ssize_t got = 0;
    // May pass the limit by up to one buffer, which is how an oversized file is noticed. With a
    // limit of 100000, two full reads give 131072 bytes and end the loop.
    while (body.size() <= mSettings.maxBodyBytes && (got = ::read(fd, buffer, sizeof buffer)) > 0)
        body.append(buffer, size_t(got));
    ::close(fd);
    if (got < 0 || body.size() > mSettings.maxBodyBytes) {
        result.error = INET_E_DOWNLOAD_FAILURE;
        return result;
    }
    result.html = std::move(body);
    return result;
}

win::LRESULT HeadlessEngine::DeliveryProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                          win::LPARAM lParam) {
    if (message == kDeliverMessage) {
        auto* engine = reinterpret_cast<HeadlessEngine*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
        // A handler may destroy the engine in this call, so nothing of it is touched afterwards.
        if (engine) engine->Deliver();
        return 0;
    }
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

void HeadlessEngine::Deliver() {
    // A copy of the pointer, since the member goes away with the engine.
    const std::shared_ptr<bool> alive = mAlive;
    // One call empties the queue, so a later message may find nothing to do. The flag is tested
    // before the engine's mutex is touched.
    while (*alive) {
        Result result;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (mResults.empty()) return;
            result = std::move(mResults.front());
            mResults.pop_front();
            // A navigation started since this load finished supersedes it.
            if (result.generation != mGeneration.load()) continue;
        }
        // A failed load leaves the previous document and its layout in place.
        if (result.error != 0) {
            bool cancel = false;  // this engine has no error page to show
            if (mEvents) mEvents->OnNavigateError(result.url, "", result.error, &cancel);
            continue;
        }
        // Replaced before the events, so a handler that calls GetDocument gets the new page.
        // Layout and picture came from the old markup and are dropped with it.
        mDocument = std::make_unique<HeadlessDocument>(result.url, std::move(result.html), result.inMemory, mCookies);
        mLayout.reset();
        mPicture.reset();
        if (mWindow) win::InvalidateRect(mWindow, nullptr, true);
        if (mEvents) mEvents->OnNavigateComplete(result.url);
        // The complete handler may have destroyed the engine or started another navigation.
        if (*alive && mEvents && result.generation == mGeneration.load()) mEvents->OnDocumentComplete(result.url);
    }
}

}  // namespace web
