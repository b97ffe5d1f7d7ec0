#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "library/client/resource/LoaderKind.h"
#include "library/client/resource/ResourceSettings.h"

namespace tavlin {

class FilePromisee;
class IResourceManagerListener;
class LoadQueue;
class LoadWorker;
class ResourceBuf;
class ResourceLoader;
class ResourceNode;
class ResourceNodeFactory;
class ResourceServices;

// The single entry point for loading resource files by name. A load never answers within the call:
// the request is queued, dispatched by the load-queue task on a later tick, the file tested and
// downloaded when missing or stale, and every listener that asked for the name meanwhile is told
// on the main thread, each with its own node. Names from outside are relative names that stay
// under their folder; "\" separates like "/"; any other name fails. Main thread only.
class ResourceManager : public std::enable_shared_from_this<ResourceManager> {
public:
    // The manager is held by a shared pointer so that listeners can detach from it safely.
    static std::shared_ptr<ResourceManager> Create(ResourceServices& services,
                                                   const ResourceSettings& settings);
    ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // Installs the loader of a kind (replacing an earlier one); made with GetPromisee() and this
    // manager. A loader installed after Init is initialised at once.
    void SetLoader(LoaderKind::Enum kind, std::unique_ptr<ResourceLoader> loader);
    ResourceLoader* GetLoader(LoaderKind::Enum kind) const;

    void Init();
    void Exit();
    // From now on the loaders read and parse their files on a worker thread; without it every load
    // runs on the main thread. The clock times the completions of a tick (the steady clock when null).
    void StartLoadWorker(std::function<std::chrono::steady_clock::time_point()> clock = nullptr);
    LoadWorker* GetLoadWorker() const { return mLoadWorker.get(); }

    void Load(const std::string& name, const std::string& checksum, const std::string& dateStamp,
              IResourceManagerListener* listener, ResourceLoader* loader);
    void LoadNoChecksum(const std::string& name, const std::string& dateStamp,
                        IResourceManagerListener* listener, ResourceLoader* loader);
    void LoadConfig(const std::string& name, const std::string& checksum, const std::string& dateStamp,
                    IResourceManagerListener* listener);
    void LoadBone(const std::string& name, const std::string& checksum, const std::string& dateStamp,
                  IResourceManagerListener* listener);
    void LoadMesh(const std::string& name, const std::string& checksum, const std::string& dateStamp,
                  IResourceManagerListener* listener);
    void LoadBounding(const std::string& name, const std::string& checksum, const std::string& dateStamp,
                      IResourceManagerListener* listener);
    void LoadAnimation(const std::string& name, const std::string& checksum, const std::string& dateStamp,
                       IResourceManagerListener* listener);
    void LoadCamera(const std::string& name, const std::string& checksum, const std::string& dateStamp,
                    IResourceManagerListener* listener);
    void LoadTexture(const std::string& name, const std::string& checksum, const std::string& dateStamp,
                     IResourceManagerListener* listener);
    void LoadTexture(const std::string& path, IResourceManagerListener* listener);
    void LoadModel2d(const std::string& name, const std::string& checksum, const std::string& dateStamp,
                     IResourceManagerListener* listener);
    void LoadModel2d(const std::string& path, IResourceManagerListener* listener);
    void LoadImageA(const std::string& path, const std::string& dateStamp,
                    IResourceManagerListener* listener);
    // The loads of the preloaders: the listener receives a node once the file is at hand.
    void PreloadBone(const std::string& name, const std::string& checksum, const std::string& dateStamp,
                     IResourceManagerListener* listener);
    void PreloadMesh(const std::string& name, const std::string& checksum, const std::string& dateStamp,
                     IResourceManagerListener* listener);
    void PreloadBounding(const std::string& name, const std::string& checksum, const std::string& dateStamp,
                         IResourceManagerListener* listener);
    void PreloadAnimation(const std::string& name, const std::string& checksum, const std::string& dateStamp,
                          IResourceManagerListener* listener);
    void PreloadCamera(const std::string& name, const std::string& checksum, const std::string& dateStamp,
                       IResourceManagerListener* listener);
    void PreloadTexture(const std::string& name, const std::string& checksum, const std::string& dateStamp,
                        IResourceManagerListener* listener);
    void PreloadModel2d(const std::string& name, const std::string& checksum, const std::string& dateStamp,
                        IResourceManagerListener* listener);
    void PreloadSound(const std::string& name, const std::string& checksum, const std::string& dateStamp,
                      IResourceManagerListener* listener);

    // Results, from the loaders and the promisee.
    void OnLoadDone(const std::string& name, ResourceNode* node, ResourceLoader* loader);
    void OnLoadFailed(const std::string& name);

    // Gives a node back: every loader takes its payload off, then the node returns to the pool.
    void Recycle(ResourceNode* node);
    // The listener is told of no pending load any more.
    void DetachListener(IResourceManagerListener* listener);

    void ClearDeviceCaches();
    void TrimTextureCache();
    void TrimImageCache();

    ResourceServices& GetServices() const { return mServices; }
    const ResourceSettings& GetSettings() const { return mSettings; }
    FilePromisee& GetPromisee() const { return *mPromisee; }
    ResourceNodeFactory& GetNodeFactory() const { return *mNodeFactory; }
    ResourceBuf& GetResourceBuf() const { return *mResourceBuf; }
    const LoadQueue& GetLoadQueue() const { return *mLoadQueue; }
    bool IsPending(const std::string& name) const { return mPending.count(name) != 0; }
    // The listeners (not null) that wait for the name.
    size_t CountWaiting(const std::string& name) const;

private:
    using ListenerSet = std::set<IResourceManagerListener*>;

    ResourceManager(ResourceServices& services, const ResourceSettings& settings);
    void LoadWith(LoaderKind::Enum kind, const std::string& name, const std::string& checksum,
                  const std::string& dateStamp, IResourceManagerListener* listener);
    void Remember(IResourceManagerListener* listener);
    // Takes the listeners of a name out of the table; false when none waits.
    bool TakeListeners(const std::string& name, ListenerSet& listeners);
    // The next listener of a delivery round that has not been detached meanwhile, or false.
    bool NextListener(ListenerSet& round, IResourceManagerListener*& listener);

    // A request of a name whose load by another loader is under way (a face's texture and its
    // picture): made once that load has ended, since a name has one load at a time.
    struct Deferred {
        std::string checksum;
        std::string dateStamp;
        IResourceManagerListener* listener;
        ResourceLoader* loader;
    };
    // The name's load has ended; once its listeners are told, MakeDeferred makes the waiting requests.
    void EndLoad(const std::string& name);
    void MakeDeferred(const std::string& name);

    ResourceServices& mServices;
    ResourceSettings mSettings;
    std::unique_ptr<FilePromisee> mPromisee;
    std::unique_ptr<ResourceNodeFactory> mNodeFactory;
    std::unique_ptr<ResourceBuf> mResourceBuf;
    std::array<std::unique_ptr<ResourceLoader>, LoaderKind::Count> mLoaders;
    std::unique_ptr<LoadQueue> mLoadQueue;
    std::unique_ptr<LoadWorker> mLoadWorker;
    std::map<std::string, ListenerSet> mPending;
    std::map<std::string, ResourceLoader*> mRunning;  // the loader of each name's load under way
    std::map<std::string, std::vector<Deferred>> mDeferred;
    std::vector<ListenerSet*> mRounds;  // delivery rounds under way; detaching reaches them too
    bool mInitialized = false;
};

}  // namespace tavlin
