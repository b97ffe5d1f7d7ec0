/*
 * Moves upload results from the worker to the main thread: Report queues a record and wakes the
 * main loop, and Execute turns each record handed out into the listener call for its state.
 */
#include "library/client/net/UploadCallback.h"

#include <algorithm>
#include <limits>

namespace tavlin {

void UploadCallback::Report(const Requester& requester, State state, int64_t value, const std::string& text) {
    mResults.Push({requester, state, value, text});
}

void UploadCallback::Execute() {
    mResults.DeliverFrame([](UploadCallbackListener& listener, const auto& record) {
        // Sums are kept in 64 bits but listeners take 32, so 3000000000 arrives as 2147483647
        // instead of wrapping to a negative number.
        const auto value =
            static_cast<int32_t>(std::min<int64_t>(record.value, std::numeric_limits<int32_t>::max()));
        switch (record.state) {
            case TotalKnown:
                listener.OnBeforeUpload(value);
                break;
            case Progress:
                listener.OnUploading(value);
                break;
            case Reply:
                listener.OnAfterUpload(record.text);
                break;
            case Interrupted:
                listener.OnInterrupt();
                break;
            case Failed:
                listener.OnUploadFailed(record.text);
                break;
        }
    });
}

}  // namespace tavlin
