#pragma once

#include "library/client/ui/HtmlView.h"
#include "platform/gdi/Types.h"

namespace tavlin {

class PopupMsgWnd;

// The page inside a popup message: it shows the popup once the page has loaded and closes it when
// the page fails; no border, no scroll bars, a pale background.
class PopMsgHtml : public HtmlView {
public:
    static constexpr gdi::ColorRef kBackground = 0x00FFFFE1;
    static constexpr uint32_t DOCHOSTUIFLAG_SCROLL_NO = 0x8;

    explicit PopMsgHtml(PopupMsgWnd& popup) : mEvents(*this, popup) {}
    std::string_view GetRuntimeClassName() const override { return "PopMsgHtml"; }

    bool Create(const win::RECT& rect, ui::Wnd* parent) { return HtmlView::Create(rect, parent, &mEvents); }
    com::HRESULT OnGetHostInfo(DOCHOSTUIINFO* info) override;

protected:
    bool OnEraseBkgnd(win::WPARAM dc) override;

private:
    // The page's load results, told to the popup.
    class Events : public NavigateStrategyBase {
    public:
        Events(PopMsgHtml& view, PopupMsgWnd& popup) : mView(view), mPopup(popup) {}
        void OnDocumentComplete(const std::string& url) override;
        void OnNavigateError(const std::string& url) override;

    private:
        PopMsgHtml& mView;
        PopupMsgWnd& mPopup;
    };

    Events mEvents;
};

}  // namespace tavlin
