#pragma once

#include <cstdint>
#include <string>

#include "platform/com/Dispatch.h"
#include "platform/win/Types.h"

namespace tavlin {

class HtmlView;

struct DOCHOSTUIINFO {
    uint32_t cbSize = sizeof(DOCHOSTUIINFO);
    uint32_t dwFlags = 0;
    uint32_t dwDoubleClick = 0;
};
constexpr uint32_t DOCHOSTUIFLAG_NO3DBORDER = 0x4;
constexpr uint32_t URLPOLICY_ALLOW = 0;
constexpr com::HRESULT INET_E_DEFAULT_ACTION = static_cast<com::HRESULT>(0x800C0011u);
// {79EAC9EE-BAF9-11CE-8C82-00AA004BA90B}
constexpr com::Guid IID_IInternetSecurityManager{
    0x79EAC9EE, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};

// The page view's policy object: what the engine may show and do. The headless engine runs no
// ActiveX and no script, so an "allow" answer grants nothing there.
class CDocHostSite {
public:
    explicit CDocHostSite(HtmlView& view) : mView(view) {}

    // The view's menu hook: no browser menu, the strategy is told.
    com::HRESULT ShowContextMenu(uint32_t menuId, win::POINT point);
    // The view's host flags: no 3D border.
    com::HRESULT GetHostInfo(DOCHOSTUIINFO* info);
    // The view's `window.external`, with a reference.
    com::HRESULT GetExternal(com::Dispatch** external);
    com::HRESULT TranslateAccelerator() { return com::E_NOTIMPL; }
    com::HRESULT GetOverrideKeyPath() { return com::S_OK; }
    // Script alerts and message boxes: the view's OnShowMessage (swallowed in the base view).
    com::HRESULT ShowMessage(win::HWND window, const std::string& text, const std::string& caption, uint32_t type,
                             const std::string& helpFile, uint32_t helpContext, int32_t* result);
    com::HRESULT ShowHelp() { return com::E_NOTIMPL; }
    // ActiveX (0x1200-0x13FF) and script (0x1400-0x15FF) actions are allowed; the zone settings
    // decide the rest. `policy` receives a 32-bit policy when `size` is at least 4.
    com::HRESULT ProcessUrlAction(uint32_t action, uint8_t* policy, uint32_t size);
    // The security manager (this site) for IID_IInternetSecurityManager as service and interface.
    com::HRESULT QueryService(const com::Guid& service, const com::Guid& iid, void** object);

private:
    HtmlView& mView;
};

}  // namespace tavlin
