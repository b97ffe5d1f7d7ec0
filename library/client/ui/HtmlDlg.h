#pragma once

#include <cstdint>
#include <memory>

#include "library/client/ui/NavigateStrategyBase.h"
#include "platform/ui/Dialog.h"

namespace tavlin {

class HtmlDlg;
class HtmlView;
class LoadingHtmlTask;

// Told what became of an HTML dialog's page; every operation does nothing by default.
class IHtmlDlgObserver {
public:
    virtual ~IHtmlDlgObserver() = default;
    virtual void OnHtmlComplete(HtmlDlg*) {}
    virtual void OnHtmlError(HtmlDlg*) {}
    virtual void OnHtmlClose(HtmlDlg*) {}
};

// The base of dialogs that host one page view (made by the subclass with this dialog as its
// strategy): a loading label while the page loads, an observer told when it completed or failed.
// Enter and Escape do nothing; the close box destroys the window. With delete-on-destroy the object
// frees itself with its window; otherwise its owner deletes it.
class HtmlDlg : public ui::Dialog, public NavigateStrategyBase {
public:
    HtmlDlg(uint32_t templateId, ui::Wnd* parent, bool deleteOnDestroy);
    ~HtmlDlg() override;
    std::string_view GetRuntimeClassName() const override { return "HtmlDlg"; }

    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    // Starts the loading label over the dialog.
    virtual int32_t ShowLoading();
    // Destroys the hosted view and stops the loading label.
    virtual void CloseHtml();
    // The skin id of the background; 0 for none.
    virtual int32_t GetSkinBkId() { return 0; }

    void OnDocumentComplete(const std::string& url) override;
    void OnNavigateError(const std::string& url) override;

    bool IsLoading() const;
    HtmlView* GetHtmlView() const { return mHtmlView; }

    IHtmlDlgObserver* mObserver = nullptr;

protected:
    void OnSysCommand(win::UINT command, win::LPARAM lParam) override;
    bool OnEraseBkgnd(win::WPARAM dc) override;
    void OnDestroy() override;
    void PostNcDestroy() override;

    int32_t mBackground = 0;
    HtmlView* mHtmlView = nullptr;  // made by the subclass; frees itself with its window

private:
    bool mDeleteOnDestroy = false;
    std::unique_ptr<LoadingHtmlTask> mLoading;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);  // false once destroyed
};

}  // namespace tavlin
