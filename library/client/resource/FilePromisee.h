#pragma once

#include <functional>
#include <map>
#include <string>

#include "library/client/net/DownloadCallback.h"

namespace tavlin {

class ResourceLoader;
class ResourceManager;

// Runs the file tests of a loader and fetches the file when it may not be used; the load goes on
// when the download has ended. A downloaded file is tested against its checksum again before it
// is loaded; one that fails it is fetched once more at once. Main thread only: download results
// arrive there.
class FilePromisee : public DownloadCallbackListener {
public:
    explicit FilePromisee(ResourceManager& manager);

    // Loads at once when the loader's tests pass, else downloads first.
    void Promise(const std::string& name, const std::string& checksum, const std::string& dateStamp,
                 ResourceLoader& loader);
    void Download(const std::string& localPath, const std::string& name, const std::string& checksum,
                  ResourceLoader& loader);

    void OnBeforeDownload(int32_t) override {}
    void OnDownloading(int32_t) override {}
    void OnSucceed(const std::string& localPath) override;
    void OnFailed(const std::string& localPath) override;

private:
    struct Running {
        ResourceLoader* loader = nullptr;
        std::string name;
        std::string checksum;
        bool again = false;  // the second fetch after a copy that failed its checksum
    };

    void Start(const std::string& localPath, Running running);
    // Runs decide at once, or, when the loader's checksums are tested on the load worker, once the
    // worker has the file's digest (decide then tests the checksum with it).
    void WithDigest(ResourceLoader& loader, const std::string& localPath, std::function<void()> decide);

    // Takes the running download of a path out of the table; false for a path it does not hold.
    bool Take(const std::string& localPath, Running& running);

    ResourceManager& mManager;
    std::map<std::string, Running> mDownloads;  // by local path
};

}  // namespace tavlin
