#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "library/client/ui/NavigateStrategyBase.h"
#include "library/client/ui/NormalDialog.h"

namespace tavlin {

class HtmlView;

// A dialog whose page gives commands as command links: a link with an "action" pair becomes a call
// of OnAction, and every command link's navigation is cancelled. The page (the sign-up page of the
// web host, string 111) fills the left half of the dialog. Subclasses answer the page's events.
class NavigateWnd : public NormalDialog, public NavigateStrategyBase {
public:
    static constexpr int32_t kStartUrlStringId = 111;

    NavigateWnd(uint32_t templateId, ui::Wnd* parent);
    std::string_view GetRuntimeClassName() const override { return "NavigateWnd"; }

    bool OnInitDialog() override;
    virtual void OnAction(const std::string& action, const std::map<std::string, std::string>& params) = 0;

    bool OnBeforeNavigate(const std::string& url) override;

    const std::string& GetStartUrl() const { return mStartUrl; }
    HtmlView* GetHtmlView() const { return mHtmlView; }

protected:
    void OnDestroy() override;

private:
    std::string mStartUrl;
    HtmlView* mHtmlView = nullptr;
};

}  // namespace tavlin
