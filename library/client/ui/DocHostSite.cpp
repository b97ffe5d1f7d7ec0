/*
 * Answers the browser engine's hosting questions. Menu, host flags, external object and message
 * boxes are passed to the view, while URL actions and service requests are decided here.
 */
#include "library/client/ui/DocHostSite.h"

#include <cstring>

#include "library/client/ui/HtmlView.h"

namespace tavlin {

com::HRESULT CDocHostSite::ShowContextMenu(uint32_t menuId, win::POINT point) {
    return mView.OnShowContextMenu(menuId, point);
}

com::HRESULT CDocHostSite::GetHostInfo(DOCHOSTUIINFO* info) {
    return mView.OnGetHostInfo(info);
}

com::HRESULT CDocHostSite::GetExternal(com::Dispatch** external) {
    return mView.OnGetExternal(external);
}

com::HRESULT CDocHostSite::ShowMessage(win::HWND window, const std::string& text, const std::string& caption,
                                       uint32_t type, const std::string& helpFile, uint32_t helpContext,
                                       int32_t* result) {
    return mView.OnShowMessage(window, text, caption, type, helpFile, helpContext, result);
}

// Action 0x1400 with a 4-byte buffer stores URLPOLICY_ALLOW and returns S_OK. Action 0x1A00 is
// outside both ranges, so the buffer is left alone and the default action is asked for, even when
// the buffer is null.
com::HRESULT CDocHostSite::ProcessUrlAction(uint32_t action, uint8_t* policy, uint32_t size) {
    const bool activeX = action >= 0x1200 && action <= 0x13FF;
    const bool script = action >= 0x1400 && action <= 0x15FF;
    if (!activeX && !script) return INET_E_DEFAULT_ACTION;
    if (!policy || size < sizeof(uint32_t)) return com::S_FALSE;
    const uint32_t allow = URLPOLICY_ALLOW;
    std::memcpy(policy, &allow, sizeof(allow));
    return com::S_OK;
}

// The returned pointer is this site itself and carries no reference, so it is valid only as long
// as the site lives.
com::HRESULT CDocHostSite::QueryService(const com::Guid& service, const com::Guid& iid, void** object) {
    if (!object) return com::E_INVALIDARG;
    if (service == IID_IInternetSecurityManager && iid == IID_IInternetSecurityManager) {
        *object = this;
        return com::S_OK;
    }
    *object = nullptr;
    return com::E_NOINTERFACE;
}

}  // namespace tavlin
