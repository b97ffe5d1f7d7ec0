/*
 * Turns draw calls into points, lines and triangles for the rasteriser. The public methods check
 * their arguments, find the first vertex and, for indexed calls, rebase the indices so that 0 is
 * the first processed vertex. All of them end in Draw, which runs every vertex of the range
 * through the vertex processor and then assembles primitives by type and fill mode. The processed
 * vertices and rebased indices live in device members that the next draw overwrites.
 */
#include <algorithm>
#include <vector>

#include "platform/d3d/Device.h"
#include "platform/d3d/Fvf.h"
#include "platform/d3d/Rasterizer.h"
#include "platform/d3d/Script.h"
#include "platform/d3d/VertexProcessor.h"

namespace d3d {
namespace {

// In 64 bits: three times a large count does not fit a UINT.
uint64_t VertexCount(D3DPRIMITIVETYPE type, uint64_t primitives) {
    // Strips and fans share vertices between neighbours: 10 triangles take 30 vertices as a list
    // but 12 as a strip or fan. An unknown type gives 0, which the draw calls refuse, so Draw's
    // own switch needs no default.
    switch (type) {
        case D3DPT_POINTLIST: return primitives;
        case D3DPT_LINELIST: return primitives * 2;
        case D3DPT_LINESTRIP: return primitives + 1;
        case D3DPT_TRIANGLELIST: return primitives * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return primitives + 2;
        default: return 0;
    }
}

}  // namespace

// The caller must have checked that vertexCount vertices of the given stride can be read. Indices
// count from the first of them, and a null indices pointer makes indexCount irrelevant.
HRESULT IDirect3DDevice9::Draw(D3DPRIMITIVETYPE type, const uint8_t* vertices, UINT vertexCount, UINT stride,
                               const uint32_t* indices, UINT indexCount) {
    const VertexLayout layout = DecodeFvf(mState.fvf);
    // A stride larger than the layout is accepted, as vertices may carry extra bytes; a smaller
    // one would make neighbouring vertices overlap.
    if (layout.stride == 0 || stride < layout.stride) return D3DERR_INVALIDCALL;
    // When Begin declines, the draw still counts as a success and no vertex is processed.
    if (!mRasterizer->Begin(mState, layout.pretransformed)) return S_OK;

    std::vector<ClipVertex>& processed = mProcessed;
    // Must come before SetVertices, since growing the vector can move its storage. It is not
    // resized again in this call, so the pointers taken below stay valid.
    processed.resize(vertexCount);
    mRasterizer->SetVertices(processed.data(), processed.size());
    // A few vertices at a time through both stages, while the first stage's output is still in the cache.
    const VertexProcessor processor(mState, layout);
    constexpr UINT kBatch = 128;
    // 300 vertices go through as 128, 128 and 44. Placing a batch needs its processed output, so
    // the two calls cannot be swapped.
    for (UINT first = 0, count = 0; first < vertexCount; first += count) {
        count = std::min(kBatch, vertexCount - first);
        processor.Process(vertices + size_t(first) * stride, count, stride, processed.data() + first);
        mRasterizer->PlaceVertices(first, count);
    }

    const UINT count = indices ? indexCount : vertexCount;
    // Looks up a processed vertex by its place in the draw. An index beyond the processed range
    // gives null, and the primitive that uses it is dropped whole.
    const auto at = [&](UINT i) -> const ClipVertex* {
        const UINT index = indices ? indices[i] : i;
        return index < processed.size() ? &processed[index] : nullptr;
    };
    const DWORD fill = mState.renderStates[D3DRS_FILLMODE];
    const auto triangle = [&](UINT i0, UINT i1, UINT i2) {
        const ClipVertex *a = at(i0), *b = at(i1), *c = at(i2);
        if (!a || !b || !c) return;
        if (fill == D3DFILL_WIREFRAME) {
            mRasterizer->Line(*a, *b);
            mRasterizer->Line(*b, *c);
            mRasterizer->Line(*c, *a);
        } else if (fill == D3DFILL_POINT) {
            for (const ClipVertex* p : {a, b, c}) mRasterizer->Point(*p);
        } else {
            // Triangle takes positions in the array given to SetVertices, unlike Line and Point,
            // so the pointers are turned back into indices.
            const auto index = [&](const ClipVertex* v) { return static_cast<size_t>(v - processed.data()); };
            mRasterizer->Triangle(index(a), index(b), index(c));
        }
    };
    switch (type) {
        case D3DPT_POINTLIST:
            for (UINT i = 0; i < count; ++i)
                if (const ClipVertex* p = at(i)) mRasterizer->Point(*p);
            break;
        case D3DPT_LINELIST:
        case D3DPT_LINESTRIP: {
            const UINT step = type == D3DPT_LINELIST ? 2 : 1;
            // A list of 5 vertices draws (0, 1) and (2, 3) and ignores the last; a strip of 5
            // draws four joined lines.
            for (UINT i = 0; i + 1 < count; i += step) {
                const ClipVertex *a = at(i), *b = at(i + 1);
                if (a && b) mRasterizer->Line(*a, *b);
            }
            break;
        }
        case D3DPT_TRIANGLELIST:
            if (fill != D3DFILL_WIREFRAME && fill != D3DFILL_POINT && indices) {
                // Filled indexed lists, the figures' draws: the triangles straight to the rasteriser.
                mRasterizer->TriangleList(indices, count);
                break;
            }
            for (UINT i = 0; i + 2 < count; i += 3) triangle(i, i + 1, i + 2);
            break;
        case D3DPT_TRIANGLESTRIP:
            for (UINT i = 0; i + 2 < count; ++i) {
                // Odd triangles swap their first two vertices to keep the winding of the even
                // ones: 0 to 4 give (0, 1, 2), (2, 1, 3), (2, 3, 4). Without the swap, every other
                // triangle would face the other way.
                if (i % 2 == 0)
                    triangle(i, i + 1, i + 2);
                else
                    triangle(i + 1, i, i + 2);
            }
            break;
        case D3DPT_TRIANGLEFAN:
            // All triangles share vertex 0: five vertices give (0, 1, 2), (0, 2, 3), (0, 3, 4).
            for (UINT i = 1; i + 1 < count; ++i) triangle(0, i, i + 1);
            break;
    }
    mRasterizer->Flush();
    return S_OK;
}

HRESULT IDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    if (LoggingCalls())
        LogCall("DrawPrimitive(" + std::to_string(type) + ", " + std::to_string(startVertex) + ", " +
                std::to_string(primitiveCount) + ")");
    const StreamSource& stream = mState.stream;
    const uint64_t vertexCount = VertexCount(type, primitiveCount);
    if (!stream.buffer || vertexCount == 0 || stream.stride == 0) return D3DERR_INVALIDCALL;
    // The byte just past the last vertex, worked out in 64 bits: start 10, 3 vertices and stride
    // 32 at offset 0 end at 416. The check must come before vertexCount is narrowed to UINT.
    const uint64_t end = stream.offset + (startVertex + vertexCount) * stream.stride;
    if (end > stream.buffer->Size()) return D3DERR_INVALIDCALL;
    return Draw(type, stream.buffer->Data() + stream.offset + size_t(startVertex) * stream.stride,
                UINT(vertexCount), stream.stride, nullptr, 0);
}

