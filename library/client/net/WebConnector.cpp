/*
 * Streams the response of a GET into a size-capped buffer and hands that buffer to the caller only
 * when the whole fetch succeeded. The sink records the status and whether the cap was hit, and
 * ConnectUrl reads both after the request to tell the failures apart.
 */
#include "library/client/net/WebConnector.h"

#include "library/common/Logger.h"

namespace tavlin {
namespace {

// Keeps a 2xx body up to a size cap.
class PageSink : public sys::http::ResponseSink {
public:
    explicit PageSink(size_t maxBytes) : mMaxBytes(maxBytes) {}

    bool OnResponse(const sys::http::Response& response) override {
        mStatus = response.status;
        if (response.status < 200 || response.status > 299) {
            return false;
        }
        // A negative length passes this test, which leaves the cap to OnBody.
        if (response.contentLength > static_cast<int64_t>(mMaxBytes)) {
            mTooLarge = true;
            return false;
        }
        return true;
    }
    bool OnBody(const char* data, size_t size) override {
        // mBody never grows past the cap, so the subtraction cannot wrap, while adding the sizes
        // could. With a cap of 100 and 90 bytes held, 10 more fit and 11 are refused.
        if (size > mMaxBytes - mBody.size()) {
            mTooLarge = true;
            return false;
        }
        mBody.append(data, size);
        return true;
    }

    int32_t mStatus = 0;
    bool mTooLarge = false;
    std::string mBody;

private:
    size_t mMaxBytes;
};

}  // namespace

bool WebConnector::ConnectUrl(const std::string& url, std::string& out, const sys::http::Timeouts& timeouts,
                              size_t maxBytes) {
    sys::http::Request request;
    request.url = url;
    request.timeouts = timeouts;
    PageSink page(maxBytes);
    std::string error;
    const sys::http::Outcome outcome = sys::http::Get(request, page, &error);
    const int64_t length = static_cast<int64_t>(page.mBody.size());
    TV_LOG_DEBUG("file->GetLength()=" << length << ' ');
    // Tested before the outcome so that an oversized page gets its own log line.
    if (page.mTooLarge) {
        TV_LOG_ERROR("page too large " << TV_NV(maxBytes));
        return false;
    }
    if (outcome != sys::http::Outcome::Completed || page.mStatus < 200 || page.mStatus > 299) {
        TV_LOG_ERROR("outcome=" << sys::http::OutcomeText(outcome) << ' ' << TV_NV(page.mStatus)
                                << TV_NV(error));
        return false;
    }
    if (length == 0) {
        return false;
    }
    out = std::move(page.mBody);
    return true;
}

}  // namespace tavlin
