/*
 * Does the bookkeeping for loads by name: who waits is in mPending, which loader has the name in
 * mRunning, requests held back by another loader in mDeferred, and deliveries under way in
 * mRounds. The typed Load and Preload methods pick a loader by kind and end in Load, which joins,
 * defers or queues the request. Results come back through OnLoadDone or OnLoadFailed, which free
 * the name, tell the listeners and then make the deferred requests. A listener may load, detach or
 * drop the manager from within its callback, so the tables are updated before it is called.
 */
#include "library/client/resource/ResourceManager.h"

#include "library/client/resource/ConfigLoader.h"
#include "library/client/resource/FilePromisee.h"
#include "library/client/resource/IResourceManagerListener.h"
#include "library/client/resource/LoadQueue.h"
#include "library/client/resource/LoadWorker.h"
#include "library/client/resource/ResourceBuf.h"
#include "library/client/resource/ResourceLoader.h"
#include "library/client/resource/ResourceNodeFactory.h"
#include "library/client/resource/ResourcePaths.h"
#include "library/common/Logger.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

std::shared_ptr<ResourceManager> ResourceManager::Create(ResourceServices& services,
                                                         const ResourceSettings& settings) {
    return std::shared_ptr<ResourceManager>(new ResourceManager(services, settings));
}

ResourceManager::ResourceManager(ResourceServices& services, const ResourceSettings& settings)
    : mServices(services),
      mSettings(settings),
      mPromisee(std::make_unique<FilePromisee>(*this)),
      mNodeFactory(std::make_unique<ResourceNodeFactory>()),
      mResourceBuf(std::make_unique<ResourceBuf>(mSettings)) {
    // mInitialized is still false here, so this only stores the loader; Init starts it later.
    SetLoader(LoaderKind::Config, std::make_unique<ConfigLoader>(*mPromisee, *this));
    // The callback holds a plain pointer to the manager, so the queue must not outlive it; the
    // destructor resets it explicitly.
    mLoadQueue =
        std::make_unique<LoadQueue>(services, [this](const std::string& name) { OnLoadFailed(name); });
}

ResourceManager::~ResourceManager() {
    // No dispatch, no download result and no worker result may reach a loader that is gone.
    mLoadWorker.reset();
    mLoadQueue.reset();
    // ConfigLoader was built from *mPromisee, which goes before the loaders, so a loader's
    // destructor must not call the promisee.
    mPromisee.reset();
    for (auto& loader : mLoaders) loader.reset();
    mResourceBuf.reset();
    mNodeFactory.reset();
}

// An out-of-range kind is ignored and the loader passed in is destroyed; a null loader empties the
// slot. mRunning and mDeferred keep plain loader pointers, so replace a loader only while no load
// or waiting request uses it.
void ResourceManager::SetLoader(LoaderKind::Enum kind, std::unique_ptr<ResourceLoader> loader) {
    if (kind < 0 || kind >= LoaderKind::Count) return;
    // The old loader must be shut down before the assignment below destroys it.
    if (mLoaders[kind] && mInitialized) mLoaders[kind]->Uninit();
    mLoaders[kind] = std::move(loader);
    if (mLoaders[kind] && mInitialized) mLoaders[kind]->Init();
}

ResourceLoader* ResourceManager::GetLoader(LoaderKind::Enum kind) const {
    return kind >= 0 && kind < LoaderKind::Count ? mLoaders[kind].get() : nullptr;
}

void ResourceManager::Init() {
    for (auto& loader : mLoaders) {
        if (loader) loader->Init();
    }
    // From here on SetLoader initialises newly installed loaders itself, as this loop has already
    // run.
    mInitialized = true;
}

void ResourceManager::StartLoadWorker(std::function<std::chrono::steady_clock::time_point()> clock) {
    // A second call keeps the running worker and ignores the new clock.
    if (!mLoadWorker) mLoadWorker = std::make_unique<LoadWorker>(mServices, std::move(clock));
}

// The loaders stay installed, so a later Init starts the same ones again. The request tables are
// left as they are.
void ResourceManager::Exit() {
    mResourceBuf->ClearAll();
    for (auto& loader : mLoaders) {
        if (loader) loader->Uninit();
    }
    mInitialized = false;
}

