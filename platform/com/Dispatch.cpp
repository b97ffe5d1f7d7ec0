/*
 * Looks up and calls the members of a scriptable class from a plain list. A caller turns a name
 * into an id with GetIDsOfNames and passes that id to Invoke.
 */
#include "platform/com/Dispatch.h"

#include <strings.h>
#include <algorithm>

namespace com {

void DispatchTable::Add(Member member) {
    mMembers.push_back(std::move(member));
}

HRESULT DispatchTable::GetIDsOfNames(const std::string& name, DISPID* id) const {
    for (const Member& member : mMembers) {
        // Searched in the order of adding, so the first of two names that differ only in case
        // wins.
        if (::strcasecmp(member.name.c_str(), name.c_str()) == 0) {
            *id = member.id;
            return S_OK;
        }
    }
    *id = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

HRESULT DispatchTable::Invoke(DISPID id, const std::vector<Variant>& args, Variant* result) const {
    auto member =
        std::find_if(mMembers.begin(), mMembers.end(), [id](const Member& m) { return m.id == id; });
    if (member == mMembers.end()) return DISP_E_MEMBERNOTFOUND;
    if (args.size() != member->params.size()) return DISP_E_BADPARAMCOUNT;
    std::vector<Variant> coerced(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        HRESULT hr = ChangeType(args[i], member->params[i], coerced[i]);
        if (!Succeeded(hr)) return hr;
    }
    // Gives the member somewhere to write when the caller wants no result, so calls always get a
    // valid pointer.
    Variant ignored;
    return member->call(coerced, result ? result : &ignored);
}

}  // namespace com
