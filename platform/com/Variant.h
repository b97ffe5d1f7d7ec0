#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "platform/com/HResult.h"

namespace com {

enum class VarType { Empty, Bool, Int, String };

// An automation value: empty, a boolean, a 32-bit integer or a UTF-8 string.
class Variant {
public:
    Variant() = default;
    Variant(bool value) : mValue(value) {}
    Variant(int32_t value) : mValue(value) {}
    Variant(std::string value) : mValue(std::move(value)) {}
    Variant(const char* value) : mValue(std::string(value)) {}

    // A boolean whose true is 1 as a number instead of automation's -1 (a flag some pages expect).
    static Variant Flag(bool value) {
        Variant flag(value);
        flag.mTrueIsOne = true;
        return flag;
    }

    VarType Type() const { return static_cast<VarType>(mValue.index()); }
    bool IsEmpty() const { return Type() == VarType::Empty; }
    // The held value; only valid for the matching type.
    bool Bool() const { return std::get<bool>(mValue); }
    // The number of a boolean: -1 or 0, or 1 or 0 for a flag.
    int32_t BoolNumber() const { return Bool() ? (mTrueIsOne ? 1 : -1) : 0; }
    int32_t Int() const { return std::get<int32_t>(mValue); }
    const std::string& String() const { return std::get<std::string>(mValue); }

    // Display form: "true"/"false", decimal, the text itself, or empty.
    std::string ToText() const;

    bool operator==(const Variant&) const = default;

private:
    std::variant<std::monostate, bool, int32_t, std::string> mValue;
    bool mTrueIsOne = false;
};

const char* VarTypeName(VarType type);

// Coerces `in` to `type` the way automation does: numbers and "true"/"false" texts parse whole,
// a boolean is -1 or 0 as a number (a flag 1 or 0), a number is true when not zero. DISP_E_TYPEMISMATCH otherwise.
HRESULT ChangeType(const Variant& in, VarType type, Variant& out);

}  // namespace com
