#pragma once

#include "library/client/resource/ResourceServices.h"

namespace tavlin {

// The services of the running client, reached through the Helper accessors: the scheduler, the
// transfer manager and the program folder; checksum errors are logged when "ShowChecksumError" of
// section "DebugOption" is set.
class ClientResourceServices : public ResourceServices {
public:
    int32_t ScheduleFrameTask(ITask& task) override;
    void TerminateTask(int32_t& id) override;
    bool DownloadResource(const std::string& webPath, const std::string& localPath,
                          DownloadCallbackListener& listener) override;
    std::string GetAppDirectory() override;
    void ShowChecksumError(const std::string& text) override;
};

}  // namespace tavlin
