/*
 * Simulates a ribbon of particle pairs behind a moving emitter. Each update first asks the emitter
 * for its place and may add a pair, then ages the list, drops expired particles and recomputes the
 * position and colour of the rest. Particles are taken from the system's own pool and handed back
 * to it, so mParticles holds raw pointers, each of which must be recycled exactly once.
 */
#include "library/client/scene/ParticleSystem.h"

#include "library/client/render/ParticleRender.h"
#include "library/client/render/RenderEngine.h"
#include "library/client/resource/DxLog.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "platform/dx/Math.h"

namespace tavlin {

namespace {

constexpr const char* kSection = "DanceParticleSystem";

dx::D3DXCOLOR ReadColor(const char* key, const std::array<float, 4>& defaultValue) {
    const std::array<float, 4> c = gSysCfg->GetFloat4(kSection, key, defaultValue);
    return {c[0], c[1], c[2], c[3]};
}

// Shared by every dance system: the two particles of one emission lie on opposite sides.
bool gNextSidePositive = false;

}  // namespace

DanceParticleSystem::DanceParticleSystem(std::unique_ptr<ParticleFireGenetor> genetor)
    : mPolySize(gSysCfg->GetFloat(kSection, "mPolySize", 5.0f)),
      mSizeDelta(gSysCfg->GetFloat(kSection, "mSizeDelta", -10.0f)),
      mTerminalAge(gSysCfg->GetFloat(kSection, "mTerminalAge", 4.0f)),
      mFireVelocityScalar(gSysCfg->GetFloat(kSection, "mFireVelocityScalar", 20.0f)),
      mStartColor(ReadColor("mStartColor", {1.0f, 1.0f, 1.0f, 1.0f})),
      mColorDelta(ReadColor("mColorDelta", {0.0f, 0.0f, 0.0f, -1.0f})),
      mFireGenetor(std::move(genetor)) {}

// The particles go back while mPool still exists; its unique_ptrs then free them when the members
// are destroyed.
DanceParticleSystem::~DanceParticleSystem() {
    for (ParticleBase* particle : mParticles) Recycle(particle);
    mParticles.clear();
}

void DanceParticleSystem::DoUpdate(float dt, SceneSprite* scene) {
    CheckFire(scene, dt);
    size_t kept = 0;
    // Compacts the list in place: if the second of three particles expires, the third moves to
    // index 1 and the list shrinks to 2, with the order kept.
    for (ParticleBase* base : mParticles) {
        auto* particle = static_cast<DanceParticle*>(base);
        particle->age += dt;
        // The alpha tested is the one set in the previous update. With the default colours it
        // equals 1 - age, so particles go soon after one second, before the 4 second lifetime
        // ends.
        if (particle->color.a < 0.0f || particle->age > particle->lifetime) {
            Recycle(particle);
            continue;
        }
        UpdatePosition(particle, dt);
        UpdateColor(particle);
        mParticles[kept++] = particle;
    }
    mParticles.resize(kept);
}

void DanceParticleSystem::CheckFire(SceneSprite* scene, float dt) {
    dx::D3DXQUATERNION rotation;
    if (!mFireGenetor || !mFireGenetor->GetFirePostion(scene, &mFirePosition, &rotation)) return;
    const dx::D3DXVECTOR3 d = mFirePosition - mLastFirePosition;
    const float s = d.x * d.x + d.y * d.y + d.z * d.z;
    // Compares squared speeds, which saves a root. At dt 0.02 and the default scalar of 20, the
    // emitter must have moved more than 0.4 units since the last update.
    if (mFireVelocityScalar * mFireVelocityScalar < s / (dt * dt)) Emit(mFirePosition, rotation);
    mLastFirePosition = mFirePosition;
}

void DanceParticleSystem::Emit(const dx::D3DXVECTOR3& position, const dx::D3DXQUATERNION& rotation) {
    // A pair goes in whole or not at all: 1498 live particles leave room for one, 1500 do not.
    if (mParticles.size() + 2 > kMaxParticles) return;
    mParticles.push_back(InitParticle(position, rotation));
    mParticles.push_back(InitParticle(position, rotation));
}

DanceParticle* DanceParticleSystem::InitParticle(const dx::D3DXVECTOR3& position,
                                                 const dx::D3DXQUATERNION& rotation) {
    // A pooled particle still carries the values of its last use, so they are overwritten here.
    // After release() only mParticles refers to it, until Recycle.
    DanceParticle* particle = mPool.Take().release();
    particle->age = 0.0f;
    particle->lifetime = mTerminalAge;
    particle->color = mStartColor;
    particle->vector1 = {};
    particle->vector2 = {};
    particle->position = position;
    particle->origin = position;
    particle->rotation = rotation;
    particle->size = mPolySize;
    // The flag starts false and particles are made in twos, so each pair gets -1 first and then
    // +1, whichever system emits.
    particle->side = gNextSidePositive ? 1 : -1;
    gNextSidePositive = !gNextSidePositive;
    return particle;
}

void DanceParticleSystem::Recycle(ParticleBase* particle) {
    mPool.GiveBack(std::unique_ptr<DanceParticle>(static_cast<DanceParticle*>(particle)));
}

void DanceParticleSystem::UpdatePosition(DanceParticle* particle, float dt) const {
    particle->size = particle->size > 0.0f ? particle->size + mSizeDelta * dt : 0.0f;
    dx::D3DXMATRIX m;
    dx::D3DXMatrixTransformation(&m, nullptr, nullptr, nullptr, nullptr, &particle->rotation,
                                 &particle->origin);
    // The position is worked out anew from the origin and rotation captured at emission, not from
    // the last position. A size of 5 on side -1 gives the offset (0, -5, 0), which is rotated and
    // then moved to the origin point.
    const dx::D3DXVECTOR3 offset(0.0f, particle->side > 0 ? particle->size : -particle->size, 0.0f);
    dx::D3DXVec3TransformCoord(&particle->position, &offset, &m);
}

void DanceParticleSystem::UpdateColor(DanceParticle* particle) const {
    particle->color = mStartColor + mColorDelta * particle->age;
}

void DanceParticleSystem::DoRender() {
    RenderEngine* engine = Helper::GetRenderEngine();
    ParticleRender* render = engine ? engine->GetParticleRender() : nullptr;
    if (!render) return;
    const d3d::HRESULT hr = render->RenderQuad(mParticles);
    if (d3d::FAILED(hr))
        TV_LOG_DX_FAIL(hr, "Helper::GetRenderEngine()->GetParticleRender().RenderQuad(mParticles)");
}

}  // namespace tavlin
