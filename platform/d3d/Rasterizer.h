#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d/Device.h"
#include "platform/d3d/PixelPipe.h"
#include "platform/d3d/SpanShader.h"
#include "platform/d3d/VertexProcessor.h"

namespace d3d {

// Positions snap to 1/16 pixel.
inline constexpr int kSubPixelBits = 4;
inline constexpr int kSubPixels = 1 << kSubPixelBits;
// Screen coordinates past this are refused: fixed-point edge products must stay well inside 64 bits.
inline constexpr float kMaxScreen = 1 << 24;
// Texel coordinates (coordinate times texture size) past this would overflow the sampler's integers.
inline constexpr float kMaxTexel = 1 << 30;

// A vertex in pixels: z in 0..1, invW = 1/w, attributes already divided by w for perspective.
struct ScreenVertex {
    float x, y, z, invW;
    float r, g, b, a, u, v;  // each times invW
};

// The software rasteriser: clips, projects and fills primitives into the current render target.
// Pixel centres lie on integer coordinates; fill follows the top-left rule in 1/16-pixel fixed point.
class Rasterizer {
public:
    // Compiles the pixel state of one draw call; false when there is nothing to draw into.
    bool Begin(const DeviceState& state, bool pretransformed);
    // The draw call's vertices (kept by the caller until the draw ends); PlaceVertices projects and checks
    // those from first on once they are made, each once, before any triangle of them.
    void SetVertices(const ClipVertex* vertices, size_t count);
    void PlaceVertices(size_t first, size_t count);
    // The triangle of three of those vertices.
    void Triangle(size_t a, size_t b, size_t c);
    // The triangles of a list, three indices each; those with an index past the vertices are left out.
    void TriangleList(const uint32_t* indices, size_t count);
    void Line(const ClipVertex& a, const ClipVertex& b);
    void Point(const ClipVertex& p);
    // Shades the pixels of small triangles still waiting; the draw call ends with it.
    void Flush();

private:
    static constexpr int kAttributes = 8;  // z, invW, r, g, b, a, u, v
    // A triangle's attribute planes.
    struct Gradients {
        float base[kAttributes];  // value at pixel (0, 0)
        float dx[kAttributes];
        float dy[kAttributes];
    };
    // A triangle's planes where they lie: attribute k's at [k * stride] of each.
    struct PlaneView {
        const float* base;
        const float* dx;
        const float* dy;
        int stride;
    };
    // The planes of eight triangles, triangle i's in lane i of each attribute's.
    struct PlanesInLanes {
        alignas(32) float base[kAttributes][8];
        alignas(32) float dx[kAttributes][8];
        alignas(32) float dy[kAttributes][8];
        int constantW;  // bit i: triangle i has the same 1/w at its three vertices
        // Triangle i's Box in lane i; bit i of empty: its box holds no pixel centre, and the rest is unset.
        alignas(32) int64_t edges[3][3][8];
        alignas(32) int32_t xMin[8], xMax[8], yBegin[8], yEnd[8];
        int inLanes;
        int empty;
    };
    // A triangle's edge functions (see FillClockwise), its pixel box clipped to the scissor and whether its
    // edges fit RowEndsInLanes.
    struct Box {
        int64_t edges[3][3];
        int xMin, xMax, yBegin, yEnd;
        bool inLanes;
    };
    // A vertex on the screen with the checks Fill needs.
    struct Placed {
        ScreenVertex s;
        int32_t x, y;    // snapped to 1/16 pixel, when placeable (kMaxScreen times 16 fits)
        bool placeable;  // position within kMaxScreen pixels (NaN is not): it can be snapped
        bool drawable;   // Drawable(s, kMaxScreen)
    };
    // A vertex of the draw call: placed, and its outcode (see ClipAndFill; pretransformed: non-zero when refused).
    // One cache line each: a triangle's vertices are read from all over the draw call's.
    struct alignas(64) Projected {
        Placed placed;
        int code;
    };

