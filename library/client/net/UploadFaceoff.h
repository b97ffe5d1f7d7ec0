#pragma once

#include <cstdint>
#include <string>

#include "library/client/net/UploadCommand.h"

namespace tavlin {

// A face texture to upload, filled by the face item logic.
struct FaceoffData {
    int32_t headId = 0;  // the item worn on the head part
    int32_t unused = 0;
    int32_t bodyCardId = 0;
    std::string faceTexturePath;  // may be empty
    std::string sessionId;
    int32_t accountId = 0;
};

// Uploads the face texture of a face item.
class UploadFaceoff : public UploadCommand {
public:
    UploadFaceoff(const std::string& hostOption, FaceoffData data, UploadCallback& callback,
                  UploadCallback::Requester requester, ThreadProducer* producer,
                  sys::http::Timeouts timeouts = {});

protected:
    bool AddFormFields() override;

private:
    FaceoffData mData;
};

}  // namespace tavlin
