/*
 * Posts one picture file as the only form part, to a host and port given separately.
 */
#include "library/client/net/UploadPictureCmd.h"

namespace tavlin {

// The base constructor takes host and port as one option string, so they are joined here: "web"
// and 8080 become "web:8080".
UploadPictureCmd::UploadPictureCmd(const std::string& host, int32_t port, std::string picturePath,
                                   UploadCallback& callback, UploadCallback::Requester requester,
                                   ThreadProducer* producer, sys::http::Timeouts timeouts)
    : UploadCommand(host + ":" + std::to_string(port), "gif/upload", callback, std::move(requester), producer,
                    timeouts),
      mPicturePath(std::move(picturePath)) {}

bool UploadPictureCmd::AddFormFields() {
    return AddFileField(mPicturePath, "pic", "image/bmp");
}

}  // namespace tavlin
