#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/client/resource/LoaderPathKinds.h"
#include "library/client/resource/ResourceLoader.h"
#include "library/xparser/XParser.h"

namespace tavlin {

class Model3d;

// X files of bones, meshes, animations, cameras and bounding meshes, each decoded into a fresh Model3d
// on every load (there is no cache of 3D models): the kind's step prepares the model, then its root
// bone is built. The node holds the one reference the loader gives. While one load serves its
// listeners, their copies are decoded from the file that load parsed. With the load worker the file
// is parsed there, and the models (the load's and one for each listener then waiting, when several
// wait) are decoded one per step, so a tick's budget can stop between them.
class Model3dLoader : public ResourceLoader {
public:
    // How a model is had for a name.
    class LoadModel3dStrategy {
    public:
        virtual ~LoadModel3dStrategy() = default;
        // A new model, or null.
        virtual Model3d* Get(Model3dLoader& loader, const std::string& name) = 0;
    };
    // Decodes the file anew on every call.
    class LoadModel3dNotCache : public LoadModel3dStrategy {
    public:
        Model3d* Get(Model3dLoader& loader, const std::string& name) override;
    };

    using ResourceLoader::ResourceLoader;

    void Init() override;
    void Uninit() override;
    void Load(const std::string& name) override;
    int64_t MaxFileSize() const override;
    bool UsesLoadWorker() const override { return true; }
    ResourceNode* LoadResource(const std::string& name) override;
    // A second copy of the source's model, decoded again, in the destination's slot.
    void Dup(const ResourceNode& source, ResourceNode& destination) override;
    void ReleaseResource(ResourceNode& node) override;
    // The kind's step after a successful parse.
    virtual void OnParsed(Model3d&, const std::string&) {}
    // Converts the model's leaves with the render engine's skinning strategy (when there is one).
    bool GenSkinMesh(Model3d& model);
    // The named file (at path) parsed: the one the running load parsed, else read anew. Null when
    // it cannot be parsed.
    XP::XParser::Document ParsedFile(const std::string& name, const std::string& path, XP::XParser& parser);

protected:
    // Parses the file into its document.
    PrepareWork MakePrepareWork(const std::string& name) override;
    // Decodes the model from the parsed document, which also serves the listeners' copies.
    void FinishPrepared(const std::string& name, std::unique_ptr<Prepared> prepared) override;
    // The slot of the node the kind's model lives in.
    virtual Model3d* GetSlot(const ResourceNode& node) const;
    virtual Model3d* TakeSlot(ResourceNode& node) const;
    virtual void PutSlot(ResourceNode& node, Model3d* model) const;

private:
    struct Delivery {
        std::string name;
        XP::XParser::Document document;
        bool parsed = false;           // the document is the file's, even when null: it is not parsed again
        std::vector<Model3d*> copies;  // made ahead for Dup, one reference each; null for a failed one
    };
    // A load whose file the worker parsed, its models decoded one per step.
    struct Building;
    void Build(const std::shared_ptr<Building>& building);
    // Drops the copies no listener took.
    void ReleaseCopies();
    // The strategy's model of the name from the document.
    Model3d* Decode(const std::string& name, const XP::XParser::Document& document);

    std::unique_ptr<LoadModel3dStrategy> mStrategy;
    std::optional<Delivery> mDelivery;  // the running load's file, while its listeners are served
};

class BoneLoader : public NetLoaderKind<Model3dLoader, ResourceDirType::Bone> {
public:
    using NetLoaderKind::NetLoaderKind;
};

class AnimationLoader : public NetLoaderKind<Model3dLoader, ResourceDirType::Animation> {
public:
    using NetLoaderKind::NetLoaderKind;
};

// Mesh models: the skin meshes become drawable leaves, then skinned meshes.
class MeshLoader : public NetLoaderKind<Model3dLoader, ResourceDirType::Mesh> {
public:
    using NetLoaderKind::NetLoaderKind;
    void OnParsed(Model3d& model, const std::string& name) override;
};

// Bounding models: the skin meshes become bounding leaves, then skinned meshes.
class BoundingMeshLoader : public NetLoaderKind<Model3dLoader, ResourceDirType::Bounding> {
public:
    using NetLoaderKind::NetLoaderKind;
    void OnParsed(Model3d& model, const std::string& name) override;
};

// Camera models live in the node's camera slot.
class CameraLoader : public NetLoaderKind<Model3dLoader, ResourceDirType::Camera> {
public:
    using NetLoaderKind::NetLoaderKind;

protected:
    Model3d* GetSlot(const ResourceNode& node) const override;
    Model3d* TakeSlot(ResourceNode& node) const override;
    void PutSlot(ResourceNode& node, Model3d* model) const override;
};

}  // namespace tavlin
