/*
 * Opens X files and hands out their data objects through reference-counted wrappers. A file object
 * holds a set of templates; registering extends it, and opening a source parses it into a document
 * that starts from a copy of that set. Templates must therefore be registered before the file that
 * needs them is opened. The enumeration object owns the document, and data objects are views on
 * its nodes that keep the enumeration object alive. Sets made from small template texts are shared
 * between file objects through a process-wide cache behind a mutex.
 */
#include "platform/dx/xfile/XFile.h"

#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>

namespace dx {

namespace {

// Larger files are not figure data.
constexpr std::streamoff kMaxFileSize = 256 * 1024 * 1024;

// Opens at the end so that tellg gives the size, then rewinds to read. An empty file succeeds with
// an empty string; a short read sets the stream's fail state and returns false, with *out already
// resized.
bool ReadWholeFile(const char* path, std::string* out) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxFileSize) return false;
    out->resize(static_cast<size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(out->data(), size));
}

// Template texts read before, with the sets they were added to and the sets they made: file objects
// that register the same texts in the same order (every figure load) read them once.
struct RegisteredTexts {
    // Holding this set keeps its table allocated, so SameAs, which compares table addresses,
    // cannot mistake a new table at a reused address for this one.
    XTemplateSet before;
    std::string text;
    XTemplateSet after;
};

constexpr size_t kMaxRegisteredTexts = 8;
constexpr size_t kMaxRegisteredText = 64 * 1024;

std::mutex gRegisteredMutex;
std::deque<RegisteredTexts> gRegistered;  // the latest last

bool FindRegistered(const XTemplateSet& before, std::string_view text, XTemplateSet* after) {
    const std::lock_guard<std::mutex> lock(gRegisteredMutex);
    for (const RegisteredTexts& entry : gRegistered) {
        if (entry.before.SameAs(before) && entry.text == text) {
            *after = entry.after;
            // Must return right after the assignment: RegisterTemplates passes its own set as both
            // `before` and `after`, so `before` has just changed.
            return true;
        }
    }
    return false;
}

// `after` is frozen, so that the sets given out are found again when more is registered on them.
void KeepRegistered(const XTemplateSet& before, std::string_view text, XTemplateSet* after) {
    // A set with templates of its own is never found again.
    if (text.size() > kMaxRegisteredText || before.HasOwnTemplates()) return;
    // The caller goes on with this same frozen set, so its next text is looked up by the table
    // stored here. Two new file objects that register A, then B, both start with no table; the
    // second finds A, receives the table A made, and with it finds B.
    after->Freeze();
    const std::lock_guard<std::mutex> lock(gRegisteredMutex);
    // The entry stored first goes, however often it was found.
    if (gRegistered.size() >= kMaxRegisteredTexts) gRegistered.pop_front();
    gRegistered.push_back({before, std::string(text), *after});
}

}  // namespace

HRESULT D3DXFileCreate(ID3DXFile** out) {
    if (!out) return d3d::D3DERR_INVALIDCALL;
    *out = new ID3DXFile;
    return d3d::S_OK;
}

HRESULT ID3DXFile::RegisterTemplates(const void* data, SIZE_T size) {
    if (!data) return d3d::D3DERR_INVALIDCALL;
    const std::string_view text(static_cast<const char*>(data), size);
    if (!FindRegistered(mTemplates, text, &mTemplates)) {
        // Works on a copy, so a text that fails halfway leaves the registered templates as they
        // were.
        XDocument document(mTemplates);
        if (!document.Read(text, true)) {
            SetLastXFileError("templates: " + document.Error());
            return document.ErrorCode();
        }
        XTemplateSet after = document.Templates();
        KeepRegistered(mTemplates, text, &after);
        mTemplates = std::move(after);
    }
    SetLastXFileError({});
    return d3d::S_OK;
}

