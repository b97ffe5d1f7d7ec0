/*
 * Draws a trail of fading spheres for diagnosis. The effect and its started balls are registered
 * for updates through Helper; on its own update the effect stops and pools the faded balls at the
 * front of its list, then, while emitting, adds a new one and draws the list. Balls fade at the
 * same rate and join at the back, so the oldest is in front and collecting can end at the first
 * active one.
 */
#include "library/client/scene/TestEffect.h"

#include "library/client/resource/Model3d.h"
#include "library/common/Helper.h"
#include "library/xparser/Bone.h"
#include "platform/d3d/Device.h"
#include "platform/dx/Sphere.h"

namespace tavlin {

namespace {

constexpr float kFadeStep = 0.04f;

dx::D3DXMATRIX Identity() {
    dx::D3DXMATRIX identity;
    dx::D3DXMatrixIdentity(&identity);
    return identity;
}

}  // namespace

Ball::Ball() : mWorld(Identity()) {
    const d3d::D3DCOLORVALUE white{1, 1, 1, 1};
    mMaterial.Diffuse = mMaterial.Ambient = mMaterial.Specular = mMaterial.Emissive = white;
    mMaterial.Power = 1;
    if (auto device = Helper::GetDevice()) dx::D3DXCreateSphere(device.Get(), 5.0f, 12, 12, &mMesh, nullptr);
}

Ball::~Ball() { Stop(); }

void Ball::Start(const dx::D3DXMATRIX& world) {
    mWorld = world;
    mMaterial.Diffuse.a = 1;
    mActive = true;
    Helper::AddUpdatable(this);
}

// Only ends the updates: mActive stays as it is, and Start sets both it and the alpha anew for a
// ball from the pool.
void Ball::Stop() { Helper::RemoveUpdatable(this); }

void Ball::Update(uint32_t, uint32_t) {
    if (mActive && mMaterial.Diffuse.a > 0) {
        mMaterial.Diffuse.a -= kFadeStep;
    } else {
        mActive = false;
    }
}

void Ball::Render() {
    if (!mActive || !mMesh) return;
    auto device = Helper::GetDevice();
    if (!device) return;
    device->SetRenderState(d3d::D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(d3d::D3DRS_SRCBLEND, d3d::D3DBLEND_SRCALPHA);
    device->SetRenderState(d3d::D3DRS_DESTBLEND, d3d::D3DBLEND_INVSRCALPHA);
    device->SetTexture(0, nullptr);
    device->SetMaterial(&mMaterial);
    device->SetTransform(d3d::D3DTS_WORLD, &mWorld);
    mMesh->DrawSubset(0);
}

TestEffect::TestEffect() { Helper::AddUpdatable(this); }

TestEffect::~TestEffect() {
    Helper::RemoveUpdatable(this);
    for (std::unique_ptr<Ball>& ball : mActiveBalls) {
        ball->Stop();
        mBalls.GiveBack(std::move(ball));
    }
    mActiveBalls.clear();
}

XP::Bone* TestEffect::SetFollowBone(Model3d* model, const std::string& boneName) {
    XP::Bone* bone = model ? model->FindBone(boneName) : nullptr;
    // Keeps the address, not a copy, so new balls follow the moving bone; the bone must outlive
    // its use here.
    if (bone) mFollow = &bone->mCombinedTransform;
    return bone;
}

void TestEffect::Update(uint32_t, uint32_t) {
    while (!mActiveBalls.empty() && !mActiveBalls.front()->IsActive()) {
        mActiveBalls.front()->Stop();
        mBalls.GiveBack(std::move(mActiveBalls.front()));
        mActiveBalls.pop_front();
    }
    // With emission off, the balls already out are still collected but not drawn from here.
    if (!mEmitting) return;
    mActiveBalls.push_back(mBalls.Take());
    mActiveBalls.back()->Start(mFollow ? *mFollow : Identity());
    RenderBalls();
}

void TestEffect::RenderBalls() {
    for (const std::unique_ptr<Ball>& ball : mActiveBalls) ball->Render();
}

}  // namespace tavlin
