#pragma once

#include <cstdint>
#include <string>

#include "library/client/net/TransferResults.h"

namespace tavlin {

class FetchCallbackListener;

// Carries the results of fetched replies to their requesters on the main thread, one a frame.
class FetchCallback {
public:
    enum State : int32_t { Reply = 0, Failed = 1 };
    using Requester = TransferRequesterPtr<FetchCallbackListener>;

    // Worker side; value is the HTTP status of a reply.
    void Report(const Requester& requester, State state, int32_t status, const std::string& text);
    // Main thread, once a frame.
    void Execute();
    bool HasWork() { return mResults.HasWork(); }

private:
    TransferResults<FetchCallbackListener, -1> mResults;
};

// Base of every object that fetches replies. A destroyed listener gets nothing more.
class FetchCallbackListener {
public:
    virtual ~FetchCallbackListener() = default;
    // A whole answer: its HTTP status and body.
    virtual void OnFetchReply(int32_t status, const std::string& reply) = 0;
    // No whole answer: no connection, a time-out, a broken or an oversized reply.
    virtual void OnFetchFailed() = 0;

    FetchCallback::Requester AddRequest() { return mRequests.Add(this); }

private:
    TransferRequesters<FetchCallbackListener> mRequests;
};

}  // namespace tavlin
