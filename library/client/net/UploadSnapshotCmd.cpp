/*
 * Posts two image files, the big and the small size of one snapshot, as two parts of the same
 * form.
 */
#include "library/client/net/UploadSnapshotCmd.h"

namespace tavlin {

UploadSnapshotCmd::UploadSnapshotCmd(const std::string& hostOption, std::string bigImagePath,
                                     std::string smallImagePath, UploadCallback& callback,
                                     UploadCallback::Requester requester, ThreadProducer* producer,
                                     sys::http::Timeouts timeouts)
    : UploadCommand(hostOption, "client/user/save_snapshot", callback, std::move(requester), producer,
                    timeouts),
      mBigImagePath(std::move(bigImagePath)),
      mSmallImagePath(std::move(smallImagePath)) {}

bool UploadSnapshotCmd::AddFormFields() {
    // Both files are required: when the big image is refused the small one is not tried, and
    // either failure refuses the form.
    return AddFileField(mBigImagePath, "snapshot") && AddFileField(mSmallImagePath, "snapshot_small");
}

}  // namespace tavlin
