// A figure-size skinned mesh (a tube of about 4,000 triangles on a chain of 20 bones, two influences per
// vertex) posed every frame and drawn into a 480x360 target through the 2x supersampling pass (a
// 960x720 target reduced by a linear stretch), through each skinning strategy, beside the same
// triangles drawn with static vertices, all interleaved on one core; reports each strategy's median CPU
// time and the indexed/static ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "bench/BenchSupport.h"
#include "library/client/render/SkinningStrategies.h"
#include "library/client/resource/SkinningData.h"
#include "tests/library/client/resource/SkinnedFigure.h"

namespace {

using namespace tavlin;
using tavlin::test::DeviceHook;
using tavlin::test::MakeTubeRecord;
using tavlin::test::SkinnedFigure;

constexpr d3d::UINT kWidth = 480, kHeight = 360;
constexpr int kBones = 20, kRings = 100, kSegments = 20;  // 2 x 100 x 20 = 4,000 triangles
constexpr float kBend = 0.04f;                           // radians at every joint

XP::SkinMesh* Tube(d3d::IDirect3DDevice9* device) {
    return MakeTubeRecord(device, kRings, kSegments, kBones, 1.5f, 0, {{nullptr, {0.9f, 0.7f, 0.5f, 1.0f}}});
}

// The two targets of a frame: the supersampling target with its depth surface, and the target.
class Pass {
public:
    explicit Pass(d3d::IDirect3DDevice9* device) : mDevice(device) {
        device->CreateRenderTarget(2 * kWidth, 2 * kHeight, d3d::D3DFMT_A8R8G8B8, d3d::D3DMULTISAMPLE_NONE, 0,
                                   d3d::FALSE, &mMultiSample, nullptr);
        device->CreateDepthStencilSurface(2 * kWidth, 2 * kHeight, d3d::D3DFMT_D16, d3d::D3DMULTISAMPLE_NONE, 0,
                                          d3d::TRUE, &mDepth, nullptr);
        device->CreateRenderTarget(kWidth, kHeight, d3d::D3DFMT_A8R8G8B8, d3d::D3DMULTISAMPLE_NONE, 0, d3d::FALSE,
                                   &mTarget, nullptr);
    }
    ~Pass() {
        mDevice->SetRenderTarget(0, nullptr);
        mDevice->SetDepthStencilSurface(nullptr);
    }
    void Begin() {
        mDevice->SetRenderTarget(0, mMultiSample.Get());
        mDevice->SetDepthStencilSurface(mDepth.Get());
    }
    void Reduce() {
        mDevice->StretchRect(mMultiSample.Get(), nullptr, mTarget.Get(), nullptr, d3d::D3DTEXF_LINEAR);
    }

private:
    d3d::IDirect3DDevice9* mDevice;
    d3d::ComPtr<d3d::IDirect3DSurface9> mMultiSample, mDepth, mTarget;
};

template <class Strategy>
void Skinned(benchmark::State& state) {
    DeviceHook hook;
    Strategy strategy(hook.device);
    SkinnedFigure figure(strategy, kBones, {Tube(hook.device.Get())});
    Pass pass(hook.device.Get());
    for (auto _ : state) {
        figure.Pose(kBend);
        pass.Begin();
        figure.Draw(hook.device.Get(), strategy, static_cast<float>(kWidth) / kHeight);
        pass.Reduce();
    }
    state.counters["triangles"] = 2.0 * kRings * kSegments;
}

// The same posed triangles with static vertices: skinned on the processor at the first frame only,
// then drawn as they are.
class StaticDraw : public SoftwareSkinning {
public:
    using SoftwareSkinning::SoftwareSkinning;
    using SkinMeshStrategy::DrawMesh;
    void DrawMesh(MeshNode* node) override {
        if (!mPosed) {
            SoftwareSkinning::DrawMesh(node);
            mPosed = true;
            return;
        }
        for (const dx::D3DXATTRIBUTERANGE& range : node->GetSkinningData()->mAttributeTable) {
            SetAttribute(node, range.AttribId, true);
            node->GetSkinningData()->skinMesh->DrawSubset(range.AttribId);
        }
    }

private:
    bool mPosed = false;
};

void IndexSkinningFrame(benchmark::State& state) { Skinned<IndexSkinning>(state); }
void NonIndexSkinningFrame(benchmark::State& state) { Skinned<NonIndexSkinning>(state); }
void SoftwareSkinningFrame(benchmark::State& state) { Skinned<SoftwareSkinning>(state); }
void StaticVerticesFrame(benchmark::State& state) { Skinned<StaticDraw>(state); }

constexpr int kRuns = 7;
constexpr int64_t kFramesPerRun = 50;

}  // namespace

int main(int argc, char** argv) {
    const int core = bench::PinToOneCore();
    benchmark::Initialize(&argc, argv);
    bench::RegisterInterleaved("",
                               {{"IndexSkinningFrame", IndexSkinningFrame},
                                {"StaticVerticesFrame", StaticVerticesFrame},
                                {"NonIndexSkinningFrame", NonIndexSkinningFrame},
                                {"SoftwareSkinningFrame", SoftwareSkinningFrame}},
                               kRuns, kFramesPerRun);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\npinned to core %d; medians of interleaved runs of %lld frames, CPU time of the process\n", core,
                static_cast<long long>(kFramesPerRun));
    std::printf("%d triangles, %d bones at %ux%u (2x supersampled): non-indexed %.2f ms, software %.2f ms\n",
                2 * kRings * kSegments, kBones, kWidth, kHeight, reporter.MedianCpuTime("NonIndexSkinningFrame"),
                reporter.MedianCpuTime("SoftwareSkinningFrame"));
    bench::PrintComparison(reporter, "skinned frame", "IndexSkinningFrame", "StaticVerticesFrame", "at most 1.25");
    benchmark::Shutdown();
    return 0;
}
