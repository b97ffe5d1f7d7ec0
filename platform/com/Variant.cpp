/*
 * Converts automation values between the four types. ChangeType copies a value that already has
 * the wanted type, else goes by the target type, with ToText for strings and the two parsers for
 * reading texts. `out` is written only on success, so the caller's value survives
 * DISP_E_TYPEMISMATCH.
 */
#include "platform/com/Variant.h"

#include <charconv>

namespace com {
namespace {

// The whole text must be a decimal in range: "12" and "-5" pass, while "12px", " 12", "+5",
// "2147483648" and an empty text fail.
bool ParseInt(const std::string& text, int32_t& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

bool ParseBool(const std::string& text, bool& value) {
    if (text == "true")
        value = true;
    else if (text == "false")
        value = false;
    else {
        // Other texts count as numbers, so "0" is false and "7" true, but "True" is refused.
        int32_t number = 0;
        if (!ParseInt(text, number)) return false;
        value = number != 0;
    }
    return true;
}

}  // namespace

std::string Variant::ToText() const {
    switch (Type()) {
        case VarType::Bool:
            return Bool() ? "true" : "false";
        case VarType::Int:
            return std::to_string(Int());
        case VarType::String:
            return String();
        case VarType::Empty:
            break;
    }
    return {};
}

const char* VarTypeName(VarType type) {
    switch (type) {
        case VarType::Bool:
            return "bool";
        case VarType::Int:
            return "int";
        case VarType::String:
            return "string";
        case VarType::Empty:
            break;
    }
    return "empty";
}

HRESULT ChangeType(const Variant& in, VarType type, Variant& out) {
    // Copying the whole value keeps a boolean's flag mark, which a Variant rebuilt from Bool()
    // would lose.
    if (in.Type() == type) {
        out = in;
        return S_OK;
    }
    switch (type) {
        case VarType::String:
            if (in.IsEmpty()) return DISP_E_TYPEMISMATCH;
            out = Variant(in.ToText());
            return S_OK;
        case VarType::Int:
            if (in.Type() == VarType::Bool) {
                out = Variant(in.BoolNumber());
                return S_OK;
            }
            if (int32_t value = 0; in.Type() == VarType::String && ParseInt(in.String(), value)) {
                out = Variant(value);
                return S_OK;
            }
            return DISP_E_TYPEMISMATCH;
        case VarType::Bool:
            if (in.Type() == VarType::Int) {
                out = Variant(in.Int() != 0);
                return S_OK;
            }
            if (bool value = false; in.Type() == VarType::String && ParseBool(in.String(), value)) {
                out = Variant(value);
                return S_OK;
            }
            return DISP_E_TYPEMISMATCH;
        case VarType::Empty:
            out = Variant();
            return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

}  // namespace com
