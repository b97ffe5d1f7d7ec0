#include "platform/dx/xfile/XTemplate.h"

namespace dx {

size_t PrimitiveSize(XPrimitive primitive) {
    switch (primitive) {
        case XPrimitive::Word:
        case XPrimitive::Sword: return 2;
        case XPrimitive::Dword:
        case XPrimitive::Sdword:
        case XPrimitive::Float: return 4;
        case XPrimitive::Double: return 8;
        case XPrimitive::Char:
        case XPrimitive::Uchar: return 1;
        case XPrimitive::String: return sizeof(const char*);
        case XPrimitive::None: return 0;
    }
    return 0;
}

XPrimitive PrimitiveFromName(std::string_view word) {
    static const std::map<std::string, XPrimitive, std::less<>> kWords = {
        {"WORD", XPrimitive::Word},      {"DWORD", XPrimitive::Dword},     {"FLOAT", XPrimitive::Float},
        {"DOUBLE", XPrimitive::Double},  {"CHAR", XPrimitive::Char},       {"UCHAR", XPrimitive::Uchar},
        {"BYTE", XPrimitive::Uchar},     {"SWORD", XPrimitive::Sword},     {"SDWORD", XPrimitive::Sdword},
        {"STRING", XPrimitive::String},  {"LPSTR", XPrimitive::String},    {"CSTRING", XPrimitive::String},
        {"UNICODE", XPrimitive::String}, {"ULONGLONG", XPrimitive::None},
    };
    const auto found = kWords.find(word);
    return found == kWords.end() ? XPrimitive::None : found->second;
}

void XTemplateSet::Add(XTemplate definition) {
    auto shared = std::make_shared<const XTemplate>(std::move(definition));
    mByName[shared->name] = std::move(shared);
}

const XTemplate* XTemplateSet::Find(std::string_view name) const {
    const auto found = mByName.find(name);
    return found == mByName.end() ? nullptr : found->second.get();
}

}  // namespace dx
