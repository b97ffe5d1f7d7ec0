#pragma once

#include <string>

#include "library/client/resource/LoaderPathKinds.h"
#include "library/client/resource/ResourceLoader.h"
#include "platform/d3d/Device.h"

namespace tavlin {

// Picture files made into Direct3D textures on the render engine's device, kept in the texture cache
// by name so that every later load of the name shares one TextureNode.
class TextureLoader : public ResourceLoader {
public:
    using ResourceLoader::ResourceLoader;

    ResourceNode* LoadResource(const std::string& name) override { return LoadSystem(name); }
    bool UsesLoadWorker() const override { return true; }
    void Dup(const ResourceNode& source, ResourceNode& destination) override;
    void ReleaseResource(ResourceNode& node) override;

    // The cached texture of the name, else one made from the file; null when it cannot be made.
    ResourceNode* LoadSystem(const std::string& name);
    // Gives the node the cached TextureNode of the name; false when the cache has none.
    bool GetTextureBuff(const std::string& name, ResourceNode& node);

protected:
    // Decodes the picture into the texture's pixels unless the cache holds the name.
    PrepareWork MakePrepareWork(const std::string& name) override;
    // The cached texture of the name (a load that ended meanwhile), else one made of the pixels.
    void FinishPrepared(const std::string& name, std::unique_ptr<Prepared> prepared) override;

private:
    // Caches the texture made of the picture in the node; null (node recycled) when it failed.
    ResourceNode* Keep(const std::string& name, ResourceNode* node, d3d::HRESULT hr, d3d::IDirect3DTexture9* texture);
};

// Textures of the folder "res/texture", downloaded when missing or stale.
class NetTextureLoader : public NetLoaderKind<TextureLoader, ResourceDirType::Texture> {
public:
    using NetLoaderKind::NetLoaderKind;
};

// Textures named by their path under the program folder.
class NativeTextureLoader : public NativeLoaderKind<TextureLoader> {
public:
    using NativeLoaderKind::NativeLoaderKind;
};

}  // namespace tavlin
