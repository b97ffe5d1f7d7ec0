#pragma once

#include <string>

#include "library/client/net/UploadCommand.h"

namespace tavlin {

// Uploads one BMP picture to "gif/upload" as the file part "pic".
class UploadPictureCmd : public UploadCommand {
public:
    UploadPictureCmd(const std::string& host, int32_t port, std::string picturePath, UploadCallback& callback,
                     UploadCallback::Requester requester, ThreadProducer* producer,
                     sys::http::Timeouts timeouts = {});

protected:
    bool AddFormFields() override;

private:
    std::string mPicturePath;
};

}  // namespace tavlin
