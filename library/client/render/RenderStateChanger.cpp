/*
 * Saves a state's current value on its first change and writes the saved values back in the
 * destructor. The three setters work alike, each with its own map: a key already there is not read
 * from the device again, so later changes leave the saved value alone. The device is fetched
 * through Helper on each call, and if there is none at destruction, nothing is restored.
 */
#include "library/client/render/RenderStateChanger.h"

#include "library/client/resource/DxLog.h"
#include "library/common/Helper.h"

namespace tavlin {

RenderStateChanger::~RenderStateChanger() {
    if (mRenderStates.empty() && mTextureStageStates.empty() && mTransforms.empty()) return;
    auto device = Helper::GetDevice();
    if (!device) return;
    for (const auto& [state, value] : mRenderStates) device->SetRenderState(state, value);
    for (const auto& [key, value] : mTextureStageStates) device->SetTextureStageState(key.first, key.second, value);
    for (auto& [state, matrix] : mTransforms) {
        device->SetTransform(state, matrix.get());
        matrix.reset();
    }
}

d3d::HRESULT RenderStateChanger::SetRenderState(d3d::D3DRENDERSTATETYPE state, d3d::DWORD value) {
    auto device = Helper::GetDevice();
    if (!device) return d3d::E_FAIL;
    // If a state holds 1 and is set to 0 and then to 2, only the first call saves, so the
    // destructor writes 1.
    if (!mRenderStates.contains(state)) {
        d3d::DWORD orgValue = 0;
        const d3d::HRESULT hr = device->GetRenderState(state, &orgValue);
        if (d3d::FAILED(hr)) {
            TV_LOG_DX_FAIL(hr, "Helper::GetDevice()->GetRenderState(State, &orgValue)");
            // A failed read still leaves an entry, so 0 is what the destructor will write.
            orgValue = 0;
        }
        mRenderStates.emplace(state, orgValue);
    }
    return device->SetRenderState(state, value);
}

d3d::HRESULT RenderStateChanger::SetTextureStageState(d3d::DWORD stage, d3d::D3DTEXTURESTAGESTATETYPE type,
                                                      d3d::DWORD value) {
    auto device = Helper::GetDevice();
    if (!device) return d3d::E_FAIL;
    // The same type on two stages counts as two states, so the stage is part of the key.
    const auto key = std::make_pair(stage, type);
    if (!mTextureStageStates.contains(key)) {
        d3d::DWORD orgValue = 0;
        const d3d::HRESULT hr = device->GetTextureStageState(stage, type, &orgValue);
        if (d3d::FAILED(hr)) {
            TV_LOG_DX_FAIL(hr, "Helper::GetDevice()->GetTextureStageState(Stage, Type, &orgValue)");
            orgValue = 0;
        }
        mTextureStageStates.emplace(key, orgValue);
    }
    return device->SetTextureStageState(stage, type, value);
}

d3d::HRESULT RenderStateChanger::SetTransform(d3d::D3DTRANSFORMSTATETYPE state, const d3d::D3DMATRIX* matrix) {
    auto device = Helper::GetDevice();
    if (!device) return d3d::E_FAIL;
    if (!mTransforms.contains(state)) {
        auto saved = std::make_unique<d3d::D3DMATRIX>();
        const d3d::HRESULT hr = device->GetTransform(state, saved.get());
        if (d3d::FAILED(hr)) TV_LOG_DX_FAIL(hr, "Helper::GetDevice()->GetTransform(State, mat)");
        mTransforms.emplace(state, std::move(saved));
    }
    return device->SetTransform(state, matrix);
}

}  // namespace tavlin
