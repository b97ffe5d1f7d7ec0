/*
 * Ties together the lifetimes of a hosted page view, its loading label and the dialog. A page
 * event goes to the observer first and then stops the label; destruction of the window runs
 * through OnDestroy, which closes the view, to PostNcDestroy, which may free the object. An
 * observer can set off that path from inside an event, so the handlers check mAlive before
 * touching members again.
 */
#include "library/client/ui/HtmlDlg.h"

#include <optional>

#include "library/client/ui/HtmlView.h"
#include "library/client/ui/LoadingHtmlTask.h"
#include "library/client/ui/WndMethod.h"
#include "platform/win/Constants.h"

namespace tavlin {

HtmlDlg::HtmlDlg(uint32_t templateId, ui::Wnd* parent, bool deleteOnDestroy)
    : ui::Dialog(templateId, parent), mDeleteOnDestroy(deleteOnDestroy), mLoading(std::make_unique<LoadingHtmlTask>()) {}

HtmlDlg::~HtmlDlg() {
    *mAlive = false;
    mLoading.reset();
    mObserver = nullptr;
}

bool HtmlDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    if (const int32_t skinId = GetSkinBkId()) {
        mBackground = WndMethod::SkinBkCreate(skinId);
        WndMethod::NoSkinWindow(GetSafeHwnd());
    }
    return true;
}

int32_t HtmlDlg::ShowLoading() {
    mLoading->Start(this);
    return 0;
}

bool HtmlDlg::IsLoading() const { return mLoading->IsRunning(); }

void HtmlDlg::CloseHtml() {
    if (!mHtmlView) return;
    HtmlView* view = mHtmlView;
    // Cleared before DestroyWindow, because the view frees itself with its window; code reached
    // during the destruction then sees no view instead of a dying one.
    mHtmlView = nullptr;
    if (view->GetSafeHwnd()) view->DestroyWindow();
    mLoading->Stop();
}

// The observer may close the page or destroy the dialog; the view that is telling us is freed once
// the handler is over.
void HtmlDlg::OnDocumentComplete(const std::string&) {
    // The copy keeps the flag readable after the dialog is deleted: the destructor sets it to
    // false, and mLoading is then left alone.
    const std::shared_ptr<bool> alive = mAlive;
    std::optional<ui::Wnd::KeepAlive> keepView;
    if (mHtmlView) keepView.emplace(*mHtmlView);
    if (mObserver) mObserver->OnHtmlComplete(this);
    if (*alive) mLoading->Stop();
}

void HtmlDlg::OnNavigateError(const std::string&) {
    const std::shared_ptr<bool> alive = mAlive;
    std::optional<ui::Wnd::KeepAlive> keepView;
    if (mHtmlView) keepView.emplace(*mHtmlView);
    if (mObserver) mObserver->OnHtmlError(this);
    if (*alive) mLoading->Stop();
}

void HtmlDlg::OnSysCommand(win::UINT command, win::LPARAM lParam) {
    if (command == win::SC_CLOSE) {
        DestroyWindow();
        return;
    }
    ui::Dialog::OnSysCommand(command, lParam);
}

bool HtmlDlg::OnEraseBkgnd(win::WPARAM dc) {
    if (mBackground && dc) WndMethod::SkinBkDraw(mBackground, *reinterpret_cast<gdi::Dc*>(dc), GetClientRect());
    return true;
}

void HtmlDlg::OnDestroy() {
    // CloseHtml returns early when there is no view, without stopping the label, so it is stopped
    // here as well.
    mLoading->Stop();
    CloseHtml();
    WndMethod::SkinBkRelease(mBackground);
    mBackground = 0;
    ui::Dialog::OnDestroy();
}

void HtmlDlg::PostNcDestroy() {
    if (mDeleteOnDestroy) delete this;
}

}  // namespace tavlin
