/*
 * Builds counted 3D models from X files, either at once through LoadResource or in steps from a
 * document parsed beforehand. In the stepped path MakePrepareWork supplies the parsing,
 * FinishPrepared takes the result, and Build decodes one model per call until there are enough for
 * the waiting listeners. mDelivery is the state shared between the steps: it holds the parsed
 * document and the ready copies for one name, so Dup can serve listeners without reading the file
 * again. Code that replaces it puts the outer value back afterwards, since one load may start
 * inside another.
 */
#include "library/client/resource/Model3dLoader.h"

#include <filesystem>
#include <fstream>
#include <utility>

#include "library/client/resource/DecodeLimits.h"
#include "library/client/resource/LoadWorker.h"
#include "library/client/resource/Model3d.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/resource/ResourceNode.h"
#include "library/client/resource/ResourceNodeFactory.h"
#include "library/client/resource/SkinMeshStrategy.h"
#include "library/common/ClientOptions.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "library/xparser/XParser.h"

namespace tavlin {

namespace {

struct PreparedXFile : ResourceLoader::Prepared {
    XP::XParser::Document document;
};

}  // namespace

Model3d* Model3dLoader::LoadModel3dNotCache::Get(Model3dLoader& loader, const std::string& name) {
    const std::string path = loader.GetFullPath(loader.GetLocalPath(name));
    // A file that cannot be opened gives null here without a log entry.
    if (!std::ifstream(path, std::ios::binary).is_open()) return nullptr;
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(path, error);
    const int64_t written = std::filesystem::last_write_time(path, error).time_since_epoch().count();
    XP::XParser parser(XFileLimits(ClientOptions::Get()));
    // Inside a delivery this is the document already parsed, so several models of one file cost
    // one parse but a separate decode each.
    const XP::XParser::Document document = loader.ParsedFile(name, path, parser);
    auto* model = new Model3d;
    model->SetName(name);
    model->SetSourceStamp(size, written);
    const auto device = Helper::GetDevice();
    if (!parser.Decode(document, &model->GetContent(), device.Get())) {
        TV_LOG_ERROR("parse file " << FormatNameValue("filename", name) << "failed !!!");
        // Drops the first reference, which is the only one at this point, so the half-filled model
        // goes away.
        model->Release();
        return nullptr;
    }
    // The subclass builds its mesh tree here. The bone index does not exist yet, so an override
    // gets null from GetRootBone.
    loader.OnParsed(*model, name);
    model->CreateRootBone();
    // The caller receives the first reference and must release it or put it in a node.
    return model;
}

int64_t Model3dLoader::MaxFileSize() const { return mManager.GetSettings().maxXFileSize; }

void Model3dLoader::Init() {
    ResourceLoader::Init();
    mStrategy = std::make_unique<LoadModel3dNotCache>();
}

void Model3dLoader::Uninit() {
    // From here on Decode and LoadResource produce no model. The copies are raw pointers with a
    // reference each, so they must be released before the delivery is dropped.
    mStrategy.reset();
    ReleaseCopies();
    mDelivery.reset();
}

void Model3dLoader::Load(const std::string& name) {
    // The document starts out empty and not marked as parsed, so the first ParsedFile call for the
    // name reads the file and keeps the result for later copies in the same load.
    std::optional<Delivery> outer = std::exchange(mDelivery, Delivery{name, {}, false, {}});
    ResourceLoader::Load(name);
    mDelivery = std::move(outer);
}

XP::XParser::Document Model3dLoader::ParsedFile(const std::string& name, const std::string& path,
                                                XP::XParser& parser) {
    // The parsed mark makes an empty document count as an answer: a file that failed to parse
    // beforehand is not opened again. Without the mark, an empty document leads to another
    // attempt.
    if (mDelivery && mDelivery->name == name && (mDelivery->document || mDelivery->parsed)) return mDelivery->document;
    XP::XParser::Document document = parser.Open(path);
    if (mDelivery && mDelivery->name == name) mDelivery->document = document;
    return document;
}

ResourceLoader::PrepareWork Model3dLoader::MakePrepareWork(const std::string& name) {
    if (!mStrategy) return {};
    // Path and limits are captured by value, so the work does not touch the loader when it runs
    // later. The result exists even if the file does not open; its empty document then fails in
    // Build.
    return [path = GetFullPath(GetLocalPath(name)),
            limits = XFileLimits(ClientOptions::Get())]() -> std::unique_ptr<Prepared> {
        auto prepared = std::make_unique<PreparedXFile>();
        if (std::ifstream(path, std::ios::binary).is_open()) prepared->document = XP::XParser(limits).Open(path);
        return prepared;
    };
}

struct Model3dLoader::Building {
    std::string name;
    XP::XParser::Document document;
    std::vector<Model3d*> models;  // the load's first, then the copies; one reference each

