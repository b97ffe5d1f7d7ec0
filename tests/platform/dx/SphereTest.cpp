/*
 * Builds a sphere of radius 5 on a device and checks its shape by geometry instead of a stored
 * vertex list. Counts come first, then the position and normal of each vertex, then the winding of
 * each face. Too few slices are refused, and the last releases check the device's reference count.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3d/Device.h"
#include "platform/d3d/Script.h"
#include "platform/dx/Math.h"
#include "platform/dx/Sphere.h"

namespace dx {
namespace {

using namespace d3d;

TEST(D3dxSphere, VerticesOnTheSurfaceAndFacesOutwards) {
    ResetScript();
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS parameters;
    parameters.BackBufferWidth = parameters.BackBufferHeight = 4;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &parameters, &device), S_OK);

    ID3DXMesh* mesh = nullptr;
    ASSERT_EQ(D3DXCreateSphere(device, 5.0f, 12, 12, &mesh, nullptr), S_OK);
    EXPECT_EQ(mesh->GetFVF(), DWORD(D3DFVF_XYZ | D3DFVF_NORMAL));
    // 11 rings of 12 vertices and two poles make 134. The caps have 12 faces each and the 10 bands
    // between rings 24 each, 264 in all.
    EXPECT_EQ(mesh->GetNumVertices(), 12u * 11u + 2u);
    EXPECT_EQ(mesh->GetNumFaces(), 2u * 12u * 11u);
    const auto* vertices = reinterpret_cast<const D3DXVECTOR3*>(mesh->Vertices());  // position, normal pairs
    for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
        EXPECT_NEAR(D3DXVec3Length(&vertices[2 * v]), 5.0f, 1e-4f);
        EXPECT_NEAR(D3DXVec3Dot(&vertices[2 * v], &vertices[2 * v + 1]), 5.0f, 1e-4f);  // unit outward normal
    }
    for (DWORD f = 0; f < mesh->GetNumFaces(); ++f) {
        const D3DXVECTOR3 &a = vertices[2 * mesh->Index(f, 0)], &b = vertices[2 * mesh->Index(f, 1)],
                          &c = vertices[2 * mesh->Index(f, 2)];
        D3DXVECTOR3 normal;
        const D3DXVECTOR3 ab = b - a, ac = c - a;
        D3DXVec3Cross(&normal, &ab, &ac);
        // Three times the centroid; only the sign of the product matters, so there is no division.
        const D3DXVECTOR3 centre = a + b + c;
        EXPECT_GT(D3DXVec3Dot(&normal, &centre), 0.0f) << f;
    }
    DWORD ranges = 0;
    mesh->GetAttributeTable(nullptr, &ranges);
    EXPECT_EQ(ranges, 1u);

    ID3DXMesh* none = nullptr;
    EXPECT_EQ(D3DXCreateSphere(device, 5.0f, 2, 12, &none, nullptr), D3DERR_INVALIDCALL);
    mesh->Release();
    // A device reference left behind by the mesh would show here.
    EXPECT_EQ(device->Release(), 0u);
    d3d->Release();
}

}  // namespace
}  // namespace dx
