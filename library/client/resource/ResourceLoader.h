#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>

#include "library/client/resource/FilePromiser.h"
#include "library/common/FileKey.h"

namespace tavlin {

class DirectoryManager;
class FilePromisee;
class ResourceBuf;
class ResourceManager;
class ResourceNode;
class ResourceNodeFactory;

// Base of every loader kind. One load goes: Promise (the promisee tests the local file and
// downloads it when it may not be used), Load, LoadResource, then OnLoaded or the manager's
// OnLoadFailed. With the manager's load worker, a kind that has file work (MakePrepareWork) reads
// and parses on the worker, and FinishPrepared makes the node on the main thread. Everything about
// one load travels in the arguments. Main thread only, but for the work functions.
class ResourceLoader : public FilePromiser {
public:
    // What the worker made of a file, for FinishPrepared.
    struct Prepared {
        virtual ~Prepared() = default;
    };
    using PrepareWork = std::function<std::unique_ptr<Prepared>()>;

    ResourceLoader(FilePromisee& promisee, ResourceManager& manager);
    // Drops its loads still on the worker.
    ~ResourceLoader() override;

    // Hands the request to the promisee.
    void Promise(const std::string& name, const std::string& checksum, const std::string& dateStamp) override;
    // LoadResource, or the file work on the worker and then FinishPrepared; a node goes to
    // OnLoaded, none to the manager's OnLoadFailed.
    void Load(const std::string& name) override;
    // Gives the destination the source's payload.
    virtual void Dup(const ResourceNode& source, ResourceNode& destination) = 0;
    // Takes this kind's payload off a node that is being recycled.
    virtual void ReleaseResource(ResourceNode& node) = 0;
    // Binds the manager's node factory and resource cache.
    virtual void Init();
    virtual void Uninit() {}
    // The node of a name from the local file or the cache, or null.
    virtual ResourceNode* LoadResource(const std::string& name) = 0;
    // Reports the node to the manager's OnLoadDone.
    virtual void OnLoaded(const std::string& name, ResourceNode* node);
    // Whether a name may be asked of this kind; a network kind takes relative names that stay
    // under its folder.
    virtual bool AcceptsName(const std::string& name) const;
    // Bytes a file of this kind may have before it is read; 0 for no limit.
    virtual int64_t MaxFileSize() const { return 0; }
    // The local file is missing or within MaxFileSize; a larger one is logged.
    bool FitsSizeLimit(const std::string& localPath) const;
    // Whether the kind's file work (the checksum digest included) may run on the load worker.
    virtual bool UsesLoadWorker() const { return false; }
    // The digest of the local file that the worker computed, for the next checksum test of the path;
    // null forgets it.
    void UseDigest(const std::string& localPath, const MD5FileKey* digest);

    // The local path (relative to the program folder) as a path to open.
    std::string GetFullPath(const std::string& localPath) const;
    // The process's resource folders, or a table of the loaders' own before the Application made one.
    static DirectoryManager& GetDirectories();

protected:
    // The reading and parsing of the name's file, to run on the worker: the function holds copies of
    // what it needs and touches nothing shared. Empty when the load has no such work (a cached payload).
    virtual PrepareWork MakePrepareWork(const std::string&) { return {}; }
    // Makes the node from what the work made (null when it made nothing) and reports it.
    virtual void FinishPrepared(const std::string& name, std::unique_ptr<Prepared> prepared);
    // OnLoaded with the node, else the manager's OnLoadFailed.
    void Report(const std::string& name, ResourceNode* node);

    // The file can be opened.
    bool PermitByExist(const std::string& localPath) const;
    // Checksums are off, or the file's MD5 digest equals the checksum (either letter case).
    bool PermitByChecksum(const std::string& localPath, const std::string& checksum) const;
    // Dates are off, the stamp is empty, or the file is newer than the stamp.
    bool PermitByDate(const std::string& localPath, const std::string& dateStamp) const;

    FilePromisee& mPromisee;
    ResourceManager& mManager;
    mutable std::optional<std::pair<std::string, MD5FileKey>> mKnownDigest;  // local path, its digest; taken by its test
    ResourceNodeFactory* mNodeFactory = nullptr;
    ResourceBuf* mResourceBuf = nullptr;
};

// A date stamp "YYYY?MM?DD?hh?mm?ss" in local time as seconds since the epoch; false when it is
// shorter, not made of digits where they belong, or out of range.
bool ParseDateStamp(const std::string& dateStamp, long long& seconds);

}  // namespace tavlin
