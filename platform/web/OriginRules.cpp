/*
 * Decides by a document's address whether its page may call into the program, and carries out the
 * call. The origin check comes before the name lookup, so a refused page learns nothing about
 * which methods exist.
 */
#include "platform/web/OriginRules.h"

#include "platform/ui/Log.h"
#include "platform/web/LocalFiles.h"
#include "platform/web/PageHost.h"

namespace web {

bool OriginRules::IsWebHostPage(const Document& document) const {
    return !document.IsInMemory() && IsPageOfHost(document.GetUrl(), webHost);
}

bool OriginRules::IsTrusted(const Document& document) const {
    return IsWebHostPage(document) ||
           (!document.IsInMemory() && !programFolder.empty() && IsLocalPageUnder(document.GetUrl(), {programFolder}));
}

com::HRESULT CallExternal(com::Dispatch& external, const Document* document, const OriginRules& rules,
                          const std::string& name, const std::vector<com::Variant>& args, com::Variant* result) {
    if (!document || !rules.IsTrusted(*document)) {
        // Only host and port reach the log, not the full address. A null document or a non-http
        // address is logged as "another origin".
        const std::optional<Origin> origin = document ? HttpOriginOf(document->GetUrl()) : std::nullopt;
        ui::Log(ui::LogLevel::Error, "window.external." + name + " refused for a page of " +
                                         (origin ? origin->host + ":" + std::to_string(origin->port) : "another origin"));
        return com::E_ACCESSDENIED;
    }
    com::DISPID id = com::DISPID_UNKNOWN;
    const com::HRESULT found = external.GetIDsOfNames(name, &id);
    // A failed lookup is passed on unchanged, and result is then left untouched.
    if (!com::Succeeded(found)) return found;
    return external.Invoke(id, args, result);
}

}  // namespace web
