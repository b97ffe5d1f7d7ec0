#pragma once

#include <memory>
#include <vector>

#include "platform/d3d/Device.h"
#include "platform/d3d/Fvf.h"

namespace d3d {

// A vertex after transform and lighting: clip-space position (or pixels for pretransformed vertices),
// colour as 0..255 floats, first texture coordinates, point size in pixels.
struct ClipVertex {
    float x, y, z, w;
    float r, g, b, a;
    float u, v;
    float pointSize;
};

// Fixed-function transform and lighting with vertex blending, per draw call.
class VertexProcessor {
public:
    VertexProcessor(const DeviceState& state, const VertexLayout& layout);
    // Processes count vertices starting at data (stride bytes apart) into out[0] to out[count - 1].
    void Process(const uint8_t* data, UINT count, UINT stride, ClipVertex* out) const;

private:
    struct DirectionalLight {
        float dir[3];  // towards the light, view space, unit length
        D3DCOLORVALUE diffuse;
    };
    void Transform(const uint8_t* vertex, float position[3], float normal[3]) const;
    void Light(const uint8_t* vertex, const float normal[3], ClipVertex& out) const;
    void TexCoords(const uint8_t* vertex, ClipVertex& out) const;
    // Four vertices in the lanes of vectors, for the common set-up (see mFourAtATime), with the operations of
    // Transform, the projection, Light and TexCoords in their order.
    void ProcessFour(const uint8_t* data, UINT stride, ClipVertex* out) const;
    // Eight as ProcessFour does four, for CPUs with AVX2 (VertexAvx2.cpp), given the world-view matrix, the
    // lights, the texture transform (null when off) and the point size. Without the matrix the vertices come
    // transformed by Transform in made: view-space x, y, z, then the normal's, each a row of eight.
    void ProcessEight(const uint8_t* data, UINT stride, ClipVertex* out, const D3DMATRIX* worldView,
                      const float (*made)[8], const DirectionalLight* lights, size_t lightCount,
                      const D3DMATRIX* texTransform, float pointSize) const;
    // World times view of palette entry i, made on first use: a draw call uses few of the entries.
    const D3DMATRIX& WorldView(size_t i) const;

    const DeviceState& mState;
    VertexLayout mLayout;
    int mMatrices = 1;      // blend matrices per vertex
    bool mIndexed = false;  // matrix palette by vertex indices
    mutable std::unique_ptr<D3DMATRIX[]> mWorldView;  // left unset until made
    mutable std::vector<bool> mWorldViewMade;
    D3DMATRIX mProjection;
    bool mLighting = false;
    bool mNormalize = false;
    std::vector<DirectionalLight> mLights;
    D3DCOLORVALUE mAmbient;  // global ambient plus every light's ambient
    DWORD mDiffuseSource = D3DMCS_MATERIAL;
    DWORD mAmbientSource = D3DMCS_MATERIAL;
    DWORD mEmissiveSource = D3DMCS_MATERIAL;
    // No colour source is the vertex's: the emissive and ambient terms are the same for every vertex.
    bool mFromMaterial = false;
    D3DCOLORVALUE mMaterialBase;
    DWORD mTexTransform = D3DTTFF_DISABLE;
    int mTexSet = 0;
    float mPointSize = 1.0f;
    bool mPointScale = false;
    float mPointScaleA = 1.0f, mPointScaleB = 0.0f, mPointScaleC = 0.0f;
    float mPointMin = 1.0f, mPointMax = 64.0f;
    // One world matrix, lighting from the material alone and one point size: ProcessFour's set-up.
    bool mFourAtATime = false;
    bool mEightAtATime = false;  // and ProcessEight's vector level
    // ProcessFour's set-up but for blended or indexed world matrices, at ProcessEight's level: Transform one
    // vertex at a time, the rest eight at a time.
    bool mEightBlended = false;
};

float FloatFromBits(DWORD bits);
DWORD BitsFromFloat(float value);
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b);
D3DMATRIX IdentityMatrix();

}  // namespace d3d
