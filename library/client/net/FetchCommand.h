#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "library/client/net/ThreadCommand.h"
#include "platform/sys/http/HttpClient.h"

namespace tavlin {

// GETs one address and keeps at most kMaxReplyBytes of the reply in memory; nobody reads the
// reply yet, so it ends with a debug line of the address as it may be shown, the status and the
// reply's length.
class FetchCommand : public ThreadCommand {
public:
    static constexpr size_t kMaxReplyBytes = 64 * 1024;

    // shownUrl: the address as a log line may show it (secrets redacted).
    FetchCommand(std::string url, std::string shownUrl, sys::http::Timeouts timeouts);

    void Execute() override;

    int32_t GetStatus() const { return mStatus; }
    const std::string& GetReply() const { return mReply; }

private:
    std::string mUrl;
    std::string mShownUrl;
    sys::http::Timeouts mTimeouts;
    int32_t mStatus = 0;
    std::string mReply;
};

}  // namespace tavlin
