#pragma once

#include <cstdint>
#include <string>

#include "library/client/net/TransferResults.h"

namespace tavlin {

class UploadCallbackListener;

// Carries the results of one upload kind to their requesters on the main thread.
class UploadCallback {
public:
    enum State : int32_t { TotalKnown = 0, Progress = 1, Reply = 2, Interrupted = 3, Failed = 4 };
    using Requester = TransferRequesterPtr<UploadCallbackListener>;

    // Worker side.
    void Report(const Requester& requester, State state, int64_t value = 0, const std::string& text = {});
    // Main thread, once a frame: the summed progress of one upload, then at most one other result.
    void Execute();
    bool HasWork() { return mResults.HasWork(); }

private:
    TransferResults<UploadCallbackListener, Progress> mResults;
};

// Base of every object that starts uploads. Results reach the listener of the request that
// produced them; a destroyed listener gets nothing more.
class UploadCallbackListener {
public:
    virtual ~UploadCallbackListener() = default;
    virtual void OnBeforeUpload(int32_t total) = 0;
    virtual void OnUploading(int32_t bytes) = 0;
    virtual void OnAfterUpload(const std::string& reply) = 0;
    virtual void OnInterrupt() = 0;
    // The upload was not made or not answered: refused form data, a missing file, no connection,
    // a broken transfer or a status outside 200-299.
    virtual void OnUploadFailed(const std::string& reason) = 0;

    UploadCallback::Requester AddRequest() { return mRequests.Add(this); }

private:
    TransferRequesters<UploadCallbackListener> mRequests;
};

}  // namespace tavlin
