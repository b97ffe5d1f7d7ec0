#pragma once

#include <cstdint>
#include <string>

#include "library/client/net/TransferResults.h"

namespace tavlin {

class DownloadCallbackListener;

// Carries the results of one download kind to their requesters on the main thread.
class DownloadCallback {
public:
    enum State : int32_t { LengthKnown = 0, Progress = 1, Succeeded = 2, Failed = 3 };
    using Requester = TransferRequesterPtr<DownloadCallbackListener>;

    // Worker side.
    void Report(const Requester& requester, State state, int64_t value, const std::string& localPath);
    // Main thread, once a frame: the summed progress of one download, then at most one other result.
    void Execute();
    bool HasWork() { return mResults.HasWork(); }

private:
    TransferResults<DownloadCallbackListener, Progress> mResults;
};

// Base of every object that starts downloads. Results reach the listener of the request that
// produced them; a destroyed listener gets nothing more.
class DownloadCallbackListener {
public:
    virtual ~DownloadCallbackListener() = default;
    virtual void OnBeforeDownload(int32_t length) = 0;  // 0 when the server gave no length
    virtual void OnDownloading(int32_t bytes) = 0;
    virtual void OnSucceed(const std::string& localPath) = 0;
    virtual void OnFailed(const std::string& localPath) = 0;

    DownloadCallback::Requester AddRequest() { return mRequests.Add(this); }

private:
    TransferRequesters<DownloadCallbackListener> mRequests;
};

}  // namespace tavlin
