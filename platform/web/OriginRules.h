#pragma once

#include <string>

#include "platform/com/Dispatch.h"
#include "platform/web/Engine.h"

// Which documents a page view trusts: pages of the configured web host (http or https, exact host
// and port) and the program's own local pages (file:// under the program folder). Markup held in
// memory counts as neither, whatever its base address.
namespace web {

struct OriginRules {
    std::string webHost;        // "name" or "name:port"
    std::string programFolder;  // absolute

    bool IsWebHostPage(const Document& document) const;
    bool IsTrusted(const Document& document) const;
};

// A page's call of `window.external.<name>(args)`: taken only from a trusted document (else
// E_ACCESSDENIED and an error line, the method does not run), then looked up by name
// (DISP_E_UNKNOWNNAME) and invoked.
com::HRESULT CallExternal(com::Dispatch& external, const Document* document, const OriginRules& rules,
                          const std::string& name, const std::vector<com::Variant>& args, com::Variant* result);

}  // namespace web
