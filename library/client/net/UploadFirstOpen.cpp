/*
 * Posts a single text field, the id moved in at construction, to the fixed path
 * client/user/first_open through the form support of UploadCommand.
 */
#include "library/client/net/UploadFirstOpen.h"

namespace tavlin {

UploadFirstOpen::UploadFirstOpen(const std::string& hostOption, std::string id, UploadCallback& callback,
                                 UploadCallback::Requester requester, ThreadProducer* producer,
                                 sys::http::Timeouts timeouts)
    : UploadCommand(hostOption, "client/user/first_open", callback, std::move(requester), producer, timeouts),
      mId(std::move(id)) {}

bool UploadFirstOpen::AddFormFields() {
    return AddTextField("id", mId);
}

}  // namespace tavlin
