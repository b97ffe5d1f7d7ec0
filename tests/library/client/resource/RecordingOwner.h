/*
 * Gives tests a figure's owner with a settable body type and world matrix, and keeps what it is
 * told for later checks. Draw requests are counted and notifications stored in order of arrival.
 */
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "library/client/resource/Model3d.h"
#include "library/client/resource/RoleModelOwner.h"
#include "library/client/resource/SkinMeshStrategy.h"
#include "platform/dx/Math.h"

namespace tavlin::test {

// A figure's owner that records notifications (code, name or "") and draws through the engine's
// skinning strategy when there is one.
class RecordingOwner : public RoleModelOwner {
public:
    explicit RecordingOwner(int32_t bodyType = 1) : bodyType(bodyType) { dx::D3DXMatrixIdentity(&world); }

    int32_t GetBodyType() const override { return bodyType; }
    const dx::D3DXMATRIX* GetWorldMatrix() const override { return &world; }
    void RenderMeshes(const std::vector<Model3d*>& meshes) override {
        // Counted before the strategy is looked up, so draw requests show even when there is no
        // engine strategy.
        ++renders;
        if (SkinMeshStrategy* strategy = GetEngineSkinMeshStrategy()) strategy->DrawMesh(meshes);
    }
    bool NotifyListener(int32_t code, void* argument) override {
        // A non-null argument is read as a std::string whatever the code, so callers must pass
        // that type; the text is copied.
        events.emplace_back(code, argument ? *static_cast<std::string*>(argument) : std::string());
        return true;
    }

    std::vector<int32_t> Codes() const {
        std::vector<int32_t> codes;
        for (const auto& e : events) codes.push_back(e.first);
        return codes;
    }

    int32_t bodyType;
    dx::D3DXMATRIX world;
    int32_t renders = 0;
    std::vector<std::pair<int32_t, std::string>> events;
};

}  // namespace tavlin::test