HRESULT IDirect3DDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertexIndex, UINT minVertexIndex,
                                               UINT numVertices, UINT startIndex, UINT primitiveCount) {
    if (LoggingCalls())
        LogCall("DrawIndexedPrimitive(" + std::to_string(type) + ", " + std::to_string(baseVertexIndex) +
                ", " + std::to_string(minVertexIndex) + ", " + std::to_string(numVertices) + ", " +
                std::to_string(startIndex) + ", " + std::to_string(primitiveCount) + ")");
    const StreamSource& stream = mState.stream;
    IDirect3DIndexBuffer9* indexBuffer = mState.indices;
    const uint64_t indexCount = VertexCount(type, primitiveCount);
    if (!stream.buffer || !indexBuffer || indexCount == 0 || stream.stride == 0) return D3DERR_INVALIDCALL;
    const bool wide = indexBuffer->Format() == D3DFMT_INDEX32;
    const UINT indexSize = wide ? 4 : 2;
    if ((startIndex + indexCount) * indexSize > indexBuffer->Size()) return D3DERR_INVALIDCALL;
    // Signed and 64-bit because the base may be negative: base -5 with minimum 8 starts at vertex
    // 3, while a sum below 0 is refused.
    const int64_t first = int64_t(baseVertexIndex) + minVertexIndex;
    if (first < 0 || stream.offset + uint64_t(first + numVertices) * stream.stride > stream.buffer->Size())
        return D3DERR_INVALIDCALL;
    // Indices count from baseVertexIndex; the processed range starts at minVertexIndex.
    std::vector<uint32_t>& local = mIndices;
    // Separate from mProcessed, which Draw resizes while it still reads these indices.
    local.resize(indexCount);
    const uint8_t* raw = indexBuffer->Data() + size_t(startIndex) * indexSize;
    for (size_t i = 0; i < local.size(); ++i) {
        // With base 100 and minimum 8, first is 108; a stored index of 10 becomes 2 and so reaches
        // buffer vertex 110.
        const uint32_t index = wide ? reinterpret_cast<const uint32_t*>(raw)[i] : reinterpret_cast<const uint16_t*>(raw)[i];
        local[i] = index - minVertexIndex;  // out of range wraps high and is skipped
    }
    return Draw(type, stream.buffer->Data() + stream.offset + size_t(first) * stream.stride, numVertices,
                stream.stride, local.data(), UINT(indexCount));
}

