#pragma once

#include <string>
#include <vector>

#include "platform/com/Dispatch.h"

// A page view's `window.external`: methods added by name, with dispatch ids in the order they are
// added (1, 2, ...). Reference-counted; its owner adds the methods before any page calls them.
namespace web {

class External : public com::Dispatch {
public:
    static External* Create() { return new External(); }

    void AddMethod(std::string name, std::vector<com::VarType> params, com::VarType result,
                   com::DispatchTable::Call call);
    // Drops every method (the owner is going away while pages may still hold the object).
    void Clear() { mTable = {}; }

    bool Supports(const com::Guid& iid) const override;
    com::HRESULT GetIDsOfNames(const std::string& name, com::DISPID* id) const override {
        return mTable.GetIDsOfNames(name, id);
    }
    com::HRESULT Invoke(com::DISPID id, const std::vector<com::Variant>& args, com::Variant* result) override {
        return mTable.Invoke(id, args, result);
    }

private:
    External() = default;
    com::DispatchTable mTable;
};

}  // namespace web
