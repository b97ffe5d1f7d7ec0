/*
 * Fills the method table behind a page's external object and answers which interfaces it supports.
 */
#include "platform/web/External.h"

namespace web {

void External::AddMethod(std::string name, std::vector<com::VarType> params, com::VarType result,
                         com::DispatchTable::Call call) {
    // An empty table gives id 1, also after Clear.
    const auto id = static_cast<com::DISPID>(mTable.Members().size() + 1);
    mTable.Add({id, std::move(name), std::move(params), result, std::move(call)});
}

bool External::Supports(const com::Guid& iid) const {
    return iid == com::IID_IDispatch || iid == com::IID_IUnknown;
}

}  // namespace web
