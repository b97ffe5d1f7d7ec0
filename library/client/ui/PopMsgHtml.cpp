/*
 * Turns the load results of a notice page into calls on its popup, which stays hidden until the
 * document completes.
 */
#include "library/client/ui/PopMsgHtml.h"

#include "library/client/ui/PopupMsgWnd.h"
#include "platform/gdi/Dc.h"
#include "platform/win/Constants.h"

namespace tavlin {

com::HRESULT PopMsgHtml::OnGetHostInfo(DOCHOSTUIINFO* info) {
    HtmlView::OnGetHostInfo(info);
    if (info) info->dwFlags |= DOCHOSTUIFLAG_SCROLL_NO;
    return com::S_OK;
}

bool PopMsgHtml::OnEraseBkgnd(win::WPARAM dc) {
    if (dc) reinterpret_cast<gdi::Dc*>(dc)->FillSolidRect(GetClientRect(), kBackground);
    return true;
}

// ShowHtml hid the view before loading; it reappears here, after its popup.
void PopMsgHtml::Events::OnDocumentComplete(const std::string&) {
    mPopup.Show();
    mView.ShowWindow(win::SW_SHOW);
}

void PopMsgHtml::Events::OnNavigateError(const std::string&) { mPopup.Close(); }

}  // namespace tavlin
