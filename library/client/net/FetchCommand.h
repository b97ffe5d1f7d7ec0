#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "library/client/net/FetchCallback.h"
#include "library/client/net/ThreadCommand.h"
#include "platform/sys/http/HttpClient.h"

namespace tavlin {

// GETs one address, following redirects within its origin only, and keeps at most kMaxReplyBytes of the reply in memory; ends with a debug line
// of the address as it may be shown, the status and the reply's length, and reports the reply (or
// the failure, a longer reply included) to the requester when there is one.
class FetchCommand : public ThreadCommand {
public:
    static constexpr size_t kMaxReplyBytes = 64 * 1024;

    // shownUrl: the address as a log line may show it (secrets redacted).
    FetchCommand(std::string url, std::string shownUrl, sys::http::Timeouts timeouts,
                 FetchCallback* callback = nullptr, FetchCallback::Requester requester = nullptr);

    void Execute() override;
    void OnFailed(const std::string& reason) override;

    int32_t GetStatus() const { return mStatus; }
    const std::string& GetReply() const { return mReply; }

private:
    std::string mUrl;
    std::string mShownUrl;
    sys::http::Timeouts mTimeouts;
    int32_t mStatus = 0;
    std::string mReply;
    FetchCallback* mCallback;
    FetchCallback::Requester mRequester;
};

}  // namespace tavlin
