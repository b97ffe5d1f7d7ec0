#pragma once

#include <string>

#include "library/client/net/UploadCommand.h"

namespace tavlin {

// Reports a first start with the machine's install id.
class UploadFirstOpen : public UploadCommand {
public:
    UploadFirstOpen(const std::string& hostOption, std::string id, UploadCallback& callback,
                    UploadCallback::Requester requester, ThreadProducer* producer,
                    sys::http::Timeouts timeouts = {});

protected:
    bool AddFormFields() override;

private:
    std::string mId;
};

}  // namespace tavlin