HRESULT ID3DXFile::CreateEnumObject(const void* source, DWORD loadOptions, ID3DXFileEnumObject** out) {
    if (!source || !out) return d3d::D3DERR_INVALIDCALL;
    *out = nullptr;
    // Declared out here because `view` points into it until Read is done. The document outlives
    // this buffer, so whatever it keeps must be its own copy.
    std::string bytes;
    std::string_view view;
    if (loadOptions == D3DXF_FILELOAD_FROMFILE) {
        if (!ReadWholeFile(static_cast<const char*>(source), &bytes)) {
            SetLastXFileError(std::string("cannot read ") + static_cast<const char*>(source));
            return D3DXFERR_FILENOTFOUND;
        }
        view = bytes;
    } else if (loadOptions == D3DXF_FILELOAD_FROMMEMORY) {
        const auto* memory = static_cast<const D3DXF_FILELOADMEMORY*>(source);
        // A null pointer with size 0 passes as an empty input; only a null pointer with a size is
        // refused.
        if (!memory->lpMemory && memory->dSize) return d3d::D3DERR_INVALIDCALL;
        view = std::string_view(static_cast<const char*>(memory->lpMemory), memory->dSize);
    } else {
        return d3d::E_NOTIMPL;
    }
    auto document = std::make_unique<XDocument>(mTemplates, mMaxObjects);
    if (!document->Read(view)) {
        SetLastXFileError(document->Error());
        return document->ErrorCode();
    }
    SetLastXFileError({});
    *out = new ID3DXFileEnumObject(std::move(document));
    return d3d::S_OK;
}

HRESULT ID3DXFileEnumObject::GetChildren(SIZE_T* count) const {
    if (!count) return d3d::D3DERR_INVALIDCALL;
    *count = mDocument->Objects().size();
    return d3d::S_OK;
}

HRESULT ID3DXFileEnumObject::GetChild(SIZE_T index, ID3DXFileData** out) {
    if (!out) return d3d::D3DERR_INVALIDCALL;
    *out = nullptr;
    if (index >= mDocument->Objects().size()) return d3d::E_INVALIDARG;
    *out = new ID3DXFileData(this, mDocument->Objects()[index].get(), false);
    return d3d::S_OK;
}

// The node is a bare pointer into the document, valid as long as the owner is. Children are given
// the same owner, so a child may outlive the data object it was fetched from.
ID3DXFileData::ID3DXFileData(ID3DXFileEnumObject* owner, const XDataNode* node, bool reference)
    : mOwner(owner), mNode(node), mReference(reference) {
    mOwner->AddRef();
}

ID3DXFileData::~ID3DXFileData() { mOwner->Release(); }

HRESULT ID3DXFileData::GetType(GUID* type) const {
    if (!type) return d3d::D3DERR_INVALIDCALL;
    *type = mNode->definition->guid;
    return d3d::S_OK;
}

HRESULT ID3DXFileData::GetName(char* name, SIZE_T* size) const {
    if (!size) return d3d::D3DERR_INVALIDCALL;
    const SIZE_T needed = mNode->name.size() + 1;
    if (!name) {
        *size = needed;
        return d3d::S_OK;
    }
    // A short buffer leaves *size unchanged, so the needed size has to be asked for with a null
    // name. "Body" needs 5 bytes, and a size of 4 fails here.
    if (*size < needed) return D3DXFERR_BADVALUE;
    std::memcpy(name, mNode->name.c_str(), needed);
    *size = needed;
    return d3d::S_OK;
}

HRESULT ID3DXFileData::GetId(GUID* id) const {
    if (!id) return d3d::D3DERR_INVALIDCALL;
    *id = mNode->id;
    return d3d::S_OK;
}

// Gives the node's own bytes without copying. The count only pairs the calls: after two Locks a
// third Unlock fails. For an object without bytes the size is 0 and the pointer must not be read.
HRESULT ID3DXFileData::Lock(SIZE_T* size, const void** data) {
    if (!size || !data) return d3d::D3DERR_INVALIDCALL;
    *size = mNode->data.size();
    *data = mNode->data.data();
    ++mLocks;
    return d3d::S_OK;
}

HRESULT ID3DXFileData::Unlock() {
    if (mLocks == 0) return d3d::D3DERR_INVALIDCALL;
    --mLocks;
    return d3d::S_OK;
}

HRESULT ID3DXFileData::GetChildren(SIZE_T* count) const {
    if (!count) return d3d::D3DERR_INVALIDCALL;
    *count = mNode->children.size();
    return d3d::S_OK;
}

HRESULT ID3DXFileData::GetChild(SIZE_T index, ID3DXFileData** out) {
    if (!out) return d3d::D3DERR_INVALIDCALL;
    *out = nullptr;
    if (index >= mNode->children.size()) return d3d::E_INVALIDARG;
    const XChildLink& link = mNode->children[index];
    if (link.object) {
        *out = new ID3DXFileData(mOwner, link.object.get(), false);
        return d3d::S_OK;
    }
    // The link is a reference from here on. The object built below views the referenced node
    // itself and reports IsReference, which lets a caller walking the tree tell it from a nested
    // object.
    if (!link.resolved) return D3DXFERR_NOTFOUND;
    *out = new ID3DXFileData(mOwner, link.resolved, true);
    return d3d::S_OK;
}

}  // namespace dx
