/*
 * Opens X files and decodes them into a content in two steps. Read registers the templates and has
 * D3DX parse the source into a document; Run then dispatches each top-level object to its codec
 * under one shared budget. Parse and ParseMemory do both at once, while Open and Decode let a
 * caller read once and decode several times. The counters record how often each step ran.
 */
#include "library/xparser/XParser.h"

#include <atomic>
#include <cstring>

#include "library/common/Logger.h"
#include "library/xparser/XCodec.h"
#include "platform/dx/xfile/XTemplateIds.h"

namespace XP {

namespace {

// Registered as X file text, header included. The GUID must stay equal to kReferenceFrameNameGuid
// in Codecs.h.
constexpr char kOwnTemplates[] =
    "xof 0303txt 0032template ReferenceFrameName{ <1994FD9A-7F0F-4a2a-A8EC-9CE546314409> STRING frameName;}";

// Atomic because parsers on several threads add to it; the two counters below exist once per
// thread and need no such care.
std::atomic<size_t> gDocumentsParsed{0};
thread_local size_t tDocumentsParsed = 0;
thread_local size_t tDecodes = 0;

}  // namespace

size_t XParser::DocumentsParsed() { return gDocumentsParsed.load(); }

size_t XParser::DocumentsParsedOnThisThread() { return tDocumentsParsed; }

size_t XParser::DecodesOnThisThread() { return tDecodes; }

XParser::Document XParser::Open(const std::string& filePath) {
    Document document;
    if (Read(filePath.c_str(), dx::D3DXF_FILELOAD_FROMFILE, document) == Result::NotOpened) {
        TV_LOG_ERROR("openfile fail " << filePath);
        TV_LOG_NOTICE(filePath << ": " << dx::GetLastXFileError());
    }
    return document;
}

bool XParser::Decode(const Document& document, XContent* target, d3d::IDirect3DDevice9* device) {
    // Counted before the run, so a document that exceeds the limits counts as well.
    if (document) ++tDecodes;
    // A null document ends here, so Run can use it unchecked.
    return document && Run(document, target, device) == Result::Done;
}

bool XParser::Parse(const std::string& filePath, XContent* target, d3d::IDirect3DDevice9* device) {
    return Decode(Open(filePath), target, device);
}

bool XParser::ParseMemory(const void* data, size_t size, XContent* target, d3d::IDirect3DDevice9* device) {
    dx::D3DXF_FILELOADMEMORY memory{data, size};
    Document document;
    if (Read(&memory, dx::D3DXF_FILELOAD_FROMMEMORY, document) == Result::NotOpened)
        TV_LOG_ERROR("openfile fail (memory) " << dx::GetLastXFileError());
    return Decode(document, target, device);
}

XParser::Result XParser::Read(const void* source, uint32_t loadOptions, Document& document) {
    dx::ID3DXFile* file = nullptr;
    if (d3d::FAILED(dx::D3DXFileCreate(&file))) return Result::NoFileObject;
    const auto fileHolder = d3d::ComPtr<dx::ID3DXFile>::Adopt(file);
    // Both sets must be registered before CreateEnumObject, which parses the source by these
    // templates.
    if (d3d::FAILED(file->RegisterTemplates(dx::D3DRM_XTEMPLATES, dx::D3DRM_XTEMPLATE_BYTES)) ||
        d3d::FAILED(file->RegisterTemplates(kOwnTemplates, std::strlen(kOwnTemplates))))
        return Result::NoFileObject;
    file->SetMaxObjects(mLimits.maxObjects);
    dx::ID3DXFileEnumObject* enumObject = nullptr;
    // Counted before the attempt, so sources that cannot be opened are included.
    ++gDocumentsParsed;
    ++tDocumentsParsed;
    if (d3d::FAILED(file->CreateEnumObject(source, loadOptions, &enumObject))) return Result::NotOpened;
    document = Document::Adopt(enumObject);
    return Result::Done;
}

XParser::Result XParser::Run(const Document& document, XContent* target, d3d::IDirect3DDevice9* device) {
    dx::ID3DXFileEnumObject* enumObject = document.Get();
    // One budget for the whole document: with the default limits, two top-level trees of 6,000
    // frames each exceed the 10,000 together.
    DecodeBudget budget{mLimits.maxFrames, mLimits.maxBones};
    dx::SIZE_T count = 0;
    if (d3d::FAILED(enumObject->GetChildren(&count))) count = 0;
    for (dx::SIZE_T i = 0; i < count; ++i) {
        dx::ID3DXFileData* object = nullptr;
        if (d3d::FAILED(enumObject->GetChild(i, &object))) object = nullptr;
        DecodeContext context;
        context.mDataObject = d3d::ComPtr<dx::ID3DXFileData>::Adopt(object);
        context.mTarget = target;
        context.mDevice = device;
        context.mBudget = &budget;
        XCodec::Dispatch(context);
    }
    // Objects decoded before the limit was hit stay in the target, whose owner still has to
    // release them.
    if (budget.exceeded) {
        TV_LOG_ERROR("x file has too many " << budget.exceeded << ", the rest is left out");
        return Result::TooLarge;
    }
    return Result::Done;
}

}  // namespace XP
