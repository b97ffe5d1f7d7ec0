#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tavlin {

class IResourceManagerListener;
class ResourceManager;
class ResourceNode;

// The loads a figure asks for, as the resource manager answers them: never within the call, then
// OnResourceLoaded or OnLoadedFailed on the listener. Tests and the fuzz target script their own.
class FigureResources {
public:
    virtual ~FigureResources() = default;

    // A resource listed under an item-part section (ConfigSectionType value 0 to 6); another value
    // requests nothing.
    virtual void LoadItemResource(int32_t sectionType, const std::string& name, const std::string& checksum,
                                  const std::string& stamp, IResourceManagerListener* listener) = 0;
    // A local texture, read without checksum, stamp or download.
    virtual void LoadLocalTexture(const std::string& path, IResourceManagerListener* listener) = 0;
    virtual void Recycle(ResourceNode* node) = 0;
    virtual void DetachListener(IResourceManagerListener* listener) = 0;
};

// The figure's loads through the resource manager.
class ManagerFigureResources : public FigureResources {
public:
    explicit ManagerFigureResources(std::shared_ptr<ResourceManager> manager) : mManager(std::move(manager)) {}

    void LoadItemResource(int32_t sectionType, const std::string& name, const std::string& checksum,
                          const std::string& stamp, IResourceManagerListener* listener) override;
    void LoadLocalTexture(const std::string& path, IResourceManagerListener* listener) override;
    void Recycle(ResourceNode* node) override;
    void DetachListener(IResourceManagerListener* listener) override;

private:
    std::shared_ptr<ResourceManager> mManager;
};

}  // namespace tavlin
