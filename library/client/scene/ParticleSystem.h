#pragma once

#include <memory>
#include <string>
#include <vector>

#include "library/client/render/ParticleBase.h"
#include "library/client/scene/ObjectPool.h"
#include "library/common/RefCounter.h"
#include "platform/dx/Vector.h"

namespace tavlin {

class SceneSprite;

// Where a system emits: the emitter's current position and orientation, or false when it cannot tell.
class ParticleFireGenetor {
public:
    virtual ~ParticleFireGenetor() = default;
    virtual bool GetFirePostion(SceneSprite* scene, dx::D3DXVECTOR3* position,
                                dx::D3DXQUATERNION* rotation) = 0;
};

// Owns its live particles (in the order they were made), makes new ones and ages them while started.
class ParticleSystemBase : public RefCounter {
public:
    void Update(float dt, SceneSprite* scene) {
        if (mActive) DoUpdate(dt, scene);
    }
    void Render() {
        if (mActive) DoRender();
    }
    void Start() { mActive = true; }
    void Stop() { mActive = false; }
    bool IsActive() const { return mActive; }
    const std::string& GetName() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }
    const std::vector<ParticleBase*>& Particles() const { return mParticles; }

protected:
    virtual void Emit(const dx::D3DXVECTOR3& position, const dx::D3DXQUATERNION& rotation) = 0;
    virtual void DoRender() = 0;
    virtual void DoUpdate(float dt, SceneSprite* scene) = 0;

    std::vector<ParticleBase*> mParticles;
    bool mActive = false;
    std::string mName;
};

struct DanceParticle : ParticleBase {
    dx::D3DXVECTOR3 origin{};
    int32_t side = 0;  // +1 or -1: the side of the emitter's Y axis it lies on
};

// A ribbon trailing an emitter while it moves faster than mFireVelocityScalar units a second: each
// emission lays a pair across the emitter's Y axis, which narrows and fades with age.
class DanceParticleSystem : public ParticleSystemBase {
public:
    // Live particles at most (two renderer batches); at the cap emission is skipped.
    static constexpr size_t kMaxParticles = 1500;

    // Takes the emitter; the parameters come from the system configuration.
    explicit DanceParticleSystem(std::unique_ptr<ParticleFireGenetor> genetor);
    ~DanceParticleSystem() override;

protected:
    void Emit(const dx::D3DXVECTOR3& position, const dx::D3DXQUATERNION& rotation) override;
    void DoRender() override;
    void DoUpdate(float dt, SceneSprite* scene) override;

private:
    DanceParticle* InitParticle(const dx::D3DXVECTOR3& position, const dx::D3DXQUATERNION& rotation);
    void Recycle(ParticleBase* particle);
    void CheckFire(SceneSprite* scene, float dt);
    void UpdatePosition(DanceParticle* particle, float dt) const;
    void UpdateColor(DanceParticle* particle) const;

    ObjectPool<DanceParticle> mPool;
    float mPolySize;
    float mSizeDelta;
    float mTerminalAge;
    float mFireVelocityScalar;
    dx::D3DXVECTOR3 mFirePosition{};
    dx::D3DXVECTOR3 mLastFirePosition{};
    dx::D3DXCOLOR mStartColor;
    dx::D3DXCOLOR mColorDelta;
    std::unique_ptr<ParticleFireGenetor> mFireGenetor;
};

}  // namespace tavlin
