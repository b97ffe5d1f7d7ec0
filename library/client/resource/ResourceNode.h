#pragma once

#include <memory>
#include <string>

namespace tavlin {

class ConfigContent;
class ImageNode;
class RefCounter;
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
    RefCounter* GetModel3d() const { return mModel3d; }
    void SetModel3d(RefCounter* model) { Replace(mModel3d, model); }
    RefCounter* GetCameraModel() const { return mCameraModel; }
    void SetCameraModel(RefCounter* model) { Replace(mCameraModel, model); }

    std::shared_ptr<RhwModel> GetModel2d() const { return mModel2d; }
    void SetModel2d(std::shared_ptr<RhwModel> model) { mModel2d = std::move(model); }

    std::shared_ptr<ImageNode> GetImageNode() const { return mImageNode; }
    void SetImageNode(std::shared_ptr<ImageNode> image) { mImageNode = std::move(image); }

    std::shared_ptr<SoundRecord> GetSoundRecord() const { return mSoundRecord; }
    void SetSoundRecord(std::shared_ptr<SoundRecord> sound) { mSoundRecord = std::move(sound); }

    // Empties the name and every slot.
    void Clear();

private:
    static void Replace(RefCounter*& slot, RefCounter* model);

    std::string mName;
    std::shared_ptr<ConfigContent> mConfigContent;
    std::shared_ptr<TextureNode> mTextureNode;
    RefCounter* mModel3d = nullptr;
    RefCounter* mCameraModel = nullptr;
    std::shared_ptr<RhwModel> mModel2d;
    std::shared_ptr<ImageNode> mImageNode;
    std::shared_ptr<SoundRecord> mSoundRecord;
};

}  // namespace tavlin
