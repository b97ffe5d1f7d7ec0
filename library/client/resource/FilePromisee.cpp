#include "library/client/resource/FilePromisee.h"

#include "library/client/resource/ResourceLoader.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/resource/ResourceServices.h"
#include "library/common/Logger.h"

namespace tavlin {

FilePromisee::FilePromisee(ResourceManager& manager) : mManager(manager) {}

void FilePromisee::Promise(const std::string& name, const std::string& checksum, const std::string& dateStamp,
                           ResourceLoader& loader) {
    const std::string path = loader.GetLocalPath(name);
    // An oversized local copy is not even checked: the server may hold a newer one.
    if (loader.FitsSizeLimit(path) && loader.Promised(path, checksum, dateStamp)) {
        loader.Load(name);
        return;
    }
    Download(path, name, checksum, loader);
}

void FilePromisee::Download(const std::string& localPath, const std::string& name,
                            const std::string& checksum, ResourceLoader& loader) {
    Start(localPath, {&loader, name, checksum, false});
}

void FilePromisee::Start(const std::string& localPath, Running running) {
    TV_LOG_DEBUG(FormatNameValue("filename", localPath));
    std::string webPath;
    running.loader->GetWebPath(localPath, webPath);
    mDownloads[localPath] = std::move(running);
    if (!mManager.GetServices().DownloadResource(webPath, localPath, *this)) {
        TV_LOG_ERROR("cannot start download " << FormatNameValue("filename", localPath));
        OnFailed(localPath);
    }
}

void FilePromisee::OnSucceed(const std::string& localPath) {
    TV_LOG_DEBUG(FormatNameValue("filename", localPath));
    Running running;
    if (!Take(localPath, running)) return;
    if (!running.loader->FitsSizeLimit(localPath)) {
        mManager.OnLoadFailed(running.name);
        return;
    }
    // The fetched file must be what the server published before anything uses it.
    if (!running.checksum.empty() && !running.loader->Promised(localPath, running.checksum, "")) {
        TV_LOG_ERROR("downloaded file fails its checksum " << FormatNameValue("filename", localPath)
                                                           << FormatNameValue("checksum", running.checksum)
                                                           << (running.again ? "" : " fetching it again"));
        if (running.again) {
            mManager.OnLoadFailed(running.name);
        } else {
            running.again = true;
            Start(localPath, std::move(running));
        }
        return;
    }
    running.loader->Load(running.name);
}

void FilePromisee::OnFailed(const std::string& localPath) {
    Running running;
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
