#pragma once

#include <cstdint>
#include <string>

namespace tavlin {

class DownloadCallbackListener;
class ITask;

// What the resources take from the application: the frame task of the load queue, resource
// downloads, the program folder and the prompt of a checksum mismatch. Main thread only.
class ResourceServices {
public:
    virtual ~ResourceServices() = default;

    // An endless frame task of period 1 from the next frame, priority 25; its id, 0 when refused.
    virtual int32_t ScheduleFrameTask(ITask& task) = 0;
    // Terminates the task when id is not 0 and sets id to 0.
    virtual void TerminateTask(int32_t& id) = 0;
    // Fetches the web path (a random query is added) into the local path, relative to the program
    // folder, on a transfer worker; the result reaches the listener on the main thread. False when
    // no transfer can be started.
    virtual bool DownloadResource(const std::string& webPath, const std::string& localPath,
                                  DownloadCallbackListener& listener) = 0;
    // The program folder, ending in a separator.
    virtual std::string GetAppDirectory() = 0;
    // Shows the text of a checksum mismatch when the system settings ask for it.
    virtual void ShowChecksumError(const std::string& text) = 0;
};

}  // namespace tavlin
