#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tavlin {

class Model3d;
class TextureNode;

// The models and textures of one figure. Each list holds one reference to each of its models, in
// arrival order; a model's name is the name it was loaded under. Main thread only.
class RoleModelSet {
public:
    RoleModelSet() = default;
    ~RoleModelSet();
    RoleModelSet(const RoleModelSet&) = delete;
    RoleModelSet& operator=(const RoleModelSet&) = delete;

    const std::vector<Model3d*>& GetBones() const { return mBones; }
    const std::vector<Model3d*>& GetMeshes() const { return mMeshes; }
    const std::vector<Model3d*>& GetAnimations() const { return mAnimations; }
    const std::vector<Model3d*>& GetCameras() const { return mCameras; }
    const std::vector<Model3d*>& GetPropBones() const { return mPropBones; }

    // The first model of the name, or null.
    Model3d* FindBoneModel(const std::string& name) const { return Find(mBones, name); }
    Model3d* FindMeshModel(const std::string& name) const { return Find(mMeshes, name); }
    Model3d* FindAnimationModel(const std::string& name) const { return Find(mAnimations, name); }
    Model3d* FindCameraModel(const std::string& name) const { return Find(mCameras, name); }
    Model3d* FindPropBoneModel(const std::string& name) const { return Find(mPropBones, name); }

    // The list takes the caller's reference.
    void AddBoneModel(Model3d* model) { mBones.push_back(model); }
    void AddMeshModel(Model3d* model) { mMeshes.push_back(model); }
    void AddAnimationModel(Model3d* model) { mAnimations.push_back(model); }
    void AddCameraModel(Model3d* model) { mCameras.push_back(model); }
    void AddPropBoneModel(Model3d* model) { mPropBones.push_back(model); }

    // Releases and drops the first model of the name.
    void RemoveBoneModel(const std::string& name) { Remove(mBones, name); }
    void RemoveMeshModel(const std::string& name) { Remove(mMeshes, name); }
    void RemoveAnimationModel(const std::string& name) { Remove(mAnimations, name); }
    void RemoveCameraModel(const std::string& name) { Remove(mCameras, name); }
    void RemovePropBoneModel(const std::string& name) { Remove(mPropBones, name); }

    // Inserts, or replaces the texture kept under the name.
    void SetTexture(const std::string& name, std::shared_ptr<TextureNode> texture);
    std::shared_ptr<TextureNode> GetTexture(const std::string& name) const;

private:
    static Model3d* Find(const std::vector<Model3d*>& list, const std::string& name);
    static void Remove(std::vector<Model3d*>& list, const std::string& name);

    std::vector<Model3d*> mBones;
    std::vector<Model3d*> mMeshes;
    std::vector<Model3d*> mAnimations;
    std::vector<Model3d*> mCameras;
    std::vector<Model3d*> mPropBones;
    std::map<std::string, std::shared_ptr<TextureNode>> mTextures;
};

}  // namespace tavlin
