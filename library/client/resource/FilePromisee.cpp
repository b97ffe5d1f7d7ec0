/*
 * Decides whether a local file can be loaded as it is or has to be downloaded first, and follows
 * the download to its end. Promise leads to the loader's Load or to Start, which records the
 * download by local path; OnSucceed and OnFailed take that record out again and finish with a
 * load, a second fetch or a reported failure. Checksum decisions pass through WithDigest, which
 * may postpone them until the load worker has hashed the file.
 */
#include "library/client/resource/FilePromisee.h"

#include <memory>

#include "library/client/resource/LoadWorker.h"
#include "library/client/resource/ResourceLoader.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/resource/ResourceServices.h"
#include "library/common/FileKey.h"
#include "library/common/Logger.h"

namespace tavlin {

FilePromisee::FilePromisee(ResourceManager& manager) : mManager(manager) {}

void FilePromisee::Promise(const std::string& name, const std::string& checksum, const std::string& dateStamp,
                           ResourceLoader& loader) {
    const std::string path = loader.GetLocalPath(name);
    // An oversized local copy is not even checked: the server may hold a newer one.
    if (!loader.FitsSizeLimit(path)) {
        Download(path, name, checksum, loader);
        return;
    }
    // The strings are captured by value because the decision may run after Promise has returned;
    // the loader is held by reference and must still exist then.
    WithDigest(loader, path, [this, name, checksum, dateStamp, path, &loader] {
        if (loader.Promised(path, checksum, dateStamp)) {
            loader.Load(name);
        } else {
            Download(path, name, checksum, loader);
        }
    });
}

void FilePromisee::WithDigest(ResourceLoader& loader, const std::string& localPath, std::function<void()> decide) {
    LoadWorker* worker = mManager.GetLoadWorker();
    // Without a worker, or when checksums are off or the loader does not use the worker, the
    // decision runs within this call.
    if (!worker || !loader.UsesLoadWorker() || !mManager.GetSettings().useCheckSum) {
        decide();
        return;
    }
    // Shared by both closures: the first fills the digest on the worker, the second reads it and
    // keeps it alive until the decision is done.
    auto digest = std::make_shared<MD5FileKey>();
    worker->Post(
        &loader, [digest, path = loader.GetFullPath(localPath)] { digest->Compute(path); },
        [&loader, localPath, digest, decide = std::move(decide)] {
            // Must precede decide, whose call of Promised tests the checksum with this digest.
            loader.UseDigest(localPath, digest.get());
            decide();
        });
}

void FilePromisee::Download(const std::string& localPath, const std::string& name,
                            const std::string& checksum, ResourceLoader& loader) {
    Start(localPath, {&loader, name, checksum, false});
}

void FilePromisee::Start(const std::string& localPath, Running running) {
    TV_LOG_DEBUG(FormatNameValue("filename", localPath));
    std::string webPath;
    running.loader->GetWebPath(localPath, webPath);
    // Recorded before the request, so that a result, including the OnFailed call below, finds its
    // entry.
    mDownloads[localPath] = std::move(running);
    if (!mManager.GetServices().DownloadResource(webPath, localPath, *this)) {
        TV_LOG_ERROR("cannot start download " << FormatNameValue("filename", localPath));
        OnFailed(localPath);
    }
}

void FilePromisee::OnSucceed(const std::string& localPath) {
    TV_LOG_DEBUG(FormatNameValue("filename", localPath));
    Running running;
    // Removing the entry first lets a second fetch register the same path anew.
    if (!Take(localPath, running)) return;
    // Measured again, since the file on disk is now the fetched one.
    if (!running.loader->FitsSizeLimit(localPath)) {
        mManager.OnLoadFailed(running.name);
        return;
    }
    // The fetched file must be what the server published before anything uses it.
    if (running.checksum.empty()) {
        running.loader->Load(running.name);
        return;
    }
    // Taken before running is moved into the closure below; argument evaluation order would not
    // guarantee a valid read inside the call.
    ResourceLoader& loader = *running.loader;
    WithDigest(loader, localPath, [this, localPath, running = std::move(running)]() mutable {
        // Running keeps no date stamp, so an empty one is passed.
        if (running.loader->Promised(localPath, running.checksum, "")) {
            running.loader->Load(running.name);
            return;
        }
        TV_LOG_ERROR("downloaded file fails its checksum " << FormatNameValue("filename", localPath)
                                                           << FormatNameValue("checksum", running.checksum)
                                                           << (running.again ? "" : " fetching it again"));
        // The first mismatch sets again and restarts the download; a second mismatch finds it set
        // and reports failure, so a bad checksum costs at most two fetches.
        if (running.again) {
            mManager.OnLoadFailed(running.name);
        } else {
            running.again = true;
            Start(localPath, std::move(running));
        }
    });
}

void FilePromisee::OnFailed(const std::string& localPath) {
    Running running;
    // A failed transfer is reported at once; only a checksum mismatch leads to another fetch.
    if (!Take(localPath, running)) return;
    mManager.OnLoadFailed(running.name);
}

bool FilePromisee::Take(const std::string& localPath, Running& running) {
    const auto found = mDownloads.find(localPath);
    if (found == mDownloads.end()) {
        TV_LOG_ERROR("no download of " << FormatNameValue("filename", localPath));
        return false;
    }
    running = std::move(found->second);
    mDownloads.erase(found);
    return true;
}

}  // namespace tavlin
