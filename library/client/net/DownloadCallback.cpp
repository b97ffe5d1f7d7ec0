/*
 * Queues download results in Report and, in Execute, turns each record handed out by the queue
 * into the matching listener call. The final two states pass on only the path, not the value.
 */
#include "library/client/net/DownloadCallback.h"

#include <limits>

namespace tavlin {
namespace {

// Limits from above only: 3,000,000,000 bytes becomes 2,147,483,647 instead of wrapping to a
// negative number.
int32_t Clamp(int64_t value) {
    return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

}  // namespace

void DownloadCallback::Report(const Requester& requester, State state, int64_t value,
                              const std::string& localPath) {
    mResults.Push({requester, state, value, localPath});
}

void DownloadCallback::Execute() {
    mResults.DeliverFrame([](DownloadCallbackListener& listener, const auto& record) {
        switch (record.state) {
            case LengthKnown:
                listener.OnBeforeDownload(Clamp(record.value));
                break;
            case Progress:
                listener.OnDownloading(Clamp(record.value));
                break;
            case Succeeded:
                listener.OnSucceed(record.text);
                break;
            case Failed:
                listener.OnFailed(record.text);
                break;
        }
    });
}

}  // namespace tavlin