HRESULT IDirect3DDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                                          UINT stride) {
    if (LoggingCalls())
        LogCall("DrawPrimitiveUP(" + std::to_string(type) + ", " + std::to_string(primitiveCount) + ")");
    const uint64_t vertexCount = VertexCount(type, primitiveCount);
    // Caller memory comes with no size, so only null and the count can be checked. The count must
    // fit a UINT: 1431655766 listed triangles would need 4294967298 vertices.
    if (!vertices || vertexCount == 0 || vertexCount > UINT32_MAX) return D3DERR_INVALIDCALL;
    // Runs before Draw, so the buffer is unbound even if Draw fails, and DrawPrimitive is refused
    // until another is set. The stream's offset and stride stay.
    Bind<IDirect3DVertexBuffer9>(mState.stream.buffer, nullptr);  // as the original: the stream is unset after
    return Draw(type, static_cast<const uint8_t*>(vertices), UINT(vertexCount), stride, nullptr, 0);
}

HRESULT IDirect3DDevice9::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minVertexIndex, UINT numVertices,
                                                 UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                                 const void* vertices, UINT stride) {
    if (LoggingCalls())
        LogCall("DrawIndexedPrimitiveUP(" + std::to_string(type) + ", " + std::to_string(primitiveCount) +
                ")");
    const uint64_t indexCount = VertexCount(type, primitiveCount);
    if (!indices || !vertices || indexCount == 0 || indexCount > UINT32_MAX) return D3DERR_INVALIDCALL;
    // The type is spelled out because it cannot be deduced from nullptr.
    Bind<IDirect3DVertexBuffer9>(mState.stream.buffer, nullptr);
    Bind<IDirect3DIndexBuffer9>(mState.indices, nullptr);
    std::vector<uint32_t>& local = mIndices;
    local.resize(indexCount);
    for (size_t i = 0; i < local.size(); ++i) {
        // Any format other than D3DFMT_INDEX32 is read as 16-bit.
        const uint32_t index = indexFormat == D3DFMT_INDEX32 ? static_cast<const uint32_t*>(indices)[i]
                                                             : static_cast<const uint16_t*>(indices)[i];
        local[i] = index - minVertexIndex;
    }
    // The vertices pointer stands for vertex 0, so it moves on by the amount taken off the
    // indices: minimum 4 at stride 24 skips 96 bytes.
    return Draw(type, static_cast<const uint8_t*>(vertices) + size_t(minVertexIndex) * stride, numVertices, stride,
                local.data(), UINT(indexCount));
}

}  // namespace d3d