    // Releases what was not handed over, for instance when a scheduled step is dropped before it
    // runs. Entries are null where a copy failed or was taken out.
    ~Building() {
        for (Model3d* model : models) {
            if (model) model->Release();
        }
    }
};

void Model3dLoader::FinishPrepared(const std::string& name, std::unique_ptr<Prepared> prepared) {
    auto building = std::make_shared<Building>();
    building->name = name;
    // A missing or foreign result leaves the document empty, and Decode marks it as parsed, so it
    // is not read from disk here.
    if (auto* parsed = dynamic_cast<PreparedXFile*>(prepared.get())) building->document = parsed->document;
    Build(building);
}

Model3d* Model3dLoader::Decode(const std::string& name, const XP::XParser::Document& document) {
    std::optional<Delivery> outer = std::exchange(mDelivery, Delivery{name, document, true, {}});
    Model3d* model = mStrategy ? mStrategy->Get(*this, name) : nullptr;
    mDelivery = std::move(outer);
    return model;
}

void Model3dLoader::Build(const std::shared_ptr<Building>& building) {
    const std::string& name = building->name;
    Model3d* model = Decode(name, building->document);
    // Only a failure of the first model fails the whole load. A failed copy is stored as null
    // below, so the count still grows and the steps come to an end.
    if (!model && building->models.empty()) {
        Report(name, nullptr);
        return;
    }
    building->models.push_back(model);
    // Several listeners each take a copy and the load's own model goes back; one takes the model.
    const size_t waiting = mManager.CountWaiting(name);
    // With 3 listeners waiting, 4 models are wanted: the first three calls each decode one and
    // schedule the next, and the fourth delivers. With one or none waiting, the first call
    // delivers. The number is read again on each call, as listeners may come and go in between.
    const size_t wanted = waiting > 1 ? waiting + 1 : 1;
    LoadWorker* worker = mManager.GetLoadWorker();
    // Without a worker the delivery goes ahead with one model, and Dup decodes the rest from the
    // kept document.
    if (building->models.size() < wanted && worker) {
        worker->Continue(this, [this, building] { Build(building); });
        return;
    }
    ResourceNode* node = mNodeFactory->NewResource(name);
    // The reference of the first model moves into the node; null stays behind so that Building
    // does not release it too.
    PutSlot(*node, std::exchange(building->models.front(), nullptr));
    Delivery delivery{name, building->document, true, {}};
    delivery.copies.assign(building->models.begin() + 1, building->models.end());
    // The delivery now owns the copies, so the list must be empty before Building is destroyed.
    building->models.clear();
    std::optional<Delivery> outer = std::exchange(mDelivery, std::move(delivery));
    Report(name, node);
    // Copies that no Dup call took during the report are given back before the outer delivery
    // overwrites the list.
    ReleaseCopies();
    mDelivery = std::move(outer);
}

void Model3dLoader::ReleaseCopies() {
    if (!mDelivery) return;
    // The list is emptied before the releases, so a nested call cannot release the same copies
    // again.
    for (Model3d* left : std::exchange(mDelivery->copies, {})) {
        if (left) left->Release();
    }
}

ResourceNode* Model3dLoader::LoadResource(const std::string& name) {
    ResourceNode* node = mNodeFactory->NewResource(name);
    Model3d* model = mStrategy ? mStrategy->Get(*this, name) : nullptr;
    if (!model) {
        mManager.Recycle(node);
        return nullptr;
    }
    PutSlot(*node, model);
    return node;
}

void Model3dLoader::Dup(const ResourceNode& source, ResourceNode& destination) {
    const Model3d* model = GetSlot(source);
    if (!model) {
        TV_LOG_ERROR("invalid arg");
        return;
    }
    // A ready copy is used up by one listener. If it is null because its decode failed, the
    // destination is left as it was.
    if (mDelivery && mDelivery->name == model->GetName() && !mDelivery->copies.empty()) {
        Model3d* copy = mDelivery->copies.front();
        mDelivery->copies.erase(mDelivery->copies.begin());
        if (copy) PutSlot(destination, copy);
        return;
    }
    ResourceNode* copy = LoadResource(model->GetName());
    if (!copy) return;
    // Each duplicate is a model of its own, with its own pose. The temporary node gives its model
    // up before it is recycled.
    PutSlot(destination, TakeSlot(*copy));
    mManager.Recycle(copy);
}

void Model3dLoader::ReleaseResource(ResourceNode& node) {
    node.SetModel3d(nullptr);
}

bool Model3dLoader::GenSkinMesh(Model3d& model) {
    // Without an engine strategy the meshes stay as the container step made them, and the result
    // is still true.
    if (SkinMeshStrategy* strategy = GetEngineSkinMeshStrategy()) strategy->GenSkinMesh(&model);
    return true;
}

// The three slot methods let the shared loading code work on whichever node field a subclass uses.
// Putting or taking moves the model's reference, while this one merely looks.
Model3d* Model3dLoader::GetSlot(const ResourceNode& node) const {
    return node.GetModel3d();
}

Model3d* Model3dLoader::TakeSlot(ResourceNode& node) const {
    return node.TakeModel3d();
}

void Model3dLoader::PutSlot(ResourceNode& node, Model3d* model) const {
    node.SetModel3d(model);
}

void MeshLoader::OnParsed(Model3d& model, const std::string& name) {
    // The container comes first: the strategy needs its leaves, and building them clears the mark
    // of the former strategy.
    model.GenContainer(name);
    GenSkinMesh(model);
}

void BoundingMeshLoader::OnParsed(Model3d& model, const std::string& name) {
    model.GenBoundingContainer(name);
    GenSkinMesh(model);
}

// Camera models sit in a separate field of the node, so the inherited LoadResource and Dup serve
// them unchanged.
Model3d* CameraLoader::GetSlot(const ResourceNode& node) const {
    return node.GetCameraModel();
}

Model3d* CameraLoader::TakeSlot(ResourceNode& node) const {
    return node.TakeCameraModel();
}

void CameraLoader::PutSlot(ResourceNode& node, Model3d* model) const {
    node.SetCameraModel(model);
}

}  // namespace tavlin
