#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/client/ui/DocHostSite.h"
#include "library/client/ui/NavigateStrategyBase.h"
#include "platform/com/Variant.h"
#include "platform/ui/Wnd.h"
#include "platform/web/Engine.h"
#include "platform/web/External.h"

namespace tavlin {

// A page of the service's web site inside a client window: a hidden child window until its first
// document completes or fails, filled by the page. Navigation events go to an optional strategy;
// `window.external` is the view's automation object, to which subclasses add methods (taken only
// from pages of the web host and the program's own local pages); documents of the web host get the
// member's web session cookie. Frees itself when its window is destroyed; an owner may delete it
// while the window exists instead.
class HtmlView : public ui::Wnd, private web::EngineEvents {
public:
    HtmlView();
    ~HtmlView() override;

    std::string_view GetRuntimeClassName() const override { return "HtmlView"; }
    // Registers the class name "HtmlView" for creation by name.
    static void RegisterRuntimeClass();
    // A view made through its class name; null when the name is not registered.
    static HtmlView* CreateByRuntimeClass();

    bool Create(const win::RECT& rect, ui::Wnd* parent, NavigateStrategyBase* strategy);
    // One step of starting the page engine ahead of the first view (nothing headless); true while
    // steps are left for later calls.
    static bool WarmUpEngine();
    // Pages of the web site, "file:///" pages of the program and "about:" pages.
    void Navigate2(const std::string& url);
    // Shows markup held in memory; `baseUrl` is its address (it vouches for nothing).
    void LoadHtml(const std::string& html, const std::string& baseUrl);

    // Calls a function of the page with texts as its arguments, in order; `result` receives its answer.
    // Without `result` the call is only sent. A page that does not answer at once fails the call, and
    // gets no further one until it answers; one that stays silent is shown as failed.
    bool CallJScript(const std::string& function, const std::vector<std::string>& texts,
                     com::Variant* result = nullptr);
    bool CallJScript(const std::string& function, com::Variant* result = nullptr);
    bool CallJScript(const std::string& function, const std::string& text, com::Variant* result = nullptr);
    bool CallJScript(const std::string& function, const std::string& first, const std::string& second,
                     com::Variant* result = nullptr);
    // The flag form: one boolean argument, 0 or 1.
    bool CallJScript(const std::string& function, bool flag, com::Variant* result = nullptr);

    // Run on every document complete: gives a document of the web host the web session cookie.
    bool PrepareDocument();

    // ---- the policy object's answers ----
    virtual com::HRESULT OnShowContextMenu(uint32_t menuId, win::POINT point);
    com::HRESULT OnGetExternal(com::Dispatch** external);
    virtual com::HRESULT OnGetHostInfo(DOCHOSTUIINFO* info);
    // Script alerts and message boxes; the base swallows them (S_OK, nothing shown).
    virtual com::HRESULT OnShowMessage(win::HWND window, const std::string& text, const std::string& caption,
                                       uint32_t type, const std::string& helpFile, uint32_t helpContext,
                                       int32_t* result);

    web::Engine* GetEngine() { return mEngine.get(); }
    // Where links of a page to another host open (the member's browser by default).
    void SetLinkOpener(std::function<bool(const std::string& url)> opener) { mLinkOpener = std::move(opener); }
    // Milliseconds of a steady clock for the gap between two opens of the member's browser; null
    // restores the system's. Forgets the last open.
    using BrowserOpenClock = int64_t (*)();
    static void SetBrowserOpenClock(BrowserOpenClock clock);
    CDocHostSite* GetSite() { return mSite.get(); }

protected:
    // Adds a method of `window.external`; ids follow the order of the calls.
    void AddExternalMethod(std::string name, std::vector<com::VarType> params, com::VarType result,
                           com::DispatchTable::Call call);
    void OnSize(win::UINT type, int cx, int cy) override;
    void OnPaint() override;
    bool OnEraseBkgnd(win::WPARAM dc) override;
    void OnLButtonUp(win::UINT flags, win::POINT point) override;
    void OnRButtonUp(win::UINT flags, win::POINT point) override;
    void PostNcDestroy() override;
    // A navigation has completed (before its document): tells the strategy.
    void OnNavigateComplete(const std::string& url) override;

private:
    bool OnBeforeNavigate(const std::string& url) override;
    void OnDocumentComplete(const std::string& url) override;
    void OnNavigateError(const std::string& url, const std::string& frame, int32_t code,
                         bool* cancel) override;
    void OnContextMenu(uint32_t menuId, win::POINT screenPoint) override;
    com::HRESULT OnShowMessage(const std::string& text, const std::string& caption, uint32_t type,
                               int32_t* result) override;
    com::HRESULT OnExternalCall(const std::string& name, const std::vector<com::Variant>& args,
                                com::Variant* result) override;
    bool CallScript(const std::string& function, const std::vector<com::Variant>& args, com::Variant* result);
    void ShowIfHidden();
    // Whether the document of this address is the view's own page of a failed one.
    bool IsErrorPage(const std::string& url) const;

    std::unique_ptr<web::Engine> mEngine;
    NavigateStrategyBase* mStrategy = nullptr;
    std::unique_ptr<CDocHostSite> mSite;
    com::Ref<web::External> mExternal;
    std::function<bool(const std::string& url)> mLinkOpener;
    bool mOwnNavigation = false;  // within Navigate2
    uint64_t mLoads = 0;          // pages and markup the view was asked to show
    bool mErrorPage = false;      // the view's page of a failed one is loading
    std::string mErrorPageUrl;    // the address of the page that failed
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);  // false once destroyed, for handlers that close the view
};

}  // namespace tavlin
