#pragma once

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/client/resource/ConfigContent.h"
#include "library/client/resource/FigureResources.h"
#include "library/client/resource/IResourceManagerListener.h"
#include "library/client/resource/Model3d.h"
#include "library/client/resource/ResourceNode.h"
#include "library/client/resource/TextureNode.h"
#include "library/common/ConfigSectionType.h"
#include "library/xparser/AnimationSet.h"
#include "library/xparser/Bone.h"
#include "library/xparser/BonePool.h"
#include "tests/library/client/resource/DrawableTestSupport.h"

namespace tavlin::test {

// A 3D model whose bone tree is a chain of the names, first the root.
inline Model3d* MakeChainModel(const std::string& name, const std::vector<const char*>& bones) {
    auto* model = new Model3d();
    model->SetName(name);
    XP::Bone* parent = nullptr;
    for (const char* boneName : bones) {
        XP::Bone* bone = XP::BonePool::Instance().Acquire();
        bone->ResetFresh();
        bone->mName = boneName;
        if (parent) {
            parent->mChildren.push_back(bone);
        } else {
            model->GetContent().mRootBones.push_back(bone);
        }
        parent = bone;
    }
    model->CreateRootBone();
    return model;
}

// Loads answered by the test: each request waits until Answer or Fail names it. Configurations
// come from texts given beforehand; a texture request gives a texture; a camera request a camera
// model; any other request a 3D model. Models are a chain of bones given beforehand, else bare, with
// an animation set when a length is given; a mesh gets a quad when a device is given.
class ScriptedFigureResources : public FigureResources {
public:
    struct Request {
        int32_t type;
        std::string name;
        std::string checksum;
        std::string stamp;
        IResourceManagerListener* listener;
    };

    explicit ScriptedFigureResources(std::string folder) : mFolder(std::move(folder)) {}

    void LoadItemResource(int32_t type, const std::string& name, const std::string& checksum,
                          const std::string& stamp, IResourceManagerListener* listener) override {
        if (type < 0 || type > 6) return;
        requests.push_back({type, name, checksum, stamp, listener});
    }
    void LoadLocalTexture(const std::string& path, IResourceManagerListener* listener) override {
        requests.push_back({3, path, "", "", listener});
    }
    void Recycle(ResourceNode* node) override { delete node; }
    void DetachListener(IResourceManagerListener* listener) override {
        std::erase_if(requests, [&](const Request& r) { return r.listener == listener; });
    }

    // Answers the first waiting request of the name; false when none waits.
    bool Answer(const std::string& name) {
        auto it = Find(name);
        if (it == requests.end()) return false;
        Request request = *it;
        requests.erase(it);
        auto* node = new ResourceNode();
        node->SetName(request.name);
        Fill(request, *node);
        request.listener->OnResourceLoaded(node);
        return true;
    }
    bool Fail(const std::string& name) {
        auto it = Find(name);
        if (it == requests.end()) return false;
        Request request = *it;
        requests.erase(it);
        request.listener->OnLoadedFailed(request.name);
        return true;
    }
    // Answers in request order until nothing waits.
    void AnswerAll() {
        while (!requests.empty()) Answer(requests.front().name);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& r : requests) names.push_back(r.name);
        return names;
    }

    std::map<std::string, std::string> configs;
    std::map<std::string, std::vector<const char*>> skeletons;
    std::map<std::string, uint32_t> animationLengths;
    std::deque<Request> requests;
    d3d::IDirect3DDevice9* meshDevice = nullptr;  // with one, meshes get a drawable quad
    const char* meshTextureFile = nullptr;         // the quad's texture file name
    std::vector<std::string> meshBones;            // the quad's skin: every vertex on each of these

private:
    std::deque<Request>::iterator Find(const std::string& name) {
        return std::find_if(requests.begin(), requests.end(), [&](const Request& r) { return r.name == name; });
    }
    void Fill(const Request& request, ResourceNode& node) {
        switch (request.type) {
            case 5: {
                const std::string path = mFolder + "cfg_" + std::to_string(mFiles++) + ".ini";
                std::ofstream(path, std::ios::binary) << configs[request.name];
                node.SetConfigContent(ConfigContent::Read(request.name, path, mWords));
                std::filesystem::remove(path);
                break;
            }
            case 3:
                node.SetTextureNode(std::make_shared<TextureNode>(request.name, nullptr));
                break;
            case 6:
                node.SetCameraModel(MakeModel(request.name));
                break;
            default: {
                Model3d* model = MakeModel(request.name);
                if (request.type == 1 && meshDevice) {
                    const std::vector<TestVertex> quad = QuadVertices();
                    const std::vector<std::vector<float>> weights(meshBones.size(),
                                                                  std::vector<float>(quad.size(), 1.0f));
                    model->GetContent().mSkinMeshes.push_back(MakeRecord(meshDevice, quad, QuadFaces(), {0, 0},
                                                                         {TestMaterial{meshTextureFile}}, meshBones,
                                                                         weights));
                    model->GenContainer(request.name);
                }
                node.SetModel3d(model);
            }
        }
    }
    // A chain of the bones given for the name, else bare; with one animation set of the length given.
    Model3d* MakeModel(const std::string& name) {
        auto bones = skeletons.find(name);
        Model3d* model = bones == skeletons.end() ? new Model3d() : MakeChainModel(name, bones->second);
        model->SetName(name);
        if (auto length = animationLengths.find(name); length != animationLengths.end()) {
            auto* set = new XP::AnimationSet(name);
            set->mLength = length->second;
            model->GetContent().mAnimationSets.push_back(set);
        }
        return model;
    }

    std::string mFolder;
    ConfigSectionType mWords;
    int mFiles = 0;
};

}  // namespace tavlin::test
