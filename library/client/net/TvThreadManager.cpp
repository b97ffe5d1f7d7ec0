/*
 * Turns each transfer request into a command, queues it on the worker of its kind and later passes
 * the results to listeners. The Kind selects the key in mKeys and the callback object where the
 * worker leaves its results. DeliverResults hands them out from those objects, driven by Execute,
 * and FramesUntilWork tells the scheduler whether something waits. Callback slots are filled on
 * first use without a lock, so factories and delivery have to share one thread.
 */
#include "library/client/net/TvThreadManager.h"

#include "library/client/net/DownloadCommand.h"
#include "library/client/net/FetchCommand.h"
#include "library/client/net/ThreadProducer.h"
#include "library/client/net/UploadFirstOpen.h"
#include "library/client/net/UploadSnapshotCmd.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Logger.h"
#include "library/common/Random.h"
#include "platform/sys/TempFile.h"

namespace tavlin {

// The two functions are called when a request needs them, so a changed host option applies to
// later transfers, while localFolder is fixed here. The lambda holds a reference to random, which
// must outlive the settings and any manager built from them.
TransferSettings TransferSettings::ForClient(Random& random) {
    TransferSettings settings;
    settings.webHost = [] { return gClientConst.WebHost; };
    settings.nextRandom = [&random] { return random.NextInt(); };
    settings.localFolder = ConfigInstance::GetInstance()->GetAppDirectory();
    return settings;
}

TvThreadManager::TvThreadManager(TransferSettings settings)
    : mSettings(std::move(settings)), mPool(std::make_unique<ThreadProducerPool>()) {}

// Members are destroyed in reverse order of declaration, which would take the callbacks before
// mPool, so the pool has to be reset by hand.
TvThreadManager::~TvThreadManager() {
    // Workers stop before the callbacks they report to go away.
    mPool.reset();
}

ProducerKey TvThreadManager::DownloadResource(const std::string& remotePath, const std::string& localPath,
                                              DownloadCallbackListener* listener) {
    return Download(ResourceKind, MakeResourceUrl(remotePath), localPath, listener);
}

ProducerKey TvThreadManager::DownloadUpdate(const std::string& remotePath, const std::string& localPath,
                                            DownloadCallbackListener* listener) {
    return Download(UpdateKind, MakeResourceUrl(remotePath), localPath, listener);
}

ProducerKey TvThreadManager::DownloadScriptFile(const std::string& remotePath, const std::string& localPath,
                                                DownloadCallbackListener* listener) {
    // The path goes out as given, without the random query that resources, updates, images and
    // skins get.
    return Download(ScriptFileKind, remotePath, localPath, listener);
}

bool TvThreadManager::DownloadScriptToTempFile(const std::string& remotePath, const std::string& tempFile,
                                               DownloadCallbackListener* listener) {
    const std::string folder = sys::GetTempPath();
    // The path must be longer than the folder, begin with it and hold no further slash. With the
    // folder /tmp/t/, /tmp/t/a.lua passes and leaves the name a.lua, while /tmp/t/b/a.lua is
    // refused. An empty folder is refused first, because every path begins with an empty string.
    if (folder.empty() || tempFile.size() <= folder.size() || tempFile.compare(0, folder.size(), folder) != 0 ||
        tempFile.find('/', folder.size()) != std::string::npos) {
        TV_LOG_ERROR("not a temporary file " << TV_NV(tempFile));
        return false;
    }
    Download(ScriptFileKind, remotePath, folder, tempFile.substr(folder.size()), listener);
    return true;
}

ProducerKey TvThreadManager::DownloadImage(const std::string& remotePath, const std::string& localPath,
                                           DownloadCallbackListener* listener) {
    return Download(ImageKind, MakeResourceUrl(remotePath), localPath, listener);
}

ProducerKey TvThreadManager::DownloadSkin(const std::string& remotePath, const std::string& localPath,
                                          DownloadCallbackListener* listener) {
    return Download(SkinKind, MakeResourceUrl(remotePath), localPath, listener);
}

ProducerKey TvThreadManager::UploadMovie(const UploadMovieData& data, UploadCallbackListener* listener) {
    return Upload<UploadMovieCmd>(MovieKind, listener, data);
}

ProducerKey TvThreadManager::UploadFaceoff(const FaceoffData& data, UploadCallbackListener* listener) {
    // The qualified name is needed because the method UploadFaceoff hides the command class of the
    // same name inside this class.
    return Upload<tavlin::UploadFaceoff>(FaceoffKind, listener, data);
}

ProducerKey TvThreadManager::UploadSnapshot(const std::string& bigImagePath,
                                            const std::string& smallImagePath,
                                            UploadCallbackListener* listener) {
    return Upload<UploadSnapshotCmd>(SnapshotKind, listener, bigImagePath, smallImagePath);
}

ProducerKey TvThreadManager::UploadFirstOpen(const std::string& id, UploadCallbackListener* listener) {
    return Upload<tavlin::UploadFirstOpen>(FirstOpenKind, listener, id);
}

ProducerKey TvThreadManager::FetchReply(const std::string& url, const std::string& shownUrl,
                                        FetchCallbackListener* listener) {
    return mPool->Push(mKeys[FetchKind], new FetchCommand(url, shownUrl, mSettings.timeouts, &mFetchCallback,
                                                          listener ? listener->AddRequest() : nullptr));
}

// This acts on the movie worker, not on one upload. Until a first movie upload has mapped the key,
// the pool finds no producer and ignores the call.
void TvThreadManager::InterruptUploadMovie() {
    mPool->Interrupt(mKeys[MovieKind]);
}

void TvThreadManager::ResumeUploadMovie() {
    mPool->Resume(mKeys[MovieKind]);
}

void TvThreadManager::DeliverResults() {
    for (auto& callback : mDownloadCallbacks) {
        if (callback) {
            callback->Execute();
        }
    }
    // An upload kind hands out at most one progress sum and one other result per call, so a burst
    // is spread over several frames. Slots of kinds not yet requested are null.
    for (auto& callback : mUploadCallbacks) {
        if (callback) {
            callback->Execute();
        }
    }
    mFetchCallback.Execute();
}

uint32_t TvThreadManager::FramesUntilWork() {
    for (auto& callback : mDownloadCallbacks) {
        if (callback && callback->HasWork()) return 0;
    }
    for (auto& callback : mUploadCallbacks) {
        if (callback && callback->HasWork()) return 0;
    }
    return mFetchCallback.HasWork() ? 0 : kNoWork;
}

int32_t TvThreadManager::Execute(int32_t, uint32_t, uint32_t, int32_t) {
    DeliverResults();
    return 0;
}

ProducerKey TvThreadManager::Download(Kind kind, const std::string& remotePath, const std::string& localPath,
                                      DownloadCallbackListener* listener) {
    return Download(kind, remotePath, mSettings.localFolder, localPath, listener);
}

ProducerKey TvThreadManager::Download(Kind kind, const std::string& remotePath, const std::string& folder,
                                      const std::string& localPath, DownloadCallbackListener* listener) {
    DownloadCallback& callback = GetDownloadCallback(kind);
    auto* command =
        new DownloadCommand(remotePath, {folder, localPath}, mSettings.webHost(), callback,
                            listener ? listener->AddRequest() : nullptr, mSettings.timeouts);
    return mPool->Push(mKeys[kind], command);
}

template <class Command, class... Args>
ProducerKey TvThreadManager::Upload(Kind kind, UploadCallbackListener* listener, Args&&... args) {
    UploadCallback& callback = GetUploadCallback(kind);
    // The producer is fetched before the command is built because the command asks it about
    // interruptions. This starts the worker if needed, and Push then finds the same one under the
    // same key. A null listener gives a null requester: the upload still runs, but its results are
    // dropped on delivery.
    ThreadProducer& producer = mPool->GetProducer(mKeys[kind]);
    auto* command = new Command(mSettings.webHost(), std::forward<Args>(args)..., callback,
                                listener ? listener->AddRequest() : nullptr, &producer, mSettings.timeouts);
    return mPool->Push(mKeys[kind], command);
}

std::string TvThreadManager::MakeResourceUrl(const std::string& remotePath) const {
    // If the next value is 42, a.dat becomes a.dat?42. Repeated requests for one file thus
    // normally differ in address, and a cache keyed on the full address does not answer them.
    return remotePath + "?" + std::to_string(mSettings.nextRandom());
}

DownloadCallback& TvThreadManager::GetDownloadCallback(Kind kind) {
    auto& callback = mDownloadCallbacks[kind];
    if (!callback) {
        callback = std::make_unique<DownloadCallback>();
    }
    return *callback;
}

UploadCallback& TvThreadManager::GetUploadCallback(Kind kind) {
    // Upload kinds follow the download kinds, so MovieKind (5) uses slot 0 and FirstOpenKind (8)
    // uses slot 3.
    auto& callback = mUploadCallbacks[kind - kDownloadKinds];
    if (!callback) {
        callback = std::make_unique<UploadCallback>();
    }
    return *callback;
}

}  // namespace tavlin
