/*
 * Decodes the animation objects of an X file into AnimationSet, BoneAnimation and key tracks. The
 * codecs share a DecodeContext: the set codec stores the current set, the animation codec adds a
 * bone animation to it, and the key codec attaches tracks to that bone animation. They therefore
 * rely on parents being decoded before their children. Key data is read through a bounded reader,
 * and a track is attached only after its data has been read to the end.
 */
#include <cstring>

#include "library/common/Logger.h"
#include "library/xparser/AnimationSet.h"
#include "library/xparser/Codecs.h"
#include "library/xparser/XContent.h"
#include "platform/d3d/Finite.h"
#include "platform/dx/xfile/XTemplateIds.h"

namespace XP {

namespace {

// Bounded reads of an AnimationKey object's bytes.
class KeyReader {
public:
    // Null data counts as zero bytes, so the first read fails instead of dereferencing it.
    KeyReader(const void* data, size_t size) : mData(static_cast<const uint8_t*>(data)), mSize(data ? size : 0) {}
    // The bytes are copied by memcpy, so passing through a float pointer leaves the integer's bits
    // unchanged.
    bool ReadU32(uint32_t* value) { return ReadFloats(reinterpret_cast<float*>(value), 1); }
    bool ReadFloats(float* values, size_t count) {
        // Dividing the remaining bytes, rather than multiplying count by 4, keeps a huge count
        // from overflowing. mPos never passes mSize, so the subtraction cannot wrap.
        if (count > (mSize - mPos) / 4) return false;
        std::memcpy(values, mData + mPos, count * 4);
        mPos += count * 4;
        return true;
    }
    bool Skip(size_t count) {
        if (count > (mSize - mPos) / 4) return false;
        mPos += count * 4;
        return true;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

// Reads every key into the track; false when the data ends inside a key. A key with fewer values than the
// track needs, or with values that are not finite, is left out.
template <typename Track, typename Convert>
bool ReadKeys(KeyReader& in, uint32_t count, size_t needed, Track* track, uint32_t* length, Convert convert) {
    // Each key is a time, a value count and that many floats. Keys stay in the order of the data,
    // and AnimationKey::Update searches them by ascending time.
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t time = 0;
        uint32_t values = 0;
        if (!in.ReadU32(&time) || !in.ReadU32(&values)) return false;
        float v[16] = {};
        // The values of a short key must still be skipped, or the next key would be read from the
        // wrong place.
        if (values < needed) {
            if (!in.Skip(values)) return false;
            continue;
        }
        // Surplus values are passed over: with needed 3 and values 5, three are read and two
        // skipped. needed may be at most 16, the size of v.
        if (!in.ReadFloats(v, needed) || !in.Skip(values - needed)) return false;
        if (!d3d::AllFinite(v, needed)) continue;
        track->mKeys.push_back({time, convert(v)});
        if (time > *length) *length = time;
    }
    return true;
}

template <typename Track, typename Convert>
void DecodeTrack(KeyReader& in, uint32_t count, size_t needed, DecodeContext& context, Convert convert) {
    auto* track = new Track;
    // The length is worked on as a copy, so a track that is cut short leaves the set's length as
    // it was.
    uint32_t length = context.mCurrentSet->mLength;
    if (!ReadKeys(in, count, needed, track, &length, convert)) {
        TV_LOG_ERROR("animation key of " << context.mCurrentBoneAnimation->mBoneName << " is cut short");
        // The new track holds a single reference, so this deletes it; on success SetTrack takes
        // that reference over.
        track->Release();
        return;
    }
    context.mCurrentSet->mLength = length;
    context.mCurrentBoneAnimation->SetTrack(track);
}

}  // namespace

void AnimationSetCodec::Decode(DecodeContext& context) {
    auto* set = new AnimationSet(GetDataName(context.mDataObject.Get()));
    if (!context.mTarget) {
        delete set;
        return;
    }
    // From here the set is held in the target's list, and mCurrentSet only points to it.
    context.mTarget->mAnimationSets.push_back(set);
    context.mCurrentSet = set;
}

void AnimationCodec::Decode(DecodeContext& context) {
    if (!context.mCurrentSet) return;
    auto* animation = new BoneAnimation;
    context.mCurrentSet->mBoneAnimations.push_back(animation);
    context.mCurrentBoneAnimation = animation;
}

// Children that name the bone are handled here, and the others go to DispatchChild. Each child
// obtained from GetChild is released at the end of its turn.
void AnimationCodec::DecodeChildren(DecodeContext& context) {
    dx::SIZE_T count = 0;
    if (!context.mDataObject || d3d::FAILED(context.mDataObject->GetChildren(&count))) return;
    for (dx::SIZE_T i = 0; i < count; ++i) {
        dx::ID3DXFileData* child = nullptr;
        if (d3d::FAILED(context.mDataObject->GetChild(i, &child)) || !child) continue;
        const dx::GUID type = GetDataType(child);
        if (type == dx::TID_D3DRMFrame) {
            // Only the frame's name is taken; its contents are not decoded here.
            if (context.mCurrentBoneAnimation) context.mCurrentBoneAnimation->mBoneName = GetDataName(child);
        } else if (type == kReferenceFrameNameGuid) {
            size_t size = 0;
            const void* bytes = GetDataBytes(child, &size);
            const char* text = nullptr;
            // The object's data holds a pointer to the text, not the characters. It is copied out
            // bytewise, which needs no alignment, and only when the data is large enough to hold a
            // pointer.
            if (bytes && size >= sizeof text) std::memcpy(&text, bytes, sizeof text);
            if (context.mCurrentBoneAnimation && text) context.mCurrentBoneAnimation->mBoneName = text;
        } else {
            DispatchChild(context, child);
        }
        child->Release();
    }
}

void AnimationKeyCodec::Decode(DecodeContext& context) {
    if (!context.mCurrentSet || !context.mCurrentBoneAnimation) return;
    size_t size = 0;
    const void* bytes = GetDataBytes(context.mDataObject.Get(), &size);
    KeyReader in(bytes, size);
    uint32_t type = 0;
    uint32_t count = 0;
    if (!in.ReadU32(&type) || !in.ReadU32(&count)) return;
    // These are the file's type numbers, not those of KeyType: a matrix is 4 here and kMatrixKey
    // is 3. Other types add no track.
    switch (type) {
        case 0:
            // The file stores w first, while D3DXQUATERNION takes it last: 1, 0, 0, 0 becomes (0,
            // 0, 0, 1), no rotation.
            DecodeTrack<AnimationRotationalKey>(in, count, 4, context,
                                                [](const float* v) { return D3DXQUATERNION(v[1], v[2], v[3], v[0]); });
            break;
        case 1:
            DecodeTrack<AnimationScaleKey>(in, count, 3, context,
                                           [](const float* v) { return D3DXVECTOR3(v[0], v[1], v[2]); });
            break;
        case 2:
            DecodeTrack<AnimationTranslateKey>(in, count, 3, context,
                                               [](const float* v) { return D3DXVECTOR3(v[0], v[1], v[2]); });
            break;
        case 4:
            DecodeTrack<AnimationMatrixKey>(in, count, 16, context, [](const float* v) {
                D3DXMATRIX m;
                std::memcpy(&m.m[0][0], v, sizeof(float) * 16);
                return m;
            });
            break;
        default:
            break;
    }
}

}  // namespace XP
