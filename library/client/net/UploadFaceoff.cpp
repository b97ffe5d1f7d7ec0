/*
 * Supplies the request path and the form fields for uploading a face texture, leaving the rest to
 * UploadCommand.
 */
#include "library/client/net/UploadFaceoff.h"

namespace tavlin {

UploadFaceoff::UploadFaceoff(const std::string& hostOption, FaceoffData data, UploadCallback& callback,
                             UploadCallback::Requester requester, ThreadProducer* producer,
                             sys::http::Timeouts timeouts)
    : UploadCommand(hostOption, "client/user/save_face_texture", callback, std::move(requester), producer,
                    timeouts),
      mData(std::move(data)) {}

bool UploadFaceoff::AddFormFields() {
    // The chain stops at the first refused field. An empty texture path leaves the file part out
    // and still succeeds, whereas a path that cannot be read refuses the form.
    return AddIntField("head_id", mData.headId) && AddIntField("body_card_id", mData.bodyCardId) &&
           AddTextField("session_id", mData.sessionId) && AddIntField("account_id", mData.accountId) &&
           (mData.faceTexturePath.empty() || AddFileField(mData.faceTexturePath, "face_texture"));
}

}  // namespace tavlin
