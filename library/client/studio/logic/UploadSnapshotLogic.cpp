#include "library/client/studio/logic/UploadSnapshotLogic.h"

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
    return true;
}

void UploadSnapshotLogic::OnAfterUpload(const std::string&) {
    Helper::SendEvent(EventType::Logic, LEC::UploadSnapshotDone);
}

void UploadSnapshotLogic::OnInterrupt() {
    TV_LOG_NOTICE("snapshot upload interrupted");
}

void UploadSnapshotLogic::OnUploadFailed(const std::string& reason) {
    TV_LOG_NOTICE("snapshot upload failed " << TV_NV(reason));
}

}  // namespace tavlin
