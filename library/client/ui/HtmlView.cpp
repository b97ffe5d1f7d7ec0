#include "library/client/ui/HtmlView.h"

#include <strings.h>

#include <algorithm>
#include <chrono>

#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "library/common/SecretText.h"
#include "library/common/TextEncoding.h"
#include "library/common/UserInfo.h"
#include "platform/com/ErrorText.h"
#include "platform/gdi/WindowDc.h"
#include "platform/sys/Process.h"
#include "platform/sys/TempFile.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/web/HeadlessEngine.h"
#include "platform/web/HtmlEscape.h"
#include "platform/web/OriginRules.h"
#include "platform/web/PageHost.h"

namespace tavlin {
namespace {

constexpr uint32_t kPromptMilliseconds = 1000;
// Opens of the member's browser are at least this far apart.
constexpr int64_t kBrowserOpenGapMilliseconds = 1000;

int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

HtmlView::BrowserOpenClock gBrowserOpenClock = &SteadyMilliseconds;
int64_t gLastBrowserOpen = 0;
bool gBrowserOpened = false;
uint64_t gRefusedBrowserOpens = 0;

// Refusals a page can cause in a loop: the 1st, 2nd, 4th, 8th ... are logged.
void LogRefusedBrowserOpen(const std::string& url, const char* why) {
    ++gRefusedBrowserOpens;
    if ((gRefusedBrowserOpens & (gRefusedBrowserOpens - 1)) != 0) return;
    TV_LOG_INFO("a page's link to another host not opened " << TV_NV(why) << FormatNameValue("url", url)
                                                            << FormatNameValue("refused", gRefusedBrowserOpens));
}

// The address as a log line may show it: the member's session id never appears.
std::string LoggableUrl(std::string url) {
    const std::string& session = UserInfo::GetInstance().mSessionId;
    if (!session.empty()) Helper::ReplaceAll(url, session, RedactSecret(session));
    return url;
}

web::OriginRules CurrentOriginRules() {
    return {gClientConst.WebHost, ConfigInstance::GetInstance()->GetAppDirectory()};
}

// "javascript:" and "vbscript:" addresses run script in the current page instead of loading one.
bool IsScriptAddress(std::string_view url) {
    while (!url.empty() && static_cast<unsigned char>(url.front()) <= ' ') url.remove_prefix(1);
    const auto startsWith = [url](std::string_view scheme) {
        return url.size() >= scheme.size() && ::strncasecmp(url.data(), scheme.data(), scheme.size()) == 0;
    };
    return startsWith("javascript:") || startsWith("vbscript:");
}

// The page shown in place of one that failed: what failed, and a link that loads it again. The
// address itself is not shown (a redirect's carries the member's session).
std::string ErrorPage(const std::string& url, int32_t code) {
    std::string why;
    if (code >= 100 && code <= 599)
        why = "网站回答了错误 " + std::to_string(code) + "。";
    else if (code == web::INET_E_CONNECTION_TIMEOUT)
        why = "网站在规定的时间内没有回答。";
    else
        why = "无法连接到网站。";
    // A short view (a pet's message window) gets smaller text and a thinner band, so that the band
    // leaves the text whole.
    return "<html><head><meta charset=\"utf-8\"><style>"
           "p{font-size:14px;margin:12px}"
           "a{position:fixed;left:0;right:0;bottom:0;height:40px;line-height:40px;text-align:center;"
           "font-size:16px;background:#F0F0F0}"
           "@media (max-height:120px){p{font-size:12px;margin:4px 8px}a{height:24px;line-height:24px;font-size:14px}}"
           "</style></head><body bgcolor=\"#FFFFFF\" text=\"#000000\"><p>页面没有打开：" + why + "</p>"
           "<a href=\"" + web::EscapeHtml(url) + "\">重试</a></body></html>";
}

web::EngineSettings PageEngineSettings() {
    web::EngineSettings settings;
    settings.localFolders = {ConfigInstance::GetInstance()->GetAppDirectory(), sys::GetTempPath()};
    settings.webHost = gClientConst.WebHost;
    settings.finishWaitMs = static_cast<unsigned>(gClientConst.PAGE_FINISH_TIMEOUT);
    return settings;
}

}  // namespace

bool HtmlView::WarmUpEngine() { return web::WarmUpEngine(PageEngineSettings()); }

HtmlView::HtmlView()
    : mSite(std::make_unique<CDocHostSite>(*this)), mExternal(web::External::Create()), mLinkOpener(&sys::ShellOpen) {}

HtmlView::~HtmlView() {
    *mAlive = false;
    mEngine.reset();
    // Pages that still hold `window.external` find no methods.
    mExternal->Clear();
}

void HtmlView::RegisterRuntimeClass() {
    ui::RegisterRuntimeClass("HtmlView", [] { return std::make_unique<HtmlView>(); });
}

HtmlView* HtmlView::CreateByRuntimeClass() {
    std::unique_ptr<ui::Wnd> object = ui::CreateObject("HtmlView");
    auto* view = dynamic_cast<HtmlView*>(object.get());
    if (view) object.release();
    return view;
}

bool HtmlView::Create(const win::RECT& rect, ui::Wnd* parent, NavigateStrategyBase* strategy) {
    mStrategy = strategy;
    if (!CreateEx(0, ui::AfxRegisterWndClass(win::CS_DBLCLKS), "HtmlView", win::WS_CHILD, rect,
                  parent ? parent->GetSafeHwnd() : nullptr, 0xFFFFFFFFu))
        return false;
    mEngine = web::CreateEngine(PageEngineSettings());
    mEngine->SetEvents(this);
    mEngine->AttachWindow(GetSafeHwnd());
    return true;
}

void HtmlView::Navigate2(const std::string& url) {
    if (!mEngine) return;
    if (IsScriptAddress(url)) {
        TV_LOG_ERROR("refused script address");
        return;
    }
    ++mLoads;
    mOwnNavigation = true;
    mEngine->Navigate(url);
    mOwnNavigation = false;
}

void HtmlView::LoadHtml(const std::string& html, const std::string& baseUrl) {
    if (!mEngine) return;
    ++mLoads;
    mEngine->LoadHtml(html, baseUrl);
}

bool HtmlView::CallJScript(const std::string& function, const std::vector<std::string>& texts,
                           com::Variant* result) {
    return CallScript(function, std::vector<com::Variant>(texts.begin(), texts.end()), result);
}

bool HtmlView::CallJScript(const std::string& function, com::Variant* result) {
    return CallJScript(function, std::vector<std::string>{}, result);
}

bool HtmlView::CallJScript(const std::string& function, const std::string& text, com::Variant* result) {
    return CallJScript(function, std::vector<std::string>{text}, result);
}

bool HtmlView::CallJScript(const std::string& function, const std::string& first, const std::string& second,
                           com::Variant* result) {
    return CallJScript(function, std::vector<std::string>{first, second}, result);
}

bool HtmlView::CallJScript(const std::string& function, bool flag, com::Variant* result) {
    return CallScript(function, {com::Variant::Flag(flag)}, result);
}

bool HtmlView::CallScript(const std::string& function, const std::vector<com::Variant>& args,
                          com::Variant* result) {
    web::Document* document = mEngine ? mEngine->GetDocument() : nullptr;
    com::Dispatch* script = document ? document->GetScript() : nullptr;
    if (!script) {
        TV_LOG_ERROR("函数GetJScrip调用失败！");
        return false;
    }
    com::DISPID id = com::DISPID_UNKNOWN;
    const com::HRESULT found = IsValidUtf8(function) ? script->GetIDsOfNames(function, &id) : com::DISP_E_UNKNOWNNAME;
    if (!com::Succeeded(found)) {
        const std::string errMsg = com::ErrorText(found);
        TV_LOG_ERROR(TV_NV(errMsg));
        return false;
    }
    com::Variant answer;
    // Texts go to the page as UTF-8 only.
    const bool textsValid = std::all_of(args.begin(), args.end(), [](const com::Variant& arg) {
        return arg.Type() != com::VarType::String || IsValidUtf8(arg.String());
    });
    // Without a result the page is not waited for.
    const com::HRESULT called = textsValid ? script->Invoke(id, args, result ? &answer : nullptr) : com::DISP_E_TYPEMISMATCH;
    if (!com::Succeeded(called)) {
        Helper::ShowPromptBox(com::ErrorText(called), GetSafeHwnd(), true, kPromptMilliseconds);
        return false;
    }
    if (result) *result = std::move(answer);
    return true;
}

bool HtmlView::PrepareDocument() {
    web::Document* document = mEngine ? mEngine->GetDocument() : nullptr;
    if (!document) return false;
    // The session goes only to pages of the web host, never to a foreign or in-memory document.
    if (!CurrentOriginRules().IsWebHostPage(*document)) return true;
    std::string cookie;
    if (Helper::GetWebSessionCookie(cookie)) document->SetCookie(cookie);
    return true;
}

com::HRESULT HtmlView::OnShowContextMenu(uint32_t menuId, win::POINT point) {
    if (mStrategy) mStrategy->OnShowContextMenu(menuId, point);
    return com::S_OK;
}

com::HRESULT HtmlView::OnGetExternal(com::Dispatch** external) {
    if (!external) return com::E_INVALIDARG;
    mExternal->AddRef();
    *external = mExternal.Get();
    return com::S_OK;
}

com::HRESULT HtmlView::OnGetHostInfo(DOCHOSTUIINFO* info) {
    if (info) info->dwFlags |= DOCHOSTUIFLAG_NO3DBORDER;
    return com::S_OK;
}

com::HRESULT HtmlView::OnShowMessage(win::HWND, const std::string&, const std::string&, uint32_t,
                                     const std::string&, uint32_t, int32_t*) {
    return com::S_OK;
}

void HtmlView::AddExternalMethod(std::string name, std::vector<com::VarType> params, com::VarType result,
                                 com::DispatchTable::Call call) {
    mExternal->AddMethod(std::move(name), std::move(params), result, std::move(call));
}

void HtmlView::OnSize(win::UINT type, int cx, int cy) {
    Wnd::OnSize(type, cx, cy);
    // The page fills the client rectangle: lay it out again.
    Invalidate();
}

void HtmlView::OnPaint() {
    gdi::PaintDc dc(GetSafeHwnd());
    if (mEngine) mEngine->Paint(dc, GetClientRect());
}

bool HtmlView::OnEraseBkgnd(win::WPARAM) {
    return true;  // the page paints every pixel
}

void HtmlView::OnLButtonUp(win::UINT, win::POINT point) {
    if (mEngine) mEngine->Click(point);
}

void HtmlView::OnRButtonUp(win::UINT, win::POINT point) {
    win::ClientToScreen(GetSafeHwnd(), &point);
    if (mEngine) mEngine->ContextMenu(point);
}

void HtmlView::PostNcDestroy() {
    delete this;
}

void HtmlView::SetBrowserOpenClock(BrowserOpenClock clock) {
    gBrowserOpenClock = clock ? clock : &SteadyMilliseconds;
    gBrowserOpened = false;
}

bool HtmlView::OnBeforeNavigate(const std::string& url) {
    if (mStrategy && !mStrategy->OnBeforeNavigate(url)) return false;
    if (mOwnNavigation || !web::HttpOriginOf(url) || web::IsPageOfHost(url, gClientConst.WebHost)) return true;
    // "重试" of the view's own page of a failed one loads that page again, in the view.
    const web::Document* document = mEngine ? mEngine->GetDocument() : nullptr;
    if (document && document->IsInMemory() && !mErrorPageUrl.empty() && document->GetUrl() == mErrorPageUrl &&
        url == mErrorPageUrl)
        return true;
    // A page's link to another host opens in the member's browser: only from the member's own click,
    // at most one a second. Anything else, a page's script or frames among it, is refused quietly.
    const std::string lpszURL = LoggableUrl(url);
    if (!mEngine || !mEngine->IsMemberNavigation()) {
        LogRefusedBrowserOpen(lpszURL, "no click");
        return false;
    }
    const int64_t now = gBrowserOpenClock();
    if (gBrowserOpened && now - gLastBrowserOpen < kBrowserOpenGapMilliseconds) {
        LogRefusedBrowserOpen(lpszURL, "too soon");
        return false;
    }
    gBrowserOpened = true;
    gLastBrowserOpen = now;
    if (mLinkOpener) mLinkOpener(url);
    return false;
}

bool HtmlView::IsErrorPage(const std::string& url) const {
    const web::Document* document = mEngine ? mEngine->GetDocument() : nullptr;
    return mErrorPage && url == mErrorPageUrl && (!document || document->IsInMemory());
}

void HtmlView::OnNavigateComplete(const std::string& url) {
    if (IsErrorPage(url)) return;  // the view's own page, of no concern to the strategy
    if (mStrategy) mStrategy->OnNavigateComplete(url);
}

void HtmlView::OnDocumentComplete(const std::string& url) {
    if (IsErrorPage(url)) {
        mErrorPage = false;
        ShowIfHidden();
        return;
    }
    mErrorPage = false;
    PrepareDocument();
    const std::string lpszURL = LoggableUrl(url);
    TV_LOG_DEBUG(TV_NV(lpszURL));
    // The strategy may close this view.
    const std::shared_ptr<bool> alive = mAlive;
    if (mStrategy) mStrategy->OnDocumentComplete(url);
    if (*alive) ShowIfHidden();
}

// The strategy may cancel the engine's own error page; without one the engine shows it.
void HtmlView::OnNavigateError(const std::string& url, const std::string& frame, int32_t code, bool* cancel) {
    const std::string lpszURL = LoggableUrl(url);
    const std::string& lpszFrame = frame;
    const int32_t dwError = code;
    TV_LOG_ERROR(TV_NV(lpszURL) << TV_NV(lpszFrame) << TV_NV(dwError));
    // The strategy may close this view, or show what it likes instead (it cancels then, or loads
    // another page).
    const std::shared_ptr<bool> alive = mAlive;
    const uint64_t loads = mLoads;
    if (mStrategy) mStrategy->OnNavigateError(url, cancel);
    if (!*alive || *cancel || !mEngine || mLoads != loads) return;
    // The member sees what failed and can try again, never an empty window.
    *cancel = true;
    mErrorPage = true;
    mErrorPageUrl = url;
    mEngine->LoadHtml(ErrorPage(url, code), url);
    ShowIfHidden();
}

void HtmlView::OnContextMenu(uint32_t menuId, win::POINT screenPoint) {
    mSite->ShowContextMenu(menuId, screenPoint);
}

com::HRESULT HtmlView::OnShowMessage(const std::string& text, const std::string& caption, uint32_t type,
                                     int32_t* result) {
    return mSite->ShowMessage(GetSafeHwnd(), text, caption, type, "", 0, result);
}

com::HRESULT HtmlView::OnExternalCall(const std::string& name, const std::vector<com::Variant>& args,
                                      com::Variant* result) {
    return web::CallExternal(*mExternal.Get(), mEngine ? mEngine->GetDocument() : nullptr, CurrentOriginRules(),
                             name, args, result);
}

void HtmlView::ShowIfHidden() {
    if (GetSafeHwnd() && !IsWindowVisible()) ShowWindow(win::SW_SHOW);
}

}  // namespace tavlin