    ScreenVertex Project(const ClipVertex& v) const;
    void ProjectFour(const ClipVertex* v, Projected* out) const;
    // Eight as ProjectFour does four, for CPUs with AVX2 (VertexAvx2.cpp); textureSize: the larger side.
    void ProjectEight(const ClipVertex* v, Projected* out, float textureSize) const;
    Placed Place(const ScreenVertex& s) const;
    int Outcode(const ClipVertex& v) const;
    void ClipAndFill(const ClipVertex* polygon, int count);
    // Finite, in front, within maxScreen pixels of the origin, texture coordinates within the sampler's range.
    bool Drawable(const ScreenVertex& s, float maxScreen) const;
    // A triangle of drawable vertices that faces the right way, its vertices clockwise on the screen.
    struct Facing {
        const Placed* v[3];
    };
    // Triangles of a list that need no clipping, waiting to have their planes made eight at a time.
    struct Waiting {
        Facing triangles[8];
        int count = 0;
    };
    // kWait: a triangle that needs no clipping waits; the waiting ones are filled when eight wait, or before
    // one that is clipped.
    template <bool kWait>
    void OneTriangle(size_t a, size_t b, size_t c, Waiting* waiting);
    // Fills the waiting triangles in their order; none wait after.
    void FillWaiting(Waiting& waiting);
    // The planes and boxes of count (1 to 8) triangles as Planes and FillClockwise make them one by one, lanes
    // from count on repeating the first, for CPUs with AVX2 (TriangleAvx2.cpp).
    void PlanesEight(const Facing* triangles, int count, PlanesInLanes& planes) const;
    static int64_t Area(const Placed& a, const Placed& b, const Placed& c);
    bool Culled(int64_t area) const;
    void Fill(const Placed& a, const Placed& b, const Placed& c, bool noCull);
    // Fill of a triangle of non-zero area that is not culled.
    void FillFacing(const Placed& a, const Placed& b, const Placed& c, int64_t area);
    // Makes the triangle's box and edges, then fills it.
    void FillClockwise(const Facing& t);
    // The rest of FillClockwise once the triangle's box is known to hold a pixel centre. planes: the
    // triangle's planes made already, with whether it has perspective; null: made here.
    void FillBox(const Facing& t, Box& box, const PlaneView* planes, bool perspective);
    Gradients Planes(const Facing& t) const;
    // Small triangles find their row ends in vector lanes, the others edge by edge; inLanes: no edge coefficient
    // past RowEndsInLanes::kMaxCoefficient.
    template <bool kTextured, bool kPerspective, PixelPipe::FastPath kPath>
    void FillSpans(const PlaneView& g, int64_t edges[3][3], int yBegin, int yEnd, int xMin, int xMax, bool inLanes,
                   bool linear);
    // Shades rows yBegin to yEnd, their ends from Ends(edges, yBegin, xMin, xMax).Next(left, right).
    template <bool kTextured, bool kPerspective, PixelPipe::FastPath kPath, class Ends>
    void ShadeRows(const PlaneView& g, const int64_t edges[3][3], int yBegin, int yEnd, int xMin, int xMax,
                   bool linear);

    IDirect3DSurface9* mTarget = nullptr;
    IDirect3DSurface9* mDepth = nullptr;
    D3DVIEWPORT9 mViewport;
    int mClipLeft = 0, mClipTop = 0, mClipRight = 0, mClipBottom = 0;  // inclusive-exclusive pixels
    bool mPretransformed = false;
    bool mEightAtATime = false;  // ProjectEight's vector level
    bool mPlanesEight = false;   // PlanesEight's
    float mGuardBand = 1.0f;
    DWORD mCull = D3DCULL_CCW;
    bool mFlat = false;
    bool mPointSprite = false;
    PixelPipe mPipe;
    bool mTextured = false;
    PixelPipe::FastPath mPath = PixelPipe::FastPath::kNone;  // of the draw call's set-up
    SpanShader mSpanShader = nullptr;                         // the vector loop of mPath, if any
    PackedShader mPackedShader = nullptr;                     // its packed loop, if any
    PackedFlush mPackedFlush = nullptr;
    PackedPixels mPacked;  // small triangles' pixels waiting for mPackedFlush
    const ClipVertex* mVertices = nullptr;
    std::vector<Projected> mProjected;
};

}  // namespace d3d
