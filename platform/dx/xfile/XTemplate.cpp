/*
 * Maps type words to primitives and their sizes, and stores template definitions in two layers: a
 * frozen table shared between copies of a set, and a set's own additions, which are looked up
 * first.
 */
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
    // std::move is only a cast here; the pointer moves inside the assignment, after shared->name
    // has served as the key.
    mAdded[shared->name] = std::move(shared);
}

const XTemplate* XTemplateSet::Find(std::string_view name) const {
    if (!mAdded.empty()) {
        const auto found = mAdded.find(name);
        if (found != mAdded.end()) return found->second.get();
    }
    // Reached when no own addition has the name, so a redefinition hides the frozen one.
    if (!mFrozen) return nullptr;
    const auto found = mFrozen->find(name);
    return found == mFrozen->end() ? nullptr : found->second.get();
}

void XTemplateSet::Freeze() {
    // Keeps the table's address when nothing was added, so SameAs still matches earlier copies.
    if (mAdded.empty()) return;
    // Other sets may share the old table, so a new one is built. Only pointers are copied, and
    // definitions returned by Find stay where they are.
    auto table = mFrozen ? std::make_shared<Table>(*mFrozen) : std::make_shared<Table>();
    for (auto& [name, definition] : mAdded) (*table)[name] = std::move(definition);
    mAdded.clear();
    mFrozen = std::move(table);
}

}  // namespace dx
