#pragma once

#include <map>
#include <memory>
#include <utility>

#include "platform/d3d/Device.h"

namespace tavlin {

// Changes device states for one drawing operation and puts back, when destroyed, the value each
// changed state had before its first change.
class RenderStateChanger {
public:
    RenderStateChanger() = default;
    ~RenderStateChanger();
    RenderStateChanger(const RenderStateChanger&) = delete;
    RenderStateChanger& operator=(const RenderStateChanger&) = delete;

    d3d::HRESULT SetRenderState(d3d::D3DRENDERSTATETYPE state, d3d::DWORD value);
    d3d::HRESULT SetTextureStageState(d3d::DWORD stage, d3d::D3DTEXTURESTAGESTATETYPE type, d3d::DWORD value);
    d3d::HRESULT SetTransform(d3d::D3DTRANSFORMSTATETYPE state, const d3d::D3DMATRIX* matrix);

private:
    std::map<d3d::D3DRENDERSTATETYPE, d3d::DWORD> mRenderStates;
    std::map<std::pair<d3d::DWORD, d3d::D3DTEXTURESTAGESTATETYPE>, d3d::DWORD> mTextureStageStates;
    std::map<d3d::D3DTRANSFORMSTATETYPE, std::unique_ptr<d3d::D3DMATRIX>> mTransforms;
};

}  // namespace tavlin
