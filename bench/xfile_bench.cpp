// The X reader on a figure-sized text file and on the sample binary walk, each beside assimp's X importer
// (no post-processing) on the same bytes, the two interleaved on one core; then skinning and posing the
// parsed figure.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "library/xparser/AnimationSet.h"
#include "library/xparser/Bone.h"
#include "library/xparser/SkinMesh.h"
#include "library/xparser/XContent.h"
#include "library/xparser/XParser.h"

namespace {

// Sixty rings over sixty bones put one ring level with each bone in the weight loop. kRings must
// stay above 1, since that loop divides by kRings - 1.
constexpr int kBones = 60;
constexpr int kRings = 60;
constexpr int kSegments = 50;  // 3,000 vertices, about 5,900 triangles
constexpr int kKeys = 40;

// Writes an identity matrix whose last row is the translation. The closing ";;" ends the number
// list and the matrix around it, so callers add just the separator that their own list needs.
void Matrix(std::ostringstream& out, float x, float y, float z) {
    out << "1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0,0.0," << x << ',' << y << ',' << z << ",1.0;;";
}

// The faces of the cylinder: one quad between each pair of neighbouring rings and segments.
void Quads(std::ostringstream& out) {
    // The count comes first and must match the loops: 59 * 50 = 2,950 quads.
    out << (kRings - 1) * kSegments << ";\n";
    for (int r = 0; r + 1 < kRings; ++r) {
        for (int s = 0; s < kSegments; ++s) {
            const int a = r * kSegments + s;
            // The modulo closes the cylinder: at s = 49 in ring 0, a is 49 and b wraps to 0,
            // giving the quad 49,0,50,99.
            const int b = r * kSegments + (s + 1) % kSegments;
            // Entries are parted by ";," and the final one ends the list with ";;", so the test
            // must pick out exactly the last quad, 2949,2900,2950,2999.
            out << "4;" << a << ',' << b << ',' << b + kSegments << ',' << a + kSegments
                << (r + 2 == kRings && s + 1 == kSegments ? ";;\n" : ";,\n");
        }
    }
}

// A figure-sized text X file: a chain of bones, a skinned cylinder with normals and texture coordinates,
// and one animation set with matrix keys for every bone; numbers as exporters write them (six decimals).
std::string FigureFile() {
    std::ostringstream out;
    // Fixed notation keeps tiny values, such as a cosine near a quarter turn, from being written
    // with an exponent.
    out << std::fixed << std::setprecision(6);
    out << "xof 0303txt 0032\n";
    // The frames are left open here, so each bone nests in the one before and the mesh ends up
    // inside the last. The closing braces follow after the mesh.
    for (int b = 0; b < kBones; ++b) {
        out << "Frame Bone" << b << " {\n FrameTransformMatrix { ";
        Matrix(out, 0.0f, 1.0f, 0.0f);
        out << " }\n";
    }
    const int vertices = kRings * kSegments;
    out << "Mesh Body {\n" << vertices << ";\n";
    for (int r = 0; r < kRings; ++r) {
        for (int s = 0; s < kSegments; ++s) {
            const float a = 6.2831853f * s / kSegments;
            out << std::cos(a) << ';' << r * 0.5f << ';' << std::sin(a) << (r + 1 == kRings && s + 1 == kSegments ? ";;\n" : ";,\n");
        }
    }
    Quads(out);
    out << "MeshNormals {\n" << vertices << ";\n";
    for (int v = 0; v < vertices; ++v) {
        const float a = 6.2831853f * (v % kSegments) / kSegments;
        out << std::cos(a) << ";0.0;" << std::sin(a) << (v + 1 == vertices ? ";;\n" : ";,\n");
    }
    // The normals reuse the position faces unchanged. That works because one normal is written per
    // vertex, in the same order.
    Quads(out);
    out << "}\nMeshTextureCoords {\n" << vertices << ";\n";
    for (int v = 0; v < vertices; ++v) out << (v % kSegments) * 0.02f << ';' << (v / kSegments) * 0.016f << (v + 1 == vertices ? ";;\n" : ";,\n");
    out << "}\nMeshMaterialList { 1; 1; 0;; Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }\n";
    // The leading 2 is the most bones a vertex may have; the loop below keeps to it by naming a
    // vertex just for the bones at below and below + 1.
    out << "XSkinMeshHeader { 2; 4; " << kBones << "; }\n";
    // Each ring follows the two bones nearest to it.
    for (int b = 0; b < kBones; ++b) {
        std::vector<int> influenced;
        std::vector<float> weights;
        for (int v = 0; v < vertices; ++v) {
            // Maps the ring number onto the bone chain. With equal counts, ring 7 gives 7 * 59 /
            // 59 = 7, so t is 0: Bone7 lists it with weight 1 and Bone8 with weight 0. The last
            // ring has no bone above it and is listed once.
            const float place = (v / kSegments) * float(kBones - 1) / (kRings - 1);
            const int below = static_cast<int>(place);
            const float t = place - below;
            if (below == b) {
                influenced.push_back(v);
                weights.push_back(1.0f - t);
            } else if (below + 1 == b) {
                influenced.push_back(v);
                weights.push_back(t);
            }
        }
        // The name ties the weights to the frame written above. Indices and weights follow as two
        // lists in matching order, and the closing semicolon comes with the last element, so a
        // bone without vertices would leave its lists unclosed.
        out << "SkinWeights { \"Bone" << b << "\"; " << influenced.size() << ";\n";
        for (size_t i = 0; i < influenced.size(); ++i) out << influenced[i] << (i + 1 == influenced.size() ? ";\n" : ",");
        for (size_t i = 0; i < weights.size(); ++i) out << weights[i] << (i + 1 == weights.size() ? ";\n" : ",");
        // Bone b is offset by b units down; for bone 0 the negated float prints as -0.000000,
        // which a reader has to accept as a number.
        Matrix(out, 0.0f, -float(b), 0.0f);
        out << " }\n";
    }
    out << "}\n";
    // Closes the nested frames, one brace per bone, so that the animation set stands at the top
    // level.
    for (int b = 0; b < kBones; ++b) out << "}\n";
    out << "AnimationSet Walk {\n";
    for (int b = 0; b < kBones; ++b) {
        out << " Animation { {Bone" << b << "} AnimationKey { 4; " << kKeys << ";\n";
        // Key times run from 0 to 39 * 33 = 1287 in rising order, while the bone slides 0.01 along
        // x per key.
        for (int k = 0; k < kKeys; ++k) {
            out << k * 33 << ";16;";
            Matrix(out, 0.01f * k, 1.0f, 0.0f);
            out << (k + 1 == kKeys ? ";\n" : ",\n");
        }
        out << " } }\n";
    }
    out << "}\n";
    return out.str();
}

// Meshes only remember their device, and the file names no texture: a placeholder will do.
d3d::IDirect3DDevice9* Device() {
    // Just the address matters: it is not null, and being static it outlives any content that
    // stores it. Nothing may call through this pointer.
    static char placeholder;
    return reinterpret_cast<d3d::IDirect3DDevice9*>(&placeholder);
}

const std::string& TheFigureFile() {
    static const std::string file = FigureFile();
    return file;
}

constexpr int kRuns = 9;
constexpr int64_t kParses = 10;  // a run's iterations
constexpr int64_t kWalkParses = 60;

void ParseFigure(benchmark::State& state) {
    const std::string& file = TheFigureFile();
    for (auto _ : state) {
        XP::XContent content;
        // A parse that succeeds but yields no skinned mesh counts as a failure too, so that
        // skipped work can't pass for speed.
        if (!XP::XParser().ParseMemory(file.data(), file.size(), &content, Device()) || content.mSkinMeshes.empty())
            state.SkipWithError("parse failed");
        // Teardown is inside the timed loop, as FreeScene is for assimp, so both sides pay for
        // freeing what they built.
        content.Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
    state.counters["file_kb"] = static_cast<double>(file.size()) / 1024.0;
}

// One importer for all runs, as a program that reads many files keeps one.
void AssimpImport(benchmark::State& state) {
    const std::string& file = TheFigureFile();
    static Assimp::Importer importer;
    for (auto _ : state) {
        // The "x" hint names the format, since bytes in memory have no file extension. The scene
        // belongs to the importer and must not be used after FreeScene.
        const aiScene* scene = importer.ReadFileFromMemory(file.data(), file.size(), 0, "x");
        if (!scene || scene->mNumMeshes == 0 || scene->mNumAnimations == 0) {
            state.SkipWithError(scene ? "assimp read no mesh or animation" : importer.GetErrorString());
            // SkipWithError does not leave a range-based loop by itself.
            break;
        }
        importer.FreeScene();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

// The sample walk, a binary file of animation keys as the figures load it.
const std::string& TheWalkFile() {
    // A file that can't be opened gives an empty string and no error here; the checks for
    // animations in the two walk benchmarks have to catch it.
    static const std::string file = [] {
        std::ifstream in(TAVLIN_SAMPLE_WALK, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return file;
}

void ParseWalk(benchmark::State& state) {
    const std::string& file = TheWalkFile();
    for (auto _ : state) {
        XP::XContent content;
        if (!XP::XParser().ParseMemory(file.data(), file.size(), &content, Device()) ||
            content.mAnimationSets.empty())
            state.SkipWithError("parse failed");
        content.Release();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

void AssimpWalk(benchmark::State& state) {
    const std::string& file = TheWalkFile();
    static Assimp::Importer importer;
    for (auto _ : state) {
        const aiScene* scene = importer.ReadFileFromMemory(file.data(), file.size(), 0, "x");
        if (!scene || scene->mNumAnimations == 0) {
            state.SkipWithError(scene ? "assimp read no animation" : importer.GetErrorString());
            break;
        }
        importer.FreeScene();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

void BM_SkinVertices(benchmark::State& state) {
    const std::string file = FigureFile();
    XP::XContent content;
    XP::XParser().ParseMemory(file.data(), file.size(), &content, Device());
    // Using at() makes a parse without a mesh throw instead of reading past the end.
    XP::SkinMesh& mesh = *content.mSkinMeshes.at(0);
    std::vector<dx::D3DXMATRIX> bones(mesh.mSkinInfo->GetNumBones());
    for (size_t b = 0; b < bones.size(); ++b) dx::D3DXMatrixRotationY(&bones[b], 0.01f * b);
    void* in = nullptr;
    void* out = nullptr;
    // Both buffers stay locked across the whole loop, so locking is not measured. The pointers
    // hold until the unlocks, which must come before Release.
    mesh.mMesh->LockVertexBuffer(0, &in);
    mesh.mSkinningWorkMesh->LockVertexBuffer(0, &out);
    for (auto _ : state) {
        mesh.mSkinInfo->UpdateSkinnedMesh(bones.data(), nullptr, in, out);
        benchmark::DoNotOptimize(out);
    }
    mesh.mSkinningWorkMesh->UnlockVertexBuffer();
    mesh.mMesh->UnlockVertexBuffer();
    // Items are vertices, so the reported rate is vertices per second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * mesh.mMesh->GetNumVertices()));
    content.Release();
}
BENCHMARK(BM_SkinVertices);

void BM_PoseSet(benchmark::State& state) {
    const std::string file = FigureFile();
    XP::XContent content;
    XP::XParser().ParseMemory(file.data(), file.size(), &content, Device());
    XP::RootBone root;
    for (XP::Bone* bone : content.mRootBones) root.AddChild(bone);
    XP::AnimationSet& set = *content.mAnimationSets.at(0);
    // Bones must be mapped before SetTime, which then has targets to pose.
    set.MapBone(&root);
    dx::D3DXMATRIX identity;
    dx::D3DXMatrixIdentity(&identity);
    uint32_t time = 0;
    for (auto _ : state) {
        set.SetTime(time, 1.0f);
        // Runs after SetTime to carry the new pose down the chain. One call is enough, because the
        // other bones all descend from the first.
        content.mRootBones[0]->UpdateHierarchy(identity);
        // Steps of 17 against keys 33 apart land mostly between keys: 17, 34, 51. The wrap needs a
        // set whose length is not zero.
        time = (time + 17) % set.mLength;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * set.mBoneAnimations.size()));
    // The content owns the bones, so the root lets go of them before Release and is not left with
    // dangling children.
    root.mChildren.clear();
    content.Release();
}
BENCHMARK(BM_PoseSet);

}  // namespace

int main(int argc, char** argv) {
    const int core = bench::PinToOneCore();
    benchmark::Initialize(&argc, argv);
    TheFigureFile();
    TheWalkFile();
    // Interleaving spreads drift in machine speed over both parsers. The names given here are the
    // ones PrintComparison is asked for later.
    bench::RegisterInterleaved("", {{"ParseFigure", ParseFigure}, {"AssimpImport", AssimpImport}}, kRuns, kParses);
    bench::RegisterInterleaved("", {{"ParseWalk", ParseWalk}, {"AssimpWalk", AssimpWalk}}, kRuns,
                               kWalkParses);
    bench::RatioReporter reporter;
    // Also runs the skinning and posing benchmarks registered by macro. The comparisons below read
    // the reporter, so they must come after this.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\npinned to core %d; the figure file %.0f KB, %lld parses a run\n", core,
                TheFigureFile().size() / 1024.0, static_cast<long long>(kParses));
    bench::PrintComparison(reporter, "X reader against assimp", "ParseFigure", "AssimpImport", "at most 1.0");
    std::printf("the binary walk %.0f KB, %lld parses a run\n", TheWalkFile().size() / 1024.0,
                static_cast<long long>(kWalkParses));
    bench::PrintComparison(reporter, "X reader against assimp, binary walk", "ParseWalk", "AssimpWalk",
                           "at most 1.0");
    benchmark::Shutdown();
    return 0;
}
