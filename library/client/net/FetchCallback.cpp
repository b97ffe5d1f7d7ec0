/*
 * Queues fetch results and hands them to their listeners: a reply arrives with its status and
 * body, while a failure arrives bare, its status and text left out.
 */
#include "library/client/net/FetchCallback.h"

namespace tavlin {

void FetchCallback::Report(const Requester& requester, State state, int32_t status, const std::string& text) {
    mResults.Push({requester, state, status, text});
}

void FetchCallback::Execute() {
    mResults.DeliverFrame([](FetchCallbackListener& listener, const auto& record) {
        if (record.state == Reply)
            listener.OnFetchReply(static_cast<int32_t>(record.value), record.text);
        else
            listener.OnFetchFailed();
    });
}

}  // namespace tavlin
