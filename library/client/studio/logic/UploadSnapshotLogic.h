#pragma once

#include <deque>
#include <string>
#include <utility>

#include "library/client/net/UploadCallback.h"

namespace tavlin {

// Uploads the two snapshot pictures of the member's figure and announces with
// LEC::UploadSnapshotDone when the server has taken them; a failed upload is only logged. The two
// files are temporary: each pair is removed once its upload has ended (the uploads of this kind run
// one after the other, so they end in the order they were queued). The Application owns the one
// instance. Main thread only.
class UploadSnapshotLogic : public UploadCallbackListener {
public:
    // Queues the upload of the large and the small picture file ("snapshot", "snapshot_small");
    // false without the transfer manager.
    bool Upload(const std::string& bigImagePath, const std::string& smallImagePath);

    void OnBeforeUpload(int32_t) override {}
    void OnUploading(int32_t) override {}
    void OnAfterUpload(const std::string& reply) override;
    void OnInterrupt() override;
    void OnUploadFailed(const std::string& reason) override;

private:
    void RemoveOldestPair();

    std::deque<std::pair<std::string, std::string>> mPairs;
};

}  // namespace tavlin
