/*
 * Walks the tree of X file objects and runs the decoder registered for each object's template.
 * Dispatch looks up the codec, lets it decode the object and then has it visit the children, which
 * come back to Dispatch through DispatchChild. The context carries the state down this recursion,
 * and the GetData functions read type, name and bytes for the decoders.
 */
#include "library/xparser/XCodec.h"

#include <vector>

#include "library/xparser/Codecs.h"
#include "platform/dx/xfile/XTemplateIds.h"

namespace XP {

dx::GUID GetDataType(dx::ID3DXFileData* object) {
    dx::GUID type;
    if (!object || d3d::FAILED(object->GetType(&type))) return dx::GUID{};
    return type;
}

std::string GetDataName(dx::ID3DXFileData* object) {
    if (!object) return {};
    dx::SIZE_T length = 0;
    // The length includes the closing zero, so 1 means an empty name; "Hip" reports 4 and yields 3
    // characters.
    if (d3d::FAILED(object->GetName(nullptr, &length)) || length <= 1) return {};
    std::vector<char> buffer(length);
    if (d3d::FAILED(object->GetName(buffer.data(), &length))) return {};
    return std::string(buffer.data(), length - 1);
}

const void* GetDataBytes(dx::ID3DXFileData* object, size_t* size) {
    if (!object) return nullptr;
    dx::SIZE_T bytes = 0;
    const void* data = nullptr;
    if (d3d::FAILED(object->Lock(&bytes, &data))) return nullptr;
    object->Unlock();
    if (size) *size = bytes;
    return data;
}

void XCodec::Decode(DecodeContext&) {}

// Stopping at references keeps the walk from decoding the target's children again.
bool XCodec::ShouldDescend(DecodeContext& context) { return !context.mIsReference; }

void XCodec::DispatchChild(const DecodeContext& context, dx::ID3DXFileData* child) {
    // What the child's decoder sets stays in this copy and does not reach its siblings. The budget
    // is a pointer, so its counts are shared.
    DecodeContext childContext = context;
    childContext.mDataObject = child;
    childContext.mIsReference = child->IsReference() != 0;
    Dispatch(childContext);
}

void XCodec::DecodeChildren(DecodeContext& context) {
    dx::SIZE_T count = 0;
    if (!context.mDataObject || d3d::FAILED(context.mDataObject->GetChildren(&count))) return;
    for (dx::SIZE_T i = 0; i < count; ++i) {
        dx::ID3DXFileData* child = nullptr;
        if (d3d::FAILED(context.mDataObject->GetChild(i, &child)) || !child) continue;
        DispatchChild(context, child);
        // Gives back the reference that GetChild handed out.
        child->Release();
    }
}

XCodec::Registry& XCodec::GetRegistry() {
    // Built on first use. One instance of each codec serves every parse, so the state of a parse
    // belongs in the context.
    static Registry registry = [] {
        Registry codecs;
        codecs.emplace(dx::TID_D3DRMFrame, std::make_unique<FrameCodec>());
        codecs.emplace(dx::TID_D3DRMMesh, std::make_unique<MeshCodec>());
        codecs.emplace(dx::TID_D3DRMFrameTransformMatrix, std::make_unique<MatrixCodec>());
        codecs.emplace(dx::TID_D3DRMAnimationSet, std::make_unique<AnimationSetCodec>());
        codecs.emplace(dx::TID_D3DRMAnimation, std::make_unique<AnimationCodec>());
        codecs.emplace(dx::TID_D3DRMAnimationKey, std::make_unique<AnimationKeyCodec>());
        return codecs;
    }();
    return registry;
}

void XCodec::Dispatch(DecodeContext& context) {
    if (context.mBudget && context.mBudget->exceeded) return;
    Registry& registry = GetRegistry();
    const auto found = registry.find(GetDataType(context.mDataObject.Get()));
    if (found == registry.end()) return;
    XCodec& codec = *found->second;
    // Decode must come first: it sets the parent that the children's contexts copy.
    codec.Decode(context);
    if (codec.ShouldDescend(context)) codec.DecodeChildren(context);
}

}  // namespace XP
