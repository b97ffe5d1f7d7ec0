#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "library/client/resource/IResourceManagerListener.h"
#include "library/client/resource/PreloadItems.h"

namespace tavlin {

class ResourceManager;

// The owner of a preload, told of its verdict once.
class IResourcePreloadManagerListener {
public:
    virtual ~IResourcePreloadManagerListener() = default;
    // Every file is on disk.
    virtual void OnPreloadDone() = 0;
    // One file could not be had.
    virtual void OnPreloadFailed() = 0;
};

// One preload: fetches the files of item records through the preloaders, reads every configuration
// among them and fetches what it lists (under the words of the preload registry), and tells the
// owner when every file is there or the first one failed. A configuration is expanded once per
// preload; more than kMaxFiles files fail it. Main thread only.
class ResourcePreloadManager : public IResourceManagerListener {
public:
    static constexpr size_t kMaxFiles = 1000;

    ResourcePreloadManager(ResourceManager& manager, IResourcePreloadManagerListener& owner)
        : mManager(manager), mOwner(owner) {}
    ~ResourcePreloadManager() override;

    void AddItem(const ItemInfo& record, std::optional<int32_t> bodyType = std::nullopt);
    // Asks for every pending file; with none the preload is done at once.
    void Start();

    void OnResourceLoaded(ResourceNode* node) override;
    void Notify(void*) override {}
    void OnLoadedFailed(const std::string& name) override;

    const PreloadItems& GetItems() const { return mItems; }

private:
    void Expand(const ResourceNode& node, const std::string& dateStamp);
    void Fail();

    ResourceManager& mManager;
    IResourcePreloadManagerListener& mOwner;
    PreloadItems mItems;
    std::set<std::string> mExpanded;  // configurations read in this preload
    bool mFailed = false;
};

}  // namespace tavlin
