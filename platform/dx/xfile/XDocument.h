#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dx/xfile/XTemplate.h"

// One X file read into memory: its templates and its tree of data objects, references resolved.
namespace dx {

struct XDataNode;

struct XChildLink {
    std::unique_ptr<XDataNode> object;  // a nested object, or
    std::string referenceName;          // a reference "{ name }" or "{ name <guid> }"
    GUID referenceGuid;
    bool hasReferenceGuid = false;
    const XDataNode* resolved = nullptr;  // the referenced object; null when nothing of that name exists
    bool IsReference() const { return !object; }
};

struct XDataNode {
    const XTemplate* definition = nullptr;
    std::string name;
    GUID id;
    std::vector<uint8_t> data;     // members laid out one after the other, strings as pointers
    std::deque<std::string> texts;  // the strings the data points at
    std::vector<XChildLink> children;
};

// Data objects and references one file may hold by default: figure files have a few thousand.
constexpr size_t kDefaultMaxXObjects = 100000;

class XDocument {
public:
    explicit XDocument(XTemplateSet templates, size_t maxObjects = kDefaultMaxXObjects)
        : mTemplates(std::move(templates)), mMaxObjects(maxObjects) {}

    // Reads a whole file (header, templates, data objects). False with Error() set on any fault;
    // templateOnly accepts only template definitions.
    bool Read(std::string_view bytes, bool templatesOnly = false);
    const std::string& Error() const { return mError; }
    HRESULT ErrorCode() const { return mErrorCode; }

    const XTemplateSet& Templates() const { return mTemplates; }
    const std::vector<std::unique_ptr<XDataNode>>& Objects() const { return mObjects; }

private:
    class Reader;
    void ResolveReferences();

    XTemplateSet mTemplates;
    size_t mMaxObjects;
    std::vector<std::unique_ptr<XDataNode>> mObjects;
    std::string mError;
    HRESULT mErrorCode = 0;
};

}  // namespace dx