void ResourceManager::Load(const std::string& rawName, const std::string& checksum,
                           const std::string& dateStamp, IResourceManagerListener* listener,
                           ResourceLoader* loader) {
    // The normalized name is the key of every table, so "a\b" and "a/b" share one load. Results
    // must be reported under this form too.
    const std::string name = NormalizeResourceName(rawName);
    TV_LOG_DEBUG(FormatNameValue("filename", name)
                 << FormatNameValue("checksum", checksum)
                 << FormatNameValue("listener", static_cast<void*>(listener)));
    // Done before the early returns below, so that listeners of deferred and joined requests can
    // detach as well.
    Remember(listener);
    const auto running = mRunning.find(name);
    // Tested before mPending, which would otherwise add the listener to a load that yields another
    // kind of payload. A request with the same loader falls through and joins.
    if (running != mRunning.end() && running->second != loader) {
        // The node of that load is of another kind: this request waits for the name to be free.
        mDeferred[name].push_back({checksum, dateStamp, listener, loader});
        return;
    }
    const auto pending = mPending.find(name);
    // The first request's checksum and date stamp decide; those of a joining request are dropped.
    // The set keeps a listener once, so asking twice brings one answer. If all listeners of a
    // running load have detached, there is no entry and the request is queued again.
    if (pending != mPending.end()) {
        TV_LOG_DEBUG("some one has been required this resource before, just add listener");
        pending->second.insert(listener);
        return;
    }
    mPending[name].insert(listener);
    // Stores the loader as requested, even if it is refused just below, so that a repeated request
    // with the same loader joins this one instead of being deferred.
    mRunning[name] = loader;
    if (!loader || !loader->AcceptsName(name)) {
        // Refused before any file is touched; the listeners hear of it on the next tick.
        TV_LOG_ERROR("refused resource " << FormatNameValue("filename", name)
                                         << FormatNameValue("loader", static_cast<void*>(loader)));
        loader = nullptr;
    }
    mLoadQueue->Enqueue(name, checksum, dateStamp, loader);
}

void ResourceManager::LoadNoChecksum(const std::string& name, const std::string& dateStamp,
                                     IResourceManagerListener* listener, ResourceLoader* loader) {
    Load(name, "", dateStamp, listener, loader);
}

void ResourceManager::LoadWith(LoaderKind::Enum kind, const std::string& name, const std::string& checksum,
                               const std::string& dateStamp, IResourceManagerListener* listener) {
    // An empty slot or invalid kind gives a null loader, which Load turns into a failure for the
    // listener.
    Load(name, checksum, dateStamp, listener, GetLoader(kind));
}

void ResourceManager::LoadConfig(const std::string& name, const std::string& checksum,
                                 const std::string& dateStamp, IResourceManagerListener* listener) {
    TV_PROFILE();
    LoadWith(LoaderKind::Config, name, checksum, dateStamp, listener);
}

void ResourceManager::LoadBone(const std::string& name, const std::string& checksum,
                               const std::string& dateStamp, IResourceManagerListener* listener) {
    TV_PROFILE();
    LoadWith(LoaderKind::Bone, name, checksum, dateStamp, listener);
}

void ResourceManager::LoadMesh(const std::string& name, const std::string& checksum,
                               const std::string& dateStamp, IResourceManagerListener* listener) {
    TV_PROFILE();
    LoadWith(LoaderKind::Mesh, name, checksum, dateStamp, listener);
}

void ResourceManager::LoadBounding(const std::string& name, const std::string& checksum,
                                   const std::string& dateStamp, IResourceManagerListener* listener) {
    TV_PROFILE();
    LoadWith(LoaderKind::BoundingMesh, name, checksum, dateStamp, listener);
}

void ResourceManager::LoadAnimation(const std::string& name, const std::string& checksum,
                                    const std::string& dateStamp, IResourceManagerListener* listener) {
    TV_PROFILE();
    LoadWith(LoaderKind::Animation, name, checksum, dateStamp, listener);
}

void ResourceManager::LoadCamera(const std::string& name, const std::string& checksum,
                                 const std::string& dateStamp, IResourceManagerListener* listener) {
    TV_PROFILE();
    LoadWith(LoaderKind::Camera, name, checksum, dateStamp, listener);
}

void ResourceManager::LoadTexture(const std::string& name, const std::string& checksum,
                                  const std::string& dateStamp, IResourceManagerListener* listener) {
    TV_PROFILE();
    LoadWith(LoaderKind::NetTexture, name, checksum, dateStamp, listener);
}

// Uses another loader than the overload with a checksum, so the two never share a load even for
// equal names.
void ResourceManager::LoadTexture(const std::string& path, IResourceManagerListener* listener) {
    TV_PROFILE();
    LoadWith(LoaderKind::NativeTexture, path, "", "", listener);
}

