/*
 * Hands each pair of picture files to the transfer manager and remembers the paths until the
 * upload has ended. All three end callbacks, for done, interrupted and failed, drop the front
 * pair. They do not say which upload ended, so the queue must stay in upload order, with one end
 * callback per queued pair.
 */
#include "library/client/studio/logic/UploadSnapshotLogic.h"

#include <filesystem>
#include <system_error>

#include "library/client/net/TvThreadManager.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"

namespace tavlin {

bool UploadSnapshotLogic::Upload(const std::string& bigImagePath, const std::string& smallImagePath) {
    TvThreadManager* manager = Helper::GetThreadManager();
    if (!manager) {
        TV_LOG_ERROR("manager is null ");
        return false;
    }
    manager->UploadSnapshot(bigImagePath, smallImagePath, this);
    mPairs.emplace_back(bigImagePath, smallImagePath);
    return true;
}

void UploadSnapshotLogic::RemoveOldestPair() {
    if (mPairs.empty()) return;
    // With an error code, remove does not throw for a missing or locked file. The pair leaves the
    // queue either way, so a failed removal is not tried again.
    std::error_code ignored;
    std::filesystem::remove(mPairs.front().first, ignored);
    std::filesystem::remove(mPairs.front().second, ignored);
    mPairs.pop_front();
}

void UploadSnapshotLogic::OnAfterUpload(const std::string&) {
    RemoveOldestPair();
    Helper::SendEvent(EventType::Logic, LEC::UploadSnapshotDone);
}

void UploadSnapshotLogic::OnInterrupt() {
    RemoveOldestPair();
    TV_LOG_NOTICE("snapshot upload interrupted");
}

void UploadSnapshotLogic::OnUploadFailed(const std::string& reason) {
    RemoveOldestPair();
    TV_LOG_NOTICE("snapshot upload failed " << TV_NV(reason));
}

}  // namespace tavlin
