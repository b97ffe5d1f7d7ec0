/*
 * Declares the decoders that XCodec::Dispatch picks by template GUID, one class for each kind of X
 * file object it handles. Decode works on the object itself and leaves its results in the context.
 * The children are then dispatched with copies of that context, so a frame's bone reaches the
 * objects below it.
 */
#pragma once

#include "library/xparser/XCodec.h"
#include "platform/dx/mesh/SkinInfo.h"

namespace XP {

class SkinMesh;

class FrameCodec : public XCodec {
public:
    void Decode(DecodeContext& context) override;
};

class MatrixCodec : public XCodec {
public:
    void Decode(DecodeContext& context) override;
};

class MeshCodec : public XCodec {
public:
    void Decode(DecodeContext& context) override;

private:
    // SetMesh runs first: the other two ask the mesh it stores for the device.
    static bool SetMesh(dx::ID3DXMesh* mesh, SkinMesh* skinMesh);
    static bool SetMaterials(const dx::D3DXMATERIAL* materials, uint32_t count, SkinMesh* skinMesh);
    static bool CopySkinInfo(dx::ID3DXSkinInfo* skinInfo, SkinMesh* skinMesh);
};

class AnimationSetCodec : public XCodec {
public:
    void Decode(DecodeContext& context) override;
};

class AnimationCodec : public XCodec {
public:
    void Decode(DecodeContext& context) override;
    void DecodeChildren(DecodeContext& context) override;
};

class AnimationKeyCodec : public XCodec {
public:
    void Decode(DecodeContext& context) override;
};

// The program's own template naming, as text, the bone an Animation drives.
inline constexpr dx::GUID kReferenceFrameNameGuid{
    0x1994FD9A, 0x7F0F, 0x4A2A, {0xA8, 0xEC, 0x9C, 0xE5, 0x46, 0x31, 0x44, 0x09}};

}  // namespace XP