void ResourceManager::LoadModel2d(const std::string& name, const std::string& checksum,
                                  const std::string& dateStamp, IResourceManagerListener* listener) {
    TV_PROFILE();
    LoadWith(LoaderKind::NetModel2d, name, checksum, dateStamp, listener);
}

void ResourceManager::LoadModel2d(const std::string& path, IResourceManagerListener* listener) {
    TV_PROFILE();
    LoadWith(LoaderKind::NativeModel2d, path, "", "", listener);
}

void ResourceManager::LoadImageA(const std::string& path, const std::string& dateStamp,
                                 IResourceManagerListener* listener) {
    TV_PROFILE();
    LoadWith(LoaderKind::Image, path, "", dateStamp, listener);
}

// Preloading has its own loader kind, so a LoadBone of the same name made meanwhile does not join
// but is deferred and then runs as a load of its own. The same holds for the other Preload
// methods.
void ResourceManager::PreloadBone(const std::string& name, const std::string& checksum,
                                  const std::string& dateStamp, IResourceManagerListener* listener) {
    LoadWith(LoaderKind::PreloadBone, name, checksum, dateStamp, listener);
}

void ResourceManager::PreloadMesh(const std::string& name, const std::string& checksum,
                                  const std::string& dateStamp, IResourceManagerListener* listener) {
    LoadWith(LoaderKind::PreloadMesh, name, checksum, dateStamp, listener);
}

void ResourceManager::PreloadBounding(const std::string& name, const std::string& checksum,
                                      const std::string& dateStamp, IResourceManagerListener* listener) {
    LoadWith(LoaderKind::PreloadBoundingMesh, name, checksum, dateStamp, listener);
}

void ResourceManager::PreloadAnimation(const std::string& name, const std::string& checksum,
                                       const std::string& dateStamp, IResourceManagerListener* listener) {
    LoadWith(LoaderKind::PreloadAnimation, name, checksum, dateStamp, listener);
}

void ResourceManager::PreloadCamera(const std::string& name, const std::string& checksum,
                                    const std::string& dateStamp, IResourceManagerListener* listener) {
    LoadWith(LoaderKind::PreloadCamera, name, checksum, dateStamp, listener);
}

void ResourceManager::PreloadTexture(const std::string& name, const std::string& checksum,
                                     const std::string& dateStamp, IResourceManagerListener* listener) {
    LoadWith(LoaderKind::PreloadNetTexture, name, checksum, dateStamp, listener);
}

void ResourceManager::PreloadModel2d(const std::string& name, const std::string& checksum,
                                     const std::string& dateStamp, IResourceManagerListener* listener) {
    LoadWith(LoaderKind::PreloadNetModel2d, name, checksum, dateStamp, listener);
}

void ResourceManager::PreloadSound(const std::string& name, const std::string& checksum,
                                   const std::string& dateStamp, IResourceManagerListener* listener) {
    LoadWith(LoaderKind::PreloadNetSound, name, checksum, dateStamp, listener);
}

// Each listener that receives a node owns it and gives it back through Recycle. With more than one
// entry in the set, node and loader must not be null, because both are dereferenced for the
// copies.
void ResourceManager::OnLoadDone(const std::string& name, ResourceNode* node, ResourceLoader* loader) {
    const auto keep = weak_from_this().lock();  // a listener may drop the last owner
    // The name must be free before any listener runs, so that a listener asking for it again
    // starts a new load instead of joining the finished one.
    EndLoad(name);
    ListenerSet listeners;
    if (!TakeListeners(name, listeners)) {
        // Every listener has detached since the request, so nobody takes the node.
        Recycle(node);
    } else if (listeners.size() == 1) {
        IResourceManagerListener* only = *listeners.begin();
        if (only) {
            // A sole listener gets the loaded node itself, which saves a copy.
            only->OnResourceLoaded(node);
        } else {
            Recycle(node);
        }
    } else {
        // Lets DetachListener reach this local set during the callbacks. A callback may start a
        // nested delivery, but that one ends first, so pop_back removes the right entry.
        mRounds.push_back(&listeners);
        IResourceManagerListener* listener = nullptr;
        while (NextListener(listeners, listener)) {
            // A null entry comes from a request without a listener. It counts in the size: {null,
            // A} has two entries, so A gets a copy and the original is recycled.
            if (!listener) continue;
            ResourceNode* copy = mNodeFactory->NewResource(node->GetName());
            loader->Dup(*node, *copy);
            listener->OnResourceLoaded(copy);
        }
        mRounds.pop_back();
        Recycle(node);
    }
    MakeDeferred(name);
}

