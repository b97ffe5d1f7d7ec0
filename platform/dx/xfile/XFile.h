#pragma once

#include <memory>
#include <string>

#include "platform/d3d/Unknown.h"
#include "platform/dx/xfile/XDocument.h"
#include "platform/dx/xfile/XFileTypes.h"

// The X-file interface: a file object with registered templates, enumeration of a file's data objects,
// and data objects with their type, name, bytes and children.
namespace dx {

constexpr DWORD D3DXF_FILELOAD_FROMFILE = 0;
constexpr DWORD D3DXF_FILELOAD_FROMMEMORY = 2;

struct D3DXF_FILELOADMEMORY {
    const void* lpMemory = nullptr;
    SIZE_T dSize = 0;
};

class ID3DXFileEnumObject;
class ID3DXFileData;

class ID3DXFile : public d3d::IUnknown {
public:
    // data: an X file ("xof 0303txt 0032" or "bin ") holding template definitions.
    HRESULT RegisterTemplates(const void* data, SIZE_T size);
    // source: a path (const char*) with D3DXF_FILELOAD_FROMFILE, or a D3DXF_FILELOADMEMORY.
    // A file that cannot be read or parsed fails; GetLastXFileError() tells why.
    HRESULT CreateEnumObject(const void* source, DWORD loadOptions, ID3DXFileEnumObject** out);
    // Files with more data objects and references than this fail to open (an addition of this layer).
    void SetMaxObjects(size_t count) { mMaxObjects = count; }

private:
    XTemplateSet mTemplates;
    size_t mMaxObjects = kDefaultMaxXObjects;
};

HRESULT D3DXFileCreate(ID3DXFile** out);

class ID3DXFileEnumObject : public d3d::IUnknown {
public:
    explicit ID3DXFileEnumObject(std::unique_ptr<XDocument> document) : mDocument(std::move(document)) {}
    HRESULT GetChildren(SIZE_T* count) const;
    HRESULT GetChild(SIZE_T index, ID3DXFileData** out);

private:
    std::unique_ptr<XDocument> mDocument;
};

class ID3DXFileData : public d3d::IUnknown {
public:
    // Holds a reference on the enumeration object, which owns the data.
    ID3DXFileData(ID3DXFileEnumObject* owner, const XDataNode* node, bool reference);
    ~ID3DXFileData() override;

    HRESULT GetType(GUID* type) const;
    // The name with its terminating zero; with a null buffer only *size is set (1 for an unnamed object).
    HRESULT GetName(char* name, SIZE_T* size) const;
    HRESULT GetId(GUID* id) const;
    HRESULT Lock(SIZE_T* size, const void** data);
    HRESULT Unlock();
    d3d::BOOL IsReference() const { return mReference; }
    HRESULT GetChildren(SIZE_T* count) const;
    // A reference to a name that the file does not define fails with D3DXFERR_NOTFOUND.
    HRESULT GetChild(SIZE_T index, ID3DXFileData** out);

    // The template's name, for messages.
    const std::string& TemplateName() const { return mNode->definition->name; }

private:
    ID3DXFileEnumObject* mOwner;
    const XDataNode* mNode;
    bool mReference;
    int mLocks = 0;
};

}  // namespace dx
