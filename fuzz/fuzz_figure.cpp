// A figure's role model driven by a script: which items are added and removed, what each
// configuration says, and in which order loads arrive or fail all come from the input. A run that
// answers every load must end with a notice (34 loaded, 35 changed or 36 failed).
// With the first byte odd, a preload instead: item records, configuration texts on disk and the
// outcome of every download come from the input; the preload must give exactly one verdict.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/client/net/DownloadCallback.h"
#include "library/client/net/ItemInfo.h"
#include "library/client/resource/PreloadRegistry.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/resource/ResourcePreloadManager.h"
#include "library/client/resource/ResourcePreloader.h"
#include "library/client/resource/ResourceServices.h"
#include "library/common/ClientScheduler.h"
#include "library/client/resource/CheckBoundPred.h"
#include "library/client/resource/RoleSpriteModel.h"
#include "library/client/resource/SpriteEvent.h"
#include "tests/library/client/resource/RecordingOwner.h"
#include "tests/library/client/resource/ScriptedFigureResources.h"
#include "tests/library/common/FakeClock.h"
#include "tests/support/TempFolder.h"

namespace {

using tavlin::test::RecordingOwner;
using tavlin::test::ScriptedFigureResources;

// Takes the vectors that CalcBound hands over and drops them, so the bound calculation runs
// without its result being judged.
class NoBound : public tavlin::CheckBoundPred {
public:
    void operator()(const dx::D3DXVECTOR3*) override {}
};

// The list is short so that additions, deletions and answers often meet on the same name, which
// long random strings would hardly ever do.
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

// The folder is created on the first call and shared by later runs in the process, so files stay
// until something deletes them. Callers append relative names directly, without adding a
// separator.
const std::string& Folder() {
    static const tavlin::test::TempFolder folder("tavlin-fuzz-figure");  // this process's, removed at its end
    return folder.Path();
}

// The application side of a preload: a scheduler over a fake clock, the fuzz folder as program
// folder, downloads kept until the script answers them.
class PreloadServices : public tavlin::ResourceServices {
public:
    // The listener is borrowed, not owned: it has to be alive when RunPreload answers the
    // download.
    struct Download {
        std::string localPath;
        tavlin::DownloadCallbackListener* listener;
    };
    // The period of 33 equals the step that RunPreload passes to Tick; change the two together.
    PreloadServices() {
        clock.SetPeriod(33);
        clock.Start();
    }
    // The start is one frame ahead of the clock: a task scheduled at frame 5 is due at frame 6.
    // Tasks run from RunPreload's ExecuteTick, not from inside this call.
    int32_t ScheduleFrameTask(tavlin::ITask& task) override {
        int32_t id = 0;
        scheduler.ScheduleTask(tavlin::TaskInfo::Type::Frame, &task, tavlin::ClientScheduler::kDefaultPriority,
                               clock.GetFrames() + 1, 0, 1, 0, &id, false, false);
        return id;
    }
    // An id of 0 means no task. Resetting the caller's id makes a second call harmless to a task
    // that has since been scheduled.
    void TerminateTask(int32_t& id) override {
        if (id != 0) scheduler.TerminateTask(id);
        id = 0;
    }
    // Returning true only says that the request was taken. The listener is called later from
    // RunPreload's loop, so the requester never gets its answer while still inside this call.
    bool DownloadResource(const std::string&, const std::string& localPath,
                          tavlin::DownloadCallbackListener& listener) override {
        downloads.push_back({localPath, &listener});
        return true;
    }
    std::string GetAppDirectory() override { return Folder(); }
    void ShowChecksumError(const std::string&) override {}

