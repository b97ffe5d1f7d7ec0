/*
 * Keeps four name-keyed maps of shared payloads behind common find, add and trim templates. Adding
 * a texture, 2D model or image first trims its map to the configured limit, while configurations
 * are never trimmed and stay until ClearAll. Shared ownership decides what trimming may drop.
 */
#include "library/client/resource/ResourceBuf.h"

#include <algorithm>

#include "library/common/Logger.h"

namespace tavlin {

// The settings are copied, so limits changed in the caller's object later have no effect here.
ResourceBuf::ResourceBuf(const ResourceSettings& settings) : mSettings(settings) {}

ResourceBuf::~ResourceBuf() {
    ClearAll();
}

template <class Value>
std::shared_ptr<Value> ResourceBuf::Find(const Cache<Value>& cache, const std::string& name) {
    const auto found = cache.find(name);
    return found == cache.end() ? nullptr : found->second;
}

template <class Value>
void ResourceBuf::AddNode(Cache<Value>& cache, const std::string& name, std::shared_ptr<Value> value) {
    // The pointer is passed as a copy, so value is still intact for replacing the payload when the
    // name is already present. Holders of the old payload keep it.
    auto [where, inserted] = cache.try_emplace(name, value);
    if (inserted) return;
    TV_LOG_INFO("config node has already existed " << TV_NV(name));
    where->second = std::move(value);
}

// Walks in name order until the size fits. With limit 2 and entries a, b, c, d of which b is held
// elsewhere, a and c go and b and d stay.
template <class Value>
void ResourceBuf::Trim(Cache<Value>& cache, int32_t limit) {
    // A negative limit counts as 0; converted directly to size_t it would become huge and disable
    // trimming.
    const size_t keep = static_cast<size_t>(std::max(limit, 0));
    for (auto entry = cache.begin(); entry != cache.end() && cache.size() > keep;) {
        // A use count of 1 means the map is the sole owner. Held entries and null ones are
        // skipped, so the map can stay above its limit.
        if (entry->second && entry->second.use_count() == 1) {
            entry = cache.erase(entry);
        } else {
            ++entry;
        }
    }
}

std::shared_ptr<ConfigContent> ResourceBuf::FindConfig(const std::string& name) const {
    return Find(mConfigs, name);
}

void ResourceBuf::AddConfig(const std::string& name, std::shared_ptr<ConfigContent> content) {
    AddNode(mConfigs, name, std::move(content));
}

std::shared_ptr<TextureNode> ResourceBuf::FindTexture(const std::string& name) const {
    return Find(mTextures, name);
}

void ResourceBuf::AddTexture(const std::string& name, std::shared_ptr<TextureNode> texture) {
    // Trimming before the insert means the new entry cannot be dropped by its own add; the map may
    // then hold one more than the limit.
    TrimTextures();
    AddNode(mTextures, name, std::move(texture));
}

std::shared_ptr<RhwModel> ResourceBuf::FindModel2d(const std::string& name) const {
    return Find(mModel2ds, name);
}

void ResourceBuf::AddModel2d(const std::string& name, std::shared_ptr<RhwModel> model) {
    // 2D models share the image-node limit, applied to their own map separately.
    Trim(mModel2ds, mSettings.imageNodeCacheLimit);
    AddNode(mModel2ds, name, std::move(model));
}

std::shared_ptr<ImageNode> ResourceBuf::FindImage(const std::string& name) const {
    return Find(mImages, name);
}

void ResourceBuf::AddImage(const std::string& name, std::shared_ptr<ImageNode> image) {
    TrimImages(false);
    AddNode(mImages, name, std::move(image));
}

void ResourceBuf::TrimTextures() {
    Trim(mTextures, mSettings.textureCacheLimit);
}

void ResourceBuf::TrimImages(bool purge) {
    Trim(mImages, purge ? 0 : mSettings.imageNodeCacheLimit);
}

void ResourceBuf::ClearTextures() {
    mTextures.clear();
}

void ResourceBuf::ClearModel2ds() {
    mModel2ds.clear();
}

void ResourceBuf::ClearAll() {
    mConfigs.clear();
    mImages.clear();
    mTextures.clear();
    mModel2ds.clear();
}

}  // namespace tavlin
