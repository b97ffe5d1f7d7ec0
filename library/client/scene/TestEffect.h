#pragma once

#include <list>
#include <memory>
#include <string>

#include "library/client/scene/ObjectPool.h"
#include "library/common/UpdateTask.h"
#include "platform/d3d/Types.h"
#include "platform/d3d/Unknown.h"
#include "platform/dx/Math.h"
#include "platform/dx/mesh/Mesh.h"

namespace XP {
class Bone;
}  // namespace XP

namespace tavlin {

class Model3d;

// A translucent sphere of radius 5 that fades out over 25 updates once started.
class Ball : public IUpdatable {
public:
    Ball();
    ~Ball() override;
    Ball(const Ball&) = delete;
    Ball& operator=(const Ball&) = delete;

    // Places the ball, opaque, and has it updated every frame.
    void Start(const dx::D3DXMATRIX& world);
    void Stop();
    void Update(uint32_t time, uint32_t frames) override;
    // Draws the ball while it is fading; the blend states it sets are left as they are.
    void Render();

    bool IsActive() const { return mActive; }
    float GetAlpha() const { return mMaterial.Diffuse.a; }

private:
    d3d::ComPtr<dx::ID3DXMesh> mMesh;
    d3d::D3DMATERIAL9 mMaterial;
    dx::D3DXMATRIX mWorld;
    bool mActive = false;
};

// A diagnostic trail: while it emits, every update places a new ball at the followed matrix (a
// bone's, say), collects the faded balls from the front of its list and draws the others.
class TestEffect : public IUpdatable {
public:
    TestEffect();
    ~TestEffect() override;
    TestEffect(const TestEffect&) = delete;
    TestEffect& operator=(const TestEffect&) = delete;

    // Follows the bone's combined transform; null (nothing changed) when the model lacks the bone.
    XP::Bone* SetFollowBone(Model3d* model, const std::string& boneName);
    void StartEmit() { mEmitting = true; }
    void StopEmit() { mEmitting = false; }
    void Update(uint32_t time, uint32_t frames) override;
    void RenderBalls();

    const std::list<std::unique_ptr<Ball>>& GetActiveBalls() const { return mActiveBalls; }

private:
    const dx::D3DXMATRIX* mFollow = nullptr;
    bool mEmitting = false;
    ObjectPool<Ball> mBalls;
    std::list<std::unique_ptr<Ball>> mActiveBalls;
};

}  // namespace tavlin
