#pragma once

#include <cstdint>
#include <string>

#include "library/client/resource/TextureNode.h"
#include "platform/d3d/Types.h"

namespace tavlin {

// A picture drawn as one screen-space quad. The picture may be a horizontal strip of equally wide
// frames; the model shows one frame at a time. Shared through the resource cache. Main thread only.
class Model2d {
public:
    Model2d() = default;
    virtual ~Model2d() = default;
    Model2d(const Model2d&) = delete;
    Model2d& operator=(const Model2d&) = delete;

    virtual void SetRect(const d3d::RECT* rect) = 0;
    virtual void SetZorder(float depth) = 0;
    virtual void Render() = 0;
    virtual void CreateQuad(const d3d::RECT* rect) = 0;
    // Frame 0, vertices untouched.
    virtual void ResetFrame() { mCurrentFrame = 0; }
    virtual void ApplyFrame() = 0;
    virtual void UpdateFrameStep() = 0;

    // Frame 0 and the frame width of the count; the quad keeps its coordinates until the next frame.
    void SetImageCount(int32_t count);
    // The next frame, 0 after the last.
    void NextFrame();
    void GotoFirstFrame();
    void GotoLastFrame();
    // Next to the far end of the depth range.
    void SetZorderBack() { SetZorder(0.9999f); }
    void SetTexture(TextureRef texture) { mTexture = std::move(texture); }

    int32_t GetImageCount() const { return mImageCount; }
    int32_t GetCurrentFrame() const { return mCurrentFrame; }
    const TextureRef& GetTexture() const { return mTexture; }
    const std::string& GetName() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }

protected:
    // The image count, 1 when it is below 1.
    int32_t FrameCount() const { return mImageCount < 1 ? 1 : mImageCount; }

    int32_t mImageCount = 1;
    int32_t mCurrentFrame = 0;
    TextureRef mTexture;
    std::string mName;
};

// The vertex of a 2D model: screen pixels, depth, rhw 1, texture coordinates.
struct Vertex2d {
    static constexpr d3d::DWORD FVF = d3d::D3DFVF_XYZRHW | d3d::D3DFVF_TEX1;
    float x, y, z, rhw, u, v;
};

// A 2D model of pre-transformed vertices: four of them (top-left, top-right, bottom-right, bottom-left)
// drawn as a triangle fan on the device of Helper::GetDevice.
class RhwModel : public Model2d {
public:
    ~RhwModel() override;

    void SetRect(const d3d::RECT* rect) override;
    void SetZorder(float depth) override;
    void Render() override;
    void CreateQuad(const d3d::RECT* rect) override;
    void ApplyFrame() override;
    void UpdateFrameStep() override;

    // The texture-coordinate extents of the whole picture; the loader sets 1.0 and 1.0.
    void SetExtents(float u, float v) {
        mUExtent = u;
        mVExtent = v;
    }
    void SetBlendFactorFlag(bool on) { mBlendFactor = on; }
    void SetLinearMinFlag(bool on) { mLinearMin = on; }
    const d3d::ComPtr<d3d::IDirect3DVertexBuffer9>& GetVertexBuffer() const { return mVb; }
    float GetDepth() const { return mDepth; }
    float GetFrameStep() const { return mFrameStep; }

private:
    // Locks the four vertices, lets the editor change them and unlocks; nothing without a buffer.
    template <class Edit>
    void EditVertices(Edit edit);

    d3d::ComPtr<d3d::IDirect3DVertexBuffer9> mVb;
    d3d::RECT mRect{};
    float mDepth = 0.0f;
    float mFrameStep = 1.0f;
    bool mBlendFactor = false;
    bool mLinearMin = false;
    float mUExtent = 0.0f;
    float mVExtent = 0.0f;
};

}  // namespace tavlin
