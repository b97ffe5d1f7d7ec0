#pragma once

#include <memory>
#include <string>
#include <utility>

namespace tavlin {

class ConfigContent;
class ImageNode;
class Model3d;
class RhwModel;
class SoundRecord;
class TextureNode;

// The pooled result of one load: the resource name and one payload slot per loader kind. Each
// loader writes and clears only its own slot. Main thread only.
class ResourceNode {
public:
    ResourceNode() = default;
    ~ResourceNode() { Clear(); }
    ResourceNode(const ResourceNode&) = delete;
    ResourceNode& operator=(const ResourceNode&) = delete;

    const std::string& GetName() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }

    ConfigContent* GetConfigContent() const { return mConfigContent.get(); }
    const std::shared_ptr<ConfigContent>& GetSharedConfigContent() const { return mConfigContent; }
    void SetConfigContent(std::shared_ptr<ConfigContent> content) { mConfigContent = std::move(content); }

    std::shared_ptr<TextureNode> GetTextureNode() const { return mTextureNode; }
    void SetTextureNode(std::shared_ptr<TextureNode> texture) { mTextureNode = std::move(texture); }

    // Counted models: the node holds one reference, dropped by the setter and by Clear.
    Model3d* GetModel3d() const { return mModel3d; }
    void SetModel3d(Model3d* model) { Replace(mModel3d, model); }
    // Takes the model with its reference out of the slot.
    Model3d* TakeModel3d() { return std::exchange(mModel3d, nullptr); }
    Model3d* GetCameraModel() const { return mCameraModel; }
    void SetCameraModel(Model3d* model) { Replace(mCameraModel, model); }
    Model3d* TakeCameraModel() { return std::exchange(mCameraModel, nullptr); }

    std::shared_ptr<RhwModel> GetModel2d() const { return mModel2d; }
    void SetModel2d(std::shared_ptr<RhwModel> model) { mModel2d = std::move(model); }

    std::shared_ptr<ImageNode> GetImageNode() const { return mImageNode; }
    void SetImageNode(std::shared_ptr<ImageNode> image) { mImageNode = std::move(image); }

    std::shared_ptr<SoundRecord> GetSoundRecord() const { return mSoundRecord; }
    void SetSoundRecord(std::shared_ptr<SoundRecord> sound) { mSoundRecord = std::move(sound); }

    // Empties the name and every slot.
    void Clear();

private:
    static void Replace(Model3d*& slot, Model3d* model);

    std::string mName;
    std::shared_ptr<ConfigContent> mConfigContent;
    std::shared_ptr<TextureNode> mTextureNode;
    Model3d* mModel3d = nullptr;
    Model3d* mCameraModel = nullptr;
    std::shared_ptr<RhwModel> mModel2d;
    std::shared_ptr<ImageNode> mImageNode;
    std::shared_ptr<SoundRecord> mSoundRecord;
};

}  // namespace tavlin
