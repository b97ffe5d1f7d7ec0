#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/dx/xfile/XFile.h"

namespace d3d {
class IDirect3DDevice9;
}

namespace XP {

class Bone;
class AnimationSet;
class BoneAnimation;
struct XContent;

// What one parse may still decode. A parse that runs out stops dispatching and fails.
struct DecodeBudget {
    size_t framesLeft = 0;
    size_t bonesLeft = 0;
    const char* exceeded = nullptr;  // what ran out, for the log

    // Takes count from left; false (and the parse stops) when that is more than is left.
    bool Take(size_t& left, size_t count, const char* what) {
        if (exceeded || count > left) {
            if (!exceeded) exceeded = what;
            return false;
        }
        left -= count;
        return true;
    }
};

// What a decoder sees of one data object and of the objects around it. A child's context is a copy of
// its parent's, taken after the parent was decoded.
struct DecodeContext {
    d3d::ComPtr<dx::ID3DXFileData> mDataObject;
    Bone* mParentBone = nullptr;
    XContent* mTarget = nullptr;
    AnimationSet* mCurrentSet = nullptr;
    BoneAnimation* mCurrentBoneAnimation = nullptr;
    bool mIsReference = false;
    d3d::IDirect3DDevice9* mDevice = nullptr;  // meshes remember it; never dereferenced here
    DecodeBudget* mBudget = nullptr;           // shared by every context of one parse; null for no limits
};

// The template GUID; all zero for a null object.
dx::GUID GetDataType(dx::ID3DXFileData* object);
// The name; empty for a null or unnamed object.
std::string GetDataName(dx::ID3DXFileData* object);
// The object's bytes (null for a null object), read between Lock and Unlock.
const void* GetDataBytes(dx::ID3DXFileData* object, size_t* size = nullptr);

// Base of the decoders, chosen by template GUID.
class XCodec {
public:
    virtual ~XCodec() = default;
    virtual void Decode(DecodeContext& context);
    virtual void DecodeChildren(DecodeContext& context);
    virtual bool ShouldDescend(DecodeContext& context);

    // Runs the codec of the context's object; an object without one is skipped with all below it.
    static void Dispatch(DecodeContext& context);

    struct GuidLess {
        bool operator()(const dx::GUID& a, const dx::GUID& b) const { return a < b; }
    };
    using Registry = std::map<dx::GUID, std::unique_ptr<XCodec>, GuidLess>;
    static Registry& GetRegistry();

protected:
    // Dispatches one child with a copy of this context.
    static void DispatchChild(const DecodeContext& context, dx::ID3DXFileData* child);
};

}  // namespace XP
