#pragma once

#include "platform/d3d/Device.h"

namespace bench {

// A device drawing into an A8R8G8B8 back buffer of the given size with a 16-bit depth buffer.
inline d3d::IDirect3DDevice9* CreateD3dDevice(d3d::IDirect3D9* d3d9, int width, int height) {
    using namespace d3d;
    D3DPRESENT_PARAMETERS parameters;
    parameters.BackBufferWidth = UINT(width);
    parameters.BackBufferHeight = UINT(height);
    parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D16;
    IDirect3DDevice9* device = nullptr;
    d3d9->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr, D3DCREATE_MIXED_VERTEXPROCESSING, &parameters,
                       &device);
    return device;
}

// One white directional light shining along direction, an ambient level and a white material.
inline void SetWhiteLight(d3d::IDirect3DDevice9* device, d3d::D3DVECTOR direction, d3d::DWORD ambient) {
    using namespace d3d;
    D3DLIGHT9 light;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.Direction = direction;
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetRenderState(D3DRS_AMBIENT, ambient);
    D3DMATERIAL9 material;
    material.Diffuse = material.Ambient = {1, 1, 1, 1};
    device->SetMaterial(&material);
}

}  // namespace bench
