/*
 * Hosts a web page in a dialog and turns its command links into calls of OnAction. OnInitDialog
 * makes the view and opens the start URL; if that fails, the dialog stays open without a page.
 * OnBeforeNavigate looks only at the "action" pair, not at the command name.
 */
#include "library/client/ui/NavigateWnd.h"

#include "library/client/ui/HtmlView.h"
#include "library/client/ui/ResourceFormat.h"
#include "library/common/Logger.h"

namespace tavlin {

NavigateWnd::NavigateWnd(uint32_t templateId, ui::Wnd* parent)
    : NormalDialog(templateId, parent), mStartUrl(FormatWithWebHost(kStartUrlStringId)) {}

bool NavigateWnd::OnInitDialog() {
    NormalDialog::OnInitDialog();
    mHtmlView = HtmlView::CreateByRuntimeClass();
    if (!mHtmlView) {
        TV_LOG_ERROR("no page view");
        return true;
    }
    win::RECT rect = GetClientRect();
    // The half is cut to whole pixels: of 401, 200 are taken off and 201 remain.
    rect.right -= static_cast<int32_t>(rect.Width() / 2.0);
    if (!mHtmlView->Create(rect, this, this)) {
        delete mHtmlView;
        mHtmlView = nullptr;
        return true;
    }
    mHtmlView->Navigate2(mStartUrl);
    return true;
}

bool NavigateWnd::OnBeforeNavigate(const std::string& url) {
    std::string command;
    std::map<std::string, std::string> params;
    if (!ParseUrl(url.c_str(), command, params)) return true;
    if (auto action = params.find("action"); action != params.end()) OnAction(action->second, params);
    return false;
}

void NavigateWnd::OnDestroy() {
    delete mHtmlView;
    mHtmlView = nullptr;
    NormalDialog::OnDestroy();
}

}  // namespace tavlin
