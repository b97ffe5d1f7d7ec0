#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "library/client/net/DownloadCallback.h"
#include "library/client/net/FetchCallback.h"
#include "library/client/net/ProducerKey.h"
#include "library/client/net/ThreadProducerPool.h"
#include "library/client/net/UploadCallback.h"
#include "library/client/net/UploadFaceoff.h"
#include "library/client/net/UploadMovieCmd.h"
#include "library/common/Task.h"
#include "platform/sys/http/HttpClient.h"

namespace tavlin {

class Random;

// What the transfers take from the application.
struct TransferSettings {
    std::function<std::string()> webHost;  // the option "WebHost" of section "ServerOption"
    std::function<int32_t()> nextRandom;   // the application generator's next raw value
    std::string localFolder;               // downloads are written under this folder
    sys::http::Timeouts timeouts;

    // The client's settings: the option "WebHost", the generator's NextInt, the program folder.
    static TransferSettings ForClient(Random& random);
};

// Front end of the HTTP transfers. Factories run on the main thread and only queue; each kind of
// transfer has its own worker, started on the kind's first request. DeliverResults, once a frame on
// the main thread, hands every kind's results to the listeners of the requests that produced them;
// the application schedules the manager as a frame task of period 1, whose Execute does that.
class TvThreadManager : public ITask {
public:
    enum Kind : int32_t {
        ResourceKind = 0,
        UpdateKind,
        ScriptFileKind,
        ImageKind,
        SkinKind,
        MovieKind,
        FaceoffKind,
        SnapshotKind,
        FirstOpenKind,
        FetchKind,
        KindCount,
    };
    static constexpr int32_t kDownloadKinds = MovieKind;

    explicit TvThreadManager(TransferSettings settings);
    ~TvThreadManager() override;
    TvThreadManager(const TvThreadManager&) = delete;
    TvThreadManager& operator=(const TvThreadManager&) = delete;

    // Local paths are relative to the settings' local folder.
    ProducerKey DownloadResource(const std::string& remotePath, const std::string& localPath,
                                 DownloadCallbackListener* listener);
    ProducerKey DownloadUpdate(const std::string& remotePath, const std::string& localPath,
                               DownloadCallbackListener* listener);
    ProducerKey DownloadScriptFile(const std::string& remotePath, const std::string& localPath,
                                   DownloadCallbackListener* listener);
    // A script into a file of the private temporary folder that Helper::GetTempFileNameA made: the
    // path must name a file directly inside that folder; false (nothing queued) for anything else.
    // The listener's local path is the file's name inside the folder.
    bool DownloadScriptToTempFile(const std::string& remotePath, const std::string& tempFile,
                                  DownloadCallbackListener* listener);
    ProducerKey DownloadImage(const std::string& remotePath, const std::string& localPath,
                              DownloadCallbackListener* listener);
    ProducerKey DownloadSkin(const std::string& remotePath, const std::string& localPath,
                             DownloadCallbackListener* listener);

    ProducerKey UploadMovie(const UploadMovieData& data, UploadCallbackListener* listener);
    ProducerKey UploadFaceoff(const FaceoffData& data, UploadCallbackListener* listener);
    ProducerKey UploadSnapshot(const std::string& bigImagePath, const std::string& smallImagePath,
                               UploadCallbackListener* listener);
    ProducerKey UploadFirstOpen(const std::string& id, UploadCallbackListener* listener);

    // GETs the address into memory (bounded); shownUrl is how log lines show the address. The
    // reply, or the failure, reaches the listener on the main thread; without one it is dropped.
    ProducerKey FetchReply(const std::string& url, const std::string& shownUrl,
                           FetchCallbackListener* listener = nullptr);
    // The "WebHost" option the transfers use.
    std::string GetWebHost() const { return mSettings.webHost ? mSettings.webHost() : std::string(); }

    // A running movie upload stops before its next chunk; the movie worker takes no upload until resumed.
    void InterruptUploadMovie();
    void ResumeUploadMovie();

    // Main thread, once a frame.
    void DeliverResults();
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;
    // Work only while results wait (a worker's result wakes the loop).
    uint32_t FramesUntilWork() override;

    const ThreadProducerPool& GetPool() const { return *mPool; }

private:
    ProducerKey Download(Kind kind, const std::string& remotePath, const std::string& localPath,
                         DownloadCallbackListener* listener);
    ProducerKey Download(Kind kind, const std::string& remotePath, const std::string& folder,
                         const std::string& localPath, DownloadCallbackListener* listener);
    std::string MakeResourceUrl(const std::string& remotePath) const;
    DownloadCallback& GetDownloadCallback(Kind kind);
    UploadCallback& GetUploadCallback(Kind kind);
    template <class Command, class... Args>
    ProducerKey Upload(Kind kind, UploadCallbackListener* listener, Args&&... args);

    TransferSettings mSettings;
    std::unique_ptr<ThreadProducerPool> mPool;
    std::array<ProducerKey, KindCount> mKeys;
    std::array<std::unique_ptr<DownloadCallback>, kDownloadKinds> mDownloadCallbacks;
    std::array<std::unique_ptr<UploadCallback>, KindCount - kDownloadKinds> mUploadCallbacks;
    FetchCallback mFetchCallback;
};

}  // namespace tavlin
