/*
 * Starts script downloads into temporary files and turns each transfer's callback into one logic
 * event. A Transfer sits in mPending until Finish moves it to mFinished, where it survives its own
 * callback until the next Download clears that list.
 */
#include "library/client/studio/logic/DownloadScript.h"

#include <algorithm>
#include <cstdio>

#include "library/client/net/TvThreadManager.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"

namespace tavlin {

DownloadScript::~DownloadScript() = default;

bool DownloadScript::Download(const std::string& url) {
    mFinished.clear();
    TvThreadManager* manager = Helper::GetThreadManager();
    if (!manager) {
        TV_LOG_ERROR("manager is null ");
        return false;
    }
    std::string file;
    if (!Helper::GetTempFileNameA(file)) return false;
    auto transfer = std::make_unique<Transfer>(*this, url, file);
    if (!manager->DownloadScriptToTempFile(url, file, transfer.get())) {
        std::remove(file.c_str());
        return false;
    }
    mPending.push_back(std::move(transfer));
    return true;
}

void DownloadScript::Finish(Transfer& transfer, bool succeeded) {
    const auto found = std::find_if(mPending.begin(), mPending.end(),
                                    [&](const std::unique_ptr<Transfer>& pending) { return pending.get() == &transfer; });
    // A transfer that is not pending gets no announcement, so a repeated callback is ignored.
    if (found == mPending.end()) return;
    mFinished.push_back(std::move(*found));
    mPending.erase(found);
    // Copied because a handler of the event may call Download, which frees this transfer and its
    // strings.
    std::string file = transfer.mFile;
    std::string url = transfer.mUrl;
    if (!succeeded) std::remove(file.c_str());
    TV_LOG_DEBUG((succeeded ? "script downloaded " : "script download failed ") << TV_NV(url));
    Helper::SendEvent(EventType::Logic, succeeded ? LEC::ScriptDownloadDone : LEC::ScriptDownloadFailed, &file,
                      int32_t{0}, &url);
}

}  // namespace tavlin