    // The clock has to be declared before the scheduler, because members are built in declaration
    // order and the scheduler is given the clock.
    tavlin::test::FakeClock clock;
    tavlin::ClientScheduler scheduler{clock};
    std::deque<Download> downloads;
};

// Success and failure count alike, since the input decides which one is right. What matters is the
// total: 0 keeps RunPreload ticking, and a second verdict shows up as 2.
class Verdicts : public tavlin::IResourcePreloadManagerListener {
public:
    void OnPreloadDone() override { ++count; }
    void OnPreloadFailed() override { ++count; }
    int count = 0;
};

const char* const kWords[] = {"Image", "Bone", "Mesh", "Animation", "Camera", "Texture", "Bounding", "Cfg", "Sound", "x"};
// Besides plain names there are a parent path, an absolute path and an empty name, so records and
// configuration keys also carry names that are not simple files.
const char* const kFiles[] = {"a.cfg", "b.cfg", "001_a.cfg", "t.tga", "m.x", "../up.x", "/abs.x", "s.wav", ""};

std::string PickFile(FuzzedDataProvider& in) { return kFiles[in.ConsumeIntegralInRange<size_t>(0, std::size(kFiles) - 1)]; }

// A configuration text of sections and keys chosen by the input, or raw bytes.
std::string ConfigText(FuzzedDataProvider& in) {
    // When the input has run out, ConsumeBool gives false and the line count below gives 0, so the
    // text comes out empty.
    if (in.ConsumeBool()) return in.ConsumeRandomLengthString(300);
    std::string text;
    // Each line is either a section or a key with up to 8 bytes of value, for example "[Mesh]"
    // followed by "a.cfg=zz". Keys may come before any section, and sections may repeat or stay
    // empty.
    for (int line = in.ConsumeIntegralInRange<int>(0, 12); line > 0; --line) {
        if (in.ConsumeBool()) {
            text += std::string("[") + kWords[in.ConsumeIntegralInRange<size_t>(0, std::size(kWords) - 1)] + "]\n";
        } else {
            text += PickFile(in) + "=" + in.ConsumeRandomLengthString(8) + "\n";
        }
    }
    return text;
}

void RunPreload(FuzzedDataProvider& in) {
    // The folder outlives a run, so the last run's files are deleted first; otherwise the same
    // input could behave differently depending on what ran before it.
    std::filesystem::remove_all(Folder() + "res");
    std::filesystem::create_directories(Folder() + "res/cfg");
    // Each of the three configurations is present or absent by the input's choice.
    for (const char* name : {"a.cfg", "b.cfg", "001_a.cfg"}) {
        if (in.ConsumeBool()) std::ofstream(Folder() + "res/cfg/" + name, std::ios::binary) << ConfigText(in);
    }
    PreloadServices services;
    tavlin::ResourceSettings settings;
    settings.useCheckSum = false;
    settings.useCheckDate = in.ConsumeBool();
    // Services and verdicts are declared outside the block because the manager and the preload
    // hold on to them and must be gone first.
    Verdicts verdicts;
    {
        std::shared_ptr<tavlin::ResourceManager> manager = tavlin::ResourceManager::Create(services, settings);
        tavlin::InstallPreloaders(*manager);
        manager->Init();
        tavlin::PreloadRegistry::Install();
        {
            tavlin::ResourcePreloadManager preload(*manager, verdicts);
            // There is always at least one record, so the verdict demanded at the end is never
            // asked of an empty preload.
            for (int records = in.ConsumeIntegralInRange<int>(1, 4); records > 0; --records) {
                tavlin::ItemInfo record;
                record.itemType = in.ConsumeIntegralInRange<int32_t>(0, 13);
                record.part = in.ConsumeIntegralInRange<int32_t>(0, 13);
                record.extra = in.ConsumeIntegralInRange<int32_t>(0, 3);
                record.resName = PickFile(in);
                record.checksum = "001=x";
                record.string3 = in.ConsumeBool() ? "2001-02-03 04:05:06" : "";
                preload.AddItem(record, 1);
            }
            preload.Start();
            // The loop ends at the first verdict or after 300 ticks. A preload that never finishes
            // leaves the count at 0 and fails the check below instead of hanging the run.
            for (int tick = 0; tick < 300 && verdicts.count == 0; ++tick) {
                services.clock.Tick(33);
                services.scheduler.ExecuteTick();
                // Requests made while answering are served in the same tick. The count is not
                // looked at here, so a verdict given twice during these answers is still noticed.
                while (!services.downloads.empty()) {
                    // The entry is copied and removed before the listener is called, because the
                    // callback may request another download and so change the queue.
                    const PreloadServices::Download download = services.downloads.front();
                    services.downloads.pop_front();
                    // With the input used up this is false, so remaining downloads fail and the
                    // preload can still come to an end.
                    if (in.ConsumeBool()) {
                        // The stream does not create folders, so the parents of the local path
                        // have to exist before the file is opened.
                        std::filesystem::create_directories(std::filesystem::path(Folder() + download.localPath).parent_path());
                        std::ofstream(Folder() + download.localPath, std::ios::binary) << ConfigText(in);
                        download.listener->OnSucceed(download.localPath);
                    } else {
                        download.listener->OnFailed(download.localPath);
                    }
                }
            }
        }
        // The preload has been destroyed by the brace above, so the registry and the manager are
        // taken down only after their user is gone.
        tavlin::PreloadRegistry::Clear();
        manager->Exit();
    }
    if (verdicts.count != 1) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // FuzzedDataProvider takes integers from the end of the data, so in a hand-made seed the
    // deciding byte is the last one: 0x03 there runs a preload, 0x04 a figure script.
    if (in.ConsumeIntegral<uint8_t>() & 1) {
        RunPreload(in);
        return 0;
    }
    // The model gets the owner and the resources by address or reference, so both are declared
    // outside its block and outlive it.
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
                // Two of the twelve choices answer a request, so loads finish often enough for
                // later steps to meet a partly loaded model.
                case 6: {
                    if (resources.requests.empty()) break;
                    const auto& request =
                        resources.requests[in.ConsumeIntegralInRange<size_t>(0, resources.requests.size() - 1)];
                    // The name is copied because answering can remove the request, which would
                    // leave the reference pointing at nothing.
                    const std::string name = request.name;
                    // A request of type 5 gets its configuration text here, before the answer that
                    // delivers it.
                    if (request.type == 5) resources.configs[name] = in.ConsumeRandomLengthString(400);
                    resources.skeletons[name] = {"Bip01", "Bip01_R_Hand"};
                    in.ConsumeBool() ? resources.Answer(name) : resources.Fail(name);
                    break;
                }
                case 7: model.DelMesh(Name(in)); break;
                case 8: model.DelInteract(Name(in)); break;
                case 9: model.ApplyAnimation(in.ConsumeIntegral<uint16_t>(), Name(in), 0.5f); break;
                case 10: {
                    // These three can come at any step, so the model has to cope with them before
                    // its loads are complete.
                    NoBound bound;
                    model.Update();
                    model.CalcBound(bound);
                    model.Render();
                    break;
                }
                // Only the value 11 lands here. The results are ignored: the calls just have to
                // work in whatever state the script has left the model.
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
        // An answer can cause new requests, so the front is taken until none are left instead of
        // walking a fixed list. The cap of 2000 turns an endless chain into the abort below.
        for (int answers = 0; answers < 2000 && !resources.requests.empty(); ++answers) {
            resources.Answer(resources.requests.front().name);
        }
        if (!resources.requests.empty()) std::abort();  // loads kept spawning loads
        if (requested && !model.IsLoading()) {
            // With no event at all, 0 stands in. It is none of the three notices, so a run that
            // made requests and stayed silent aborts too.
            const int32_t last = owner.events.empty() ? 0 : owner.events.back().first;
            if (last != tavlin::SpriteEvent::RoleLoaded && last != tavlin::SpriteEvent::ChangeDone &&
                last != tavlin::SpriteEvent::LoadFailed) {
                std::abort();
            }
        }
    }
    return 0;
}