// Reached from the load queue's callback as well. It follows the same order as OnLoadDone, but
// there is no node to share out.
void ResourceManager::OnLoadFailed(const std::string& name) {
    TV_LOG_DEBUG(FormatNameValue("filename", name));
    const auto keep = weak_from_this().lock();  // a listener may drop the last owner
    EndLoad(name);
    ListenerSet listeners;
    if (TakeListeners(name, listeners)) {
        mRounds.push_back(&listeners);
        IResourceManagerListener* listener = nullptr;
        while (NextListener(listeners, listener)) {
            if (listener) listener->OnLoadedFailed(name);
        }
        mRounds.pop_back();
    }
    MakeDeferred(name);
}

void ResourceManager::EndLoad(const std::string& name) {
    mLoadQueue->Dequeue(name);
    mRunning.erase(name);
}

void ResourceManager::MakeDeferred(const std::string& name) {
    const auto found = mDeferred.find(name);
    if (found == mDeferred.end()) return;
    // Moved out and erased first, because Load may defer again under the same name. With requests
    // for loaders A, B, A waiting, the first starts A, the second goes back to mDeferred, and the
    // third joins the first.
    const std::vector<Deferred> deferred = std::move(found->second);
    mDeferred.erase(found);
    for (const Deferred& request : deferred) Load(name, request.checksum, request.dateStamp, request.listener, request.loader);
}

void ResourceManager::Recycle(ResourceNode* node) {
    TV_PROFILE();
    if (!node) return;
    // The node does not record which loader filled it, so each installed loader is asked. This
    // must come before the factory clears the slots.
    for (auto& loader : mLoaders) {
        if (loader) loader->ReleaseResource(*node);
    }
    mNodeFactory->Recycle(node);
}

void ResourceManager::DetachListener(IResourceManagerListener* listener) {
    // Dropping the last listener removes the entry but does not stop the load; its result then
    // finds no listeners and is recycled.
    for (auto entry = mPending.begin(); entry != mPending.end();) {
        entry->second.erase(listener);
        entry = entry->second.empty() ? mPending.erase(entry) : std::next(entry);
    }
    // Covers a listener that is detached by another one's callback in the middle of a delivery.
    for (ListenerSet* round : mRounds) round->erase(listener);
    for (auto entry = mDeferred.begin(); entry != mDeferred.end();) {
        std::erase_if(entry->second, [listener](const Deferred& request) { return request.listener == listener; });
        entry = entry->second.empty() ? mDeferred.erase(entry) : std::next(entry);
    }
}

void ResourceManager::ClearDeviceCaches() {
    mResourceBuf->ClearTextures();
    mResourceBuf->ClearModel2ds();
}

void ResourceManager::TrimTextureCache() {
    mResourceBuf->TrimTextures();
}

void ResourceManager::TrimImageCache() {
    mResourceBuf->TrimImages(true);
}

// Expects the normalized name and leaves out deferred requests. For {null, A, B} it gives 3 - 1 =
// 2.
size_t ResourceManager::CountWaiting(const std::string& name) const {
    const auto entry = mPending.find(name);
    if (entry == mPending.end()) return 0;
    return entry->second.size() - entry->second.count(nullptr);
}

void ResourceManager::Remember(IResourceManagerListener* listener) {
    // A weak pointer, so listeners do not keep the manager alive. A listener remembers just the
    // last manager it was used with.
    if (listener) listener->mManager = weak_from_this();
}

bool ResourceManager::TakeListeners(const std::string& name, ListenerSet& listeners) {
    const auto entry = mPending.find(name);
    if (entry == mPending.end()) {
        TV_LOG_ERROR("not found in listener " << TV_NV(name));
        return false;
    }
    listeners = std::move(entry->second);
    // Removed before delivery, so a request made in a callback gets a fresh entry.
    mPending.erase(entry);
    return true;
}

// Takes the listener out before it is called, so no iterator is held while callbacks change the
// set. If A's callback detaches B, the set is empty and B is not called. The order is that of the
// set, not of the requests.
bool ResourceManager::NextListener(ListenerSet& round, IResourceManagerListener*& listener) {
    if (round.empty()) return false;
    listener = *round.begin();
    round.erase(round.begin());
    return true;
}

}  // namespace tavlin
