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

class XTemplateSet {
public:
    // A later definition of the same name replaces the earlier one.
    void Add(XTemplate definition);
    const XTemplate* Find(std::string_view name) const;
    bool Empty() const { return mByName.empty(); }

private:
    std::map<std::string, std::shared_ptr<const XTemplate>, std::less<>> mByName;
};

}  // namespace dx
