#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/com/HResult.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

namespace com {

using DISPID = int32_t;
constexpr DISPID DISPID_UNKNOWN = -1;

// IDispatch's id: {00020400-0000-0000-C000-000000000046}.
constexpr Guid IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// A scriptable object: members found by name, called by id with automation values.
class Dispatch : public Unknown {
public:
    // The member's id, matched without regard to case; DISP_E_UNKNOWNNAME when there is none.
    virtual HRESULT GetIDsOfNames(const std::string& name, DISPID* id) const = 0;
    // Calls a member with its arguments in declaration order; `result` receives its return value.
    virtual HRESULT Invoke(DISPID id, const std::vector<Variant>& args, Variant* result) = 0;
};

// The members of one scriptable class: id, name, parameter types and the call.
class DispatchTable {
public:
    using Call = std::function<HRESULT(const std::vector<Variant>& args, Variant* result)>;
    struct Member {
        DISPID id;
        std::string name;
        std::vector<VarType> params;
        VarType result;
        Call call;
    };

    void Add(Member member);
    const std::vector<Member>& Members() const { return mMembers; }

    HRESULT GetIDsOfNames(const std::string& name, DISPID* id) const;
    // Checks the count, coerces every argument to its parameter type, then calls.
    // DISP_E_MEMBERNOTFOUND, DISP_E_BADPARAMCOUNT or DISP_E_TYPEMISMATCH before any call.
    HRESULT Invoke(DISPID id, const std::vector<Variant>& args, Variant* result) const;

private:
    std::vector<Member> mMembers;
};

}  // namespace com
