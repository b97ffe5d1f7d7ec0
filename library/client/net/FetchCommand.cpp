/*
 * Fetches one address into memory and keeps status and body in the command itself. MemorySink
 * writes straight into those members while the transfer runs, and Execute then logs the outcome
 * and reports it if a callback and a requester were given.
 */
#include "library/client/net/FetchCommand.h"

#include <algorithm>

#include "library/common/Logger.h"

namespace tavlin {

namespace {

class MemorySink : public sys::http::ResponseSink {
public:
    MemorySink(int32_t& status, std::string& body) : mStatus(status), mBody(body) {}

    bool OnResponse(const sys::http::Response& response) override {
        mStatus = response.status;
        return true;
    }
    bool OnBody(const char* data, size_t size) override {
        // The body never grows past the limit, so the subtraction cannot wrap. With 65,000 bytes
        // held and 1,000 arriving, room is 536: those are kept and false stops the transfer.
        const size_t room = FetchCommand::kMaxReplyBytes - mBody.size();
        mBody.append(data, std::min(size, room));
        return size <= room;
    }

private:
    int32_t& mStatus;
    std::string& mBody;
};

}  // namespace

FetchCommand::FetchCommand(std::string url, std::string shownUrl, sys::http::Timeouts timeouts,
                           FetchCallback* callback, FetchCallback::Requester requester)
    : mUrl(std::move(url)),
      mShownUrl(std::move(shownUrl)),
      mTimeouts(timeouts),
      mCallback(callback),
      mRequester(std::move(requester)) {}

void FetchCommand::Execute() {
    MemorySink sink(mStatus, mReply);
    sys::http::Request request;
    request.url = mUrl;
    request.timeouts = mTimeouts;
    // Replies carry sign-in answers and addresses carry secrets: only the origin asked answers, and a
    // redirect elsewhere is an answer that is not one.
    request.sameOriginRedirects = true;
    const sys::http::Outcome outcome = sys::http::Get(request, sink);
    TV_LOG_DEBUG(FormatNameValue("url", mShownUrl)
                 << FormatNameValue("outcome", sys::http::OutcomeText(outcome)) << TV_NV(mStatus)
                 << FormatNameValue("length", mReply.size()));
    if (!mCallback || !mRequester) return;
    // Completed concerns the transfer, not the status, so a 404 with a whole body is still
    // reported as a reply.
    if (outcome == sys::http::Outcome::Completed)
        mCallback->Report(mRequester, FetchCallback::Reply, mStatus, mReply);
    else
        mCallback->Report(mRequester, FetchCallback::Failed, 0, {});
}

void FetchCommand::OnFailed(const std::string&) {
    if (mCallback && mRequester) mCallback->Report(mRequester, FetchCallback::Failed, 0, {});
}

}  // namespace tavlin
