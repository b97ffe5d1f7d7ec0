// A figure's role model driven by a script: which items are added and removed, what each
// configuration says, and in which order loads arrive or fail all come from the input. A run that
// answers every load must end with a notice (34 loaded, 35 changed or 36 failed).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "library/client/net/ItemInfo.h"
#include "library/client/resource/CheckBoundPred.h"
#include "library/client/resource/RoleSpriteModel.h"
#include "library/client/resource/SpriteEvent.h"
#include "tests/library/client/resource/RecordingOwner.h"
#include "tests/library/client/resource/ScriptedFigureResources.h"

namespace {

using tavlin::test::RecordingOwner;
using tavlin::test::ScriptedFigureResources;

class NoBound : public tavlin::CheckBoundPred {
public:
    void operator()(const dx::D3DXVECTOR3*) override {}
};

const char* const kNames[] = {"a", "b", "b_c", "001_a", "x.x", "b_tail", "tail_b", "p_tail", "cfg"};

std::string Name(FuzzedDataProvider& in) { return kNames[in.ConsumeIntegralInRange<size_t>(0, std::size(kNames) - 1)]; }

tavlin::ItemInfo Item(FuzzedDataProvider& in, int32_t type) {
    tavlin::ItemInfo item;
    item.itemType = type;
    item.extra = in.ConsumeIntegralInRange<int32_t>(0, 1);
    item.resName = Name(in);
    item.checksum = "001=x";
    return item;
}

const std::string& Folder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavlin-fuzz-XXXXXX").string();
        return std::string(::mkdtemp(pattern.data())) + "/";
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    ScriptedFigureResources resources(Folder());
    RecordingOwner owner;
    {
        tavlin::RoleSpriteModel model(&owner, resources);
        for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step) {
            switch (in.ConsumeIntegralInRange<int>(0, 11)) {
                case 0: model.AddMesh(Item(in, 2)); break;
                case 1: model.AddBone(Item(in, 1)); break;
                case 2: model.AddAnimation(Item(in, 3)); break;
                case 3: model.LoadInteract(Item(in, in.ConsumeBool() ? 8 : 12)); break;
                case 4: model.SetFace(Name(in)); break;
                case 5:
                case 6: {
                    if (resources.requests.empty()) break;
                    const auto& request =
                        resources.requests[in.ConsumeIntegralInRange<size_t>(0, resources.requests.size() - 1)];
                    const std::string name = request.name;
                    if (request.type == 5) resources.configs[name] = in.ConsumeRandomLengthString(400);
                    resources.skeletons[name] = {"Bip01", "Bip01_R_Hand"};
                    in.ConsumeBool() ? resources.Answer(name) : resources.Fail(name);
                    break;
                }
                case 7: model.DelMesh(Name(in)); break;
                case 8: model.DelInteract(Name(in)); break;
                case 9: model.ApplyAnimation(in.ConsumeIntegral<uint16_t>(), Name(in), 0.5f); break;
                case 10: {
                    NoBound bound;
                    model.Update();
                    model.CalcBound(bound);
                    model.Render();
                    break;
                }
                default: {
                    std::string text;
                    model.GetTexturePath(text);
                    model.IsSameItem(Name(in), Name(in));
                    model.FindBone("Bip01", Name(in));
                    model.GetAnimationLength(Name(in));
                    break;
                }
            }
        }
        // Whatever is left arrives (configurations empty unless the script gave one).
        const bool requested = !resources.requests.empty() || !owner.events.empty();
        for (int answers = 0; answers < 2000 && !resources.requests.empty(); ++answers) {
            resources.Answer(resources.requests.front().name);
        }
        if (!resources.requests.empty()) std::abort();  // loads kept spawning loads
        if (requested && !model.IsLoading()) {
            const int32_t last = owner.events.empty() ? 0 : owner.events.back().first;
            if (last != tavlin::SpriteEvent::RoleLoaded && last != tavlin::SpriteEvent::ChangeDone &&
                last != tavlin::SpriteEvent::LoadFailed) {
                std::abort();
            }
        }
    }
    return 0;
}
