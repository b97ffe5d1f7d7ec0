#pragma once

#include <string>

#include "library/client/net/UploadCommand.h"

namespace tavlin {

// Uploads a figure snapshot in its big and small sizes.
class UploadSnapshotCmd : public UploadCommand {
public:
    UploadSnapshotCmd(const std::string& hostOption, std::string bigImagePath, std::string smallImagePath,
                      UploadCallback& callback, UploadCallback::Requester requester, ThreadProducer* producer,
                      sys::http::Timeouts timeouts = {});

protected:
    bool AddFormFields() override;

private:
    std::string mBigImagePath;
    std::string mSmallImagePath;
};

}  // namespace tavlin
