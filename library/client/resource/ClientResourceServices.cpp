/*
 * Forwards the resource code's requests for frame tasks, downloads, the program folder and
 * checksum messages to the client's shared objects, keeping no state of its own.
 */
#include "library/client/resource/ClientResourceServices.h"

#include "library/client/net/TvThreadManager.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"

namespace tavlin {

int32_t ClientResourceServices::ScheduleFrameTask(ITask& task) {
    return Helper::ScheduleFrameTask(&task, 0, 1);
}

void ClientResourceServices::TerminateTask(int32_t& id) {
    Helper::TerminateTask(id);
}

bool ClientResourceServices::DownloadResource(const std::string& webPath, const std::string& localPath,
                                              DownloadCallbackListener& listener) {
    TvThreadManager* transfers = Helper::GetThreadManager();
    // Without a transfer manager nothing is started and the listener is not passed on; true means
    // only that the request was handed over, not that the file arrived.
    if (!transfers) return false;
    transfers->DownloadResource(webPath, localPath, &listener);
    return true;
}

std::string ClientResourceServices::GetAppDirectory() {
    return ConfigInstance::GetInstance()->GetAppDirectory();
}

// A log line, not a prompt: a modal box would stop the tick that tests the file.
void ClientResourceServices::ShowChecksumError(const std::string& text) {
    // The setting is looked up on each call and counts as off when it is absent.
    if (gSysCfg->GetBool("DebugOption", "ShowChecksumError", false)) TV_LOG_ERROR(text);
}

}  // namespace tavlin
