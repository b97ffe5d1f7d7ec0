/*
 * Draws a picture as a four-vertex quad in screen pixels and selects the visible frame by moving
 * its texture coordinates. The frame methods of the base class change mCurrentFrame and then let
 * ApplyFrame rewrite the vertices; position, depth and frame step also go through a locked edit of
 * the vertex buffer. SetRect makes that buffer on first use, and until it exists the frame, depth
 * and drawing methods leave the device alone. A rectangle therefore has to be set before the image
 * count, or the frame step keeps its former value.
 */
#include "library/client/resource/Model2d.h"

#include <array>
#include <cstring>

#include "library/client/resource/DxLog.h"
#include "library/common/Helper.h"
#include "library/common/PerformanceMonitor.h"
#include "platform/d3d/Device.h"

namespace tavlin {

using Quad = std::array<Vertex2d, 4>;

void Model2d::SetImageCount(int32_t count) {
    mImageCount = count;
    mCurrentFrame = 0;
    UpdateFrameStep();
}

void Model2d::NextFrame() {
    ++mCurrentFrame;
    // FrameCount is at least 1, so a single picture or a count of 0 goes back to 0 at once. With 4
    // frames, 3 steps to 4 and wraps to 0.
    if (mCurrentFrame >= FrameCount()) mCurrentFrame = 0;
    ApplyFrame();
}

void Model2d::GotoFirstFrame() {
    mCurrentFrame = 0;
    ApplyFrame();
}

void Model2d::GotoLastFrame() {
    mCurrentFrame = mImageCount > 0 ? mImageCount - 1 : 0;
    ApplyFrame();
}

RhwModel::~RhwModel() {
    mVb.Reset();
    mTexture.Reset();
}

template <class Edit>
void RhwModel::EditVertices(Edit edit) {
    if (!mVb) return;
    // Offset 0 and size 0 lock the whole buffer. The editor works on a copy that is written back
    // whole, so it may change some fields and leave the others as they were.
    void* data = nullptr;
    if (d3d::FAILED(mVb->Lock(0, 0, &data, 0)) || !data) return;
    Quad quad;
    std::memcpy(quad.data(), data, sizeof(Quad));
    edit(quad);
    std::memcpy(data, quad.data(), sizeof(Quad));
    mVb->Unlock();
}

void RhwModel::CreateQuad(const d3d::RECT* rect) {
    mVb.Reset();
    mRect = *rect;
    // A new quad forgets an earlier depth: z returns to 0.5, and the coordinates span the full
    // extents until a frame method narrows them.
    mDepth = 0.5f;
    const auto left = static_cast<float>(rect->left), top = static_cast<float>(rect->top);
    const auto right = static_cast<float>(rect->right), bottom = static_cast<float>(rect->bottom);
    const Quad quad = {Vertex2d{left, top, 0.5f, 1.0f, 0.0f, 0.0f}, Vertex2d{right, top, 0.5f, 1.0f, mUExtent, 0.0f},
                       Vertex2d{right, bottom, 0.5f, 1.0f, mUExtent, mVExtent},
                       Vertex2d{left, bottom, 0.5f, 1.0f, 0.0f, mVExtent}};
    auto device = Helper::GetDevice();
    // With no device mVb stays null, so the next SetRect comes back here and tries again.
    if (!device) return;
    // Usage 0 keeps the buffer readable, which EditVertices needs to copy the old vertices out. A
    // default-pool buffer must be released before the device can be reset.
    device->CreateVertexBuffer(sizeof(Quad), 0, Vertex2d::FVF, d3d::D3DPOOL_DEFAULT, &mVb, nullptr);
    EditVertices([&](Quad& vertices) { vertices = quad; });
}

void RhwModel::SetRect(const d3d::RECT* rect) {
    TV_PROFILE_NAMED("tavlin::RhwModel::SetRect");
    if (!mVb) {
        CreateQuad(rect);
        return;
    }
    if (rect->left == mRect.left && rect->top == mRect.top && rect->right == mRect.right &&
        rect->bottom == mRect.bottom) {
        return;
    }
    EditVertices([&](Quad& quad) {
        const auto left = static_cast<float>(rect->left), top = static_cast<float>(rect->top);
        const auto right = static_cast<float>(rect->right), bottom = static_cast<float>(rect->bottom);
        quad[0].x = left, quad[0].y = top;
        quad[1].x = right, quad[1].y = top;
        quad[2].x = right, quad[2].y = bottom;
        quad[3].x = left, quad[3].y = bottom;
    });
    mRect = *rect;
}

void RhwModel::SetZorder(float depth) {
    TV_PROFILE_NAMED("tavlin::RhwModel::SetZorder");
    // A depth given before the quad exists is dropped, not kept for CreateQuad.
    if (!mVb || depth == mDepth) return;
    mDepth = depth;
    EditVertices([&](Quad& quad) {
        for (Vertex2d& vertex : quad) vertex.z = depth;
    });
}

void RhwModel::UpdateFrameStep() {
    if (!mVb) return;
    // With an extent of 1.0 and 4 frames the step is 0.25. The edit moves just the right corners
    // to it; the left ones keep their u, which is 0 on a fresh quad, so that quad then shows frame
    // 0.
    mFrameStep = mVExtent / static_cast<float>(FrameCount());
    EditVertices([&](Quad& quad) {
        quad[1].u = mFrameStep;
        quad[2].u = mFrameStep;
    });
}

void RhwModel::ApplyFrame() {
    // Without a texture there is no texel size to inset by: the coordinates stay.
    d3d::D3DSURFACE_DESC desc;
    if (!mVb || !mTexture || d3d::FAILED(mTexture->GetLevelDesc(0, &desc)) || desc.Width == 0 ||
        desc.Height == 0) {
        return;
    }
    // The frame is inset by two texels on each side so that linear filtering does not pick up the
    // neighbouring frame. Frame 1 of 4 in a 256 by 64 texture has offset 0.25 and du 0.0078125, so
    // u runs from 0.2578125 to 0.4921875; dv is 0.03125, so v runs from 0.03125 to 0.96875 with an
    // extent of 1.0.
    const float offset = static_cast<float>(mCurrentFrame) * mFrameStep;
    const float du = 2.0f / static_cast<float>(desc.Width);
    const float dv = 2.0f / static_cast<float>(desc.Height);
    EditVertices([&](Quad& quad) {
        quad[0].u = offset + du, quad[0].v = dv;
        quad[1].u = offset + mFrameStep - du, quad[1].v = dv;
        quad[2].u = offset + mFrameStep - du, quad[2].v = mVExtent - dv;
        quad[3].u = offset + du, quad[3].v = mVExtent - dv;
    });
}

void RhwModel::Render() {
    if (!mVb) return;
    auto device = Helper::GetDevice();
    if (!device) return;
    using namespace d3d;
    // The quad leaves no depth behind that could hide later drawing. The depth test itself is not
    // set here and stays as the caller left it.
    TV_DX_CALL(device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE));
    TV_DX_CALL(device->SetRenderState(D3DRS_ALPHABLENDENABLE, true));
    TV_DX_CALL(device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA));
    TV_DX_CALL(device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA));
    if (mBlendFactor) {
        // A colour factor of one for the source and zero for the target copies the picture over
        // the screen, whatever its alpha.
        TV_DX_CALL(device->SetRenderState(D3DRS_BLENDFACTOR, 0x00ffffff));
        TV_DX_CALL(device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_BLENDFACTOR));
        TV_DX_CALL(device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO));
    } else {
        TV_DX_CALL(device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA));
        TV_DX_CALL(device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA));
    }
    if (mLinearMin) {
        TV_DX_CALL(device->SetSamplerState( 0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR));
    } else {
        TV_DX_CALL(device->SetSamplerState( 0, D3DSAMP_MINFILTER, D3DTEXF_POINT));
    }
    TV_DX_CALL(device->SetSamplerState( 0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR));
    TV_DX_CALL(device->SetSamplerState( 0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR));
    TV_DX_CALL(device->SetTexture(0, mTexture.Get()));
    TV_DX_CALL(device->SetStreamSource( 0, mVb.Get(), 0, sizeof(Vertex2d) ));
    TV_DX_CALL(device->SetFVF(Vertex2d::FVF));
    // The fan makes triangles 0-1-2 and 0-2-3, which is why the corners run around the edge and
    // not row by row.
    TV_DX_CALL(device->DrawPrimitive( D3DPT_TRIANGLEFAN, 0, 2 ));
    TV_DX_CALL(device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP));
    TV_DX_CALL(device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP));
    // Undoes the blend-factor case before depth writing comes back on. Blending stays enabled, and
    // the filters, texture, stream and vertex format stay set, so later drawing must choose its
    // own.
    TV_DX_CALL(device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA));
    TV_DX_CALL(device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA));
    TV_DX_CALL(device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE));
}

}  // namespace tavlin
