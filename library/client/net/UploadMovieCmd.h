#pragma once

#include <cstdint>
#include <string>

#include "library/client/net/UploadCommand.h"

namespace tavlin {

// The studio's movie upload form.
struct UploadMovieData {
    std::string title;
    std::string description;
    std::string tags;
    int32_t categoryId = 0;
    std::string bodyCardId;
    std::string itemTemplateIds;
    bool security = false;
    std::string sessionId;
    int32_t accountId = 0;
    std::string fileBasePath;  // the exported files' path without extension
};

// Uploads an exported movie: its video files, script and thumbnail with the form's fields.
class UploadMovieCmd : public UploadCommand {
public:
    UploadMovieCmd(const std::string& hostOption, UploadMovieData data, UploadCallback& callback,
                   UploadCallback::Requester requester, ThreadProducer* producer,
                   sys::http::Timeouts timeouts = {});

protected:
    bool AddFormFields() override;

private:
    UploadMovieData mData;
};

}  // namespace tavlin
