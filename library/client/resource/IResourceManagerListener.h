#pragma once

#include <memory>
#include <string>

namespace tavlin {

class ResourceManager;
class ResourceNode;

// Every object that waits for resource loads. A node received through OnResourceLoaded belongs to
// the listener, which gives it back with ResourceManager::Recycle. The destructor detaches the
// listener from every pending load, so a destroyed listener is never called.
class IResourceManagerListener {
public:
    IResourceManagerListener() = default;
    virtual ~IResourceManagerListener();
    IResourceManagerListener(const IResourceManagerListener&) = delete;
    IResourceManagerListener& operator=(const IResourceManagerListener&) = delete;

    virtual void OnResourceLoaded(ResourceNode* node) = 0;
    // Never called by the manager; owners of a sprite pass it on.
    virtual void Notify(void* data) = 0;
    virtual void OnLoadedFailed(const std::string& /*name*/) {}

private:
    friend class ResourceManager;
    std::weak_ptr<ResourceManager> mManager;  // the manager last asked
};

}  // namespace tavlin
