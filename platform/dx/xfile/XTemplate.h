#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dx/xfile/XFileTypes.h"

// Template definitions of the X format and the set of them known to a file object.
namespace dx {

enum class XPrimitive : uint8_t { None, Word, Dword, Float, Double, Char, Uchar, Sword, Sdword, String };

// Bytes a primitive takes in a data object's bytes (a string is a pointer to its zero-terminated text).
size_t PrimitiveSize(XPrimitive primitive);
// The primitive a type word names (DWORD, FLOAT, STRING ...), None for a template name.
XPrimitive PrimitiveFromName(std::string_view word);

struct XDimension {
    uint32_t fixed = 0;
    std::string member;  // when not empty: an earlier member holds the size
};

struct XMember {
    XPrimitive primitive = XPrimitive::None;
    std::string typeName;  // the template of a structured member
    std::string name;
    bool isArray = false;
    std::vector<XDimension> dimensions;
};

struct XTemplate {
    std::string name;
    GUID guid;
    std::vector<XMember> members;
    bool open = false;  // [...] or a list of allowed child templates
};

// Copies share the table of a frozen set; templates added since are each copy's own.
class XTemplateSet {
public:
    // A later definition of the same name replaces the earlier one.
    void Add(XTemplate definition);
    const XTemplate* Find(std::string_view name) const;
    bool Empty() const { return (!mFrozen || mFrozen->empty()) && mAdded.empty(); }
    // Moves the templates added into a table that copies share.
    void Freeze();
    bool HasOwnTemplates() const { return !mAdded.empty(); }
    // Copies of one frozen set that neither has added to since.
    bool SameAs(const XTemplateSet& other) const {
        return mFrozen == other.mFrozen && mAdded.empty() && other.mAdded.empty();
    }

private:
    using Table = std::map<std::string, std::shared_ptr<const XTemplate>, std::less<>>;
    std::shared_ptr<const Table> mFrozen;
    Table mAdded;
};

}  // namespace dx
