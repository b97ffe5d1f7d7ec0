/*
 * Turns one movie description into the form for client/media/save_new: the text and number fields
 * first, then the files, whose paths all derive from one base path.
 */
#include "library/client/net/UploadMovieCmd.h"

#include <filesystem>
#include <system_error>

namespace tavlin {

UploadMovieCmd::UploadMovieCmd(const std::string& hostOption, UploadMovieData data, UploadCallback& callback,
                               UploadCallback::Requester requester, ThreadProducer* producer,
                               sys::http::Timeouts timeouts)
    : UploadCommand(hostOption, "client/media/save_new", callback, std::move(requester), producer, timeouts),
      mData(std::move(data)) {}

bool UploadMovieCmd::AddFormFields() {
    const std::string& base = mData.fileBasePath;
    const std::string thumbnail = base + ".jpg";
    std::error_code error;
    // The error_code overload does not throw; a check that fails yields false, so the thumbnail
    // then counts as absent.
    const bool hasThumbnail = std::filesystem::exists(thumbnail, error);
    // With the base "out/m1", the files out/m1.flv, out/m1.3gp and out/m1.tvs must be readable or
    // the form is refused. Only the .jpg may be missing, and "jpg" is then sent as an empty part.
    return AddTextField("media[title]", mData.title) && AddTextField("media[desc]", mData.description) &&
           AddIntField("media[category_id]", mData.categoryId) &&
           AddTextField("media[media_tags]", mData.tags) &&
           AddTextField("media[security]", mData.security ? "1" : "0") &&
           AddTextField("body_card_id", mData.bodyCardId) &&
           AddTextField("item_template_ids", mData.itemTemplateIds) &&
           AddTextField("session_id", mData.sessionId) && AddIntField("account_id", mData.accountId) &&
           AddFileField(base + ".flv", "flv") && AddFileField(base + ".3gp", "gp3") &&
           AddFileField(base + ".tvs", "tvs") &&
           (hasThumbnail ? AddFileField(thumbnail, "jpg") : AddEmptyFilePart(thumbnail, "jpg"));
}

}  // namespace tavlin
