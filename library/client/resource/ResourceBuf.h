#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "library/client/resource/ResourceSettings.h"

namespace tavlin {

class ConfigContent;
class ImageNode;
class RhwModel;
class TextureNode;

// The resource cache: configuration contents, textures, 2D models and pictures kept by name so
// that a second load of a name reads no file. Payloads are shared with the nodes that point to
// them and live while anybody holds them. Trimming removes, in name order, only entries that
// nobody but the cache holds. Main thread only.
class ResourceBuf {
public:
    explicit ResourceBuf(const ResourceSettings& settings);
    ~ResourceBuf();
    ResourceBuf(const ResourceBuf&) = delete;
    ResourceBuf& operator=(const ResourceBuf&) = delete;

    std::shared_ptr<ConfigContent> FindConfig(const std::string& name) const;
    void AddConfig(const std::string& name, std::shared_ptr<ConfigContent> content);
    std::shared_ptr<TextureNode> FindTexture(const std::string& name) const;
    void AddTexture(const std::string& name, std::shared_ptr<TextureNode> texture);
    std::shared_ptr<RhwModel> FindModel2d(const std::string& name) const;
    void AddModel2d(const std::string& name, std::shared_ptr<RhwModel> model);
    std::shared_ptr<ImageNode> FindImage(const std::string& name) const;
    void AddImage(const std::string& name, std::shared_ptr<ImageNode> image);

    void TrimTextures();
    // To 0 when purging, else to the image-node limit.
    void TrimImages(bool purge);
    void ClearTextures();
    void ClearModel2ds();
    // Configs, images, textures, 2D models, in that order.
    void ClearAll();

    size_t GetConfigCount() const { return mConfigs.size(); }
    size_t GetTextureCount() const { return mTextures.size(); }
    size_t GetModel2dCount() const { return mModel2ds.size(); }
    size_t GetImageCount() const { return mImages.size(); }

private:
    template <class Value>
    using Cache = std::map<std::string, std::shared_ptr<Value>>;

    template <class Value>
    static std::shared_ptr<Value> Find(const Cache<Value>& cache, const std::string& name);
    template <class Value>
    static void AddNode(Cache<Value>& cache, const std::string& name, std::shared_ptr<Value> value);
    template <class Value>
    static void Trim(Cache<Value>& cache, int32_t limit);

    ResourceSettings mSettings;
    Cache<ConfigContent> mConfigs;
    Cache<TextureNode> mTextures;
    Cache<RhwModel> mModel2ds;
    Cache<ImageNode> mImages;
};

}  // namespace tavlin
