#pragma once

#include <string>

#include "library/client/resource/LoaderPathKinds.h"
#include "library/client/resource/ResourceLoader.h"

namespace tavlin {

// Picture files made into 2D models (an RhwModel over a default-pool texture), kept in the 2D-model
// cache by name. A cached model handed out again goes back to frame 0 for every user.
class Model2dLoader : public ResourceLoader {
public:
    using ResourceLoader::ResourceLoader;

    ResourceNode* LoadResource(const std::string& name) override;
    void Dup(const ResourceNode& source, ResourceNode& destination) override;
    void ReleaseResource(ResourceNode& node) override;
};

// Pictures of the folder "res/image", downloaded when missing or stale.
class NetModel2dLoader : public NetLoaderKind<Model2dLoader, ResourceDirType::Image> {
public:
    using NetLoaderKind::NetLoaderKind;
};

// Pictures named by their path under the program folder.
class NativeModel2dLoader : public NativeLoaderKind<Model2dLoader> {
public:
    using NativeLoaderKind::NativeLoaderKind;
};

// Pictures named by their path under the program folder, read into an ImagePlus (first as a Targa
// file whatever the name, then by the name's extension) and kept in the image cache by name.
class ImageLoader : public ResourceLoader {
public:
    using ResourceLoader::ResourceLoader;

    bool Promised(const std::string& localPath, const std::string& checksum,
                  const std::string& dateStamp) override;
    std::string GetLocalPath(const std::string& name) override { return name; }
    void GetWebPath(const std::string& localPath, std::string& webPath) override { webPath = localPath; }
    void GetNameOfPath(const std::string& localPath, std::string& name) override { name = localPath; }
    ResourceNode* LoadResource(const std::string& name) override;
    void Dup(const ResourceNode& source, ResourceNode& destination) override;
    void ReleaseResource(ResourceNode& node) override;
};

}  // namespace tavlin
