#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/client/net/DownloadCallback.h"
#include "library/client/resource/IResourceManagerListener.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/resource/ResourceNode.h"
#include "library/client/resource/ResourceServices.h"
#include "library/common/ClientScheduler.h"
#include "library/common/Md5.h"
#include "tests/library/common/FakeClock.h"
#include "tests/support/TempFolder.h"

namespace tavlin::test {

// A download the services were asked for.
struct DownloadRequest {
    std::string webPath;
    std::string localPath;
    DownloadCallbackListener* listener = nullptr;
};

// The application side for tests: a scheduler over a fake clock, a program folder of the test's
// choice, and downloads that are recorded (and forwarded when a forwarder is set).
class TestServices : public ResourceServices {
public:
    explicit TestServices(std::string appDirectory) : mAppDirectory(std::move(appDirectory)) {
        clock.SetPeriod(33);
        clock.Start();
    }

    int32_t ScheduleFrameTask(ITask& task) override {
        int32_t id = 0;
        scheduler.ScheduleTask(TaskInfo::Type::Frame, &task, ClientScheduler::kDefaultPriority,
                               clock.GetFrames() + 1, 0, 1, 0, &id, false, false);
        ++scheduled;
        return id;
    }
    void TerminateTask(int32_t& id) override {
        if (id == 0) return;
        scheduler.TerminateTask(id);
        id = 0;
    }
    bool DownloadResource(const std::string& webPath, const std::string& localPath,
                          DownloadCallbackListener& listener) override {
        downloads.push_back({webPath, localPath, &listener});
        return !forward || forward(webPath, localPath, listener);
    }
    std::string GetAppDirectory() override { return mAppDirectory; }
    void ShowChecksumError(const std::string& text) override { checksumErrors.push_back(text); }

    // One tick of the main loop.
    void Tick() {
        clock.Tick(33);
        scheduler.ExecuteTick();
    }

    FakeClock clock;
    ClientScheduler scheduler{clock};
    std::vector<DownloadRequest> downloads;
    std::vector<std::string> checksumErrors;
    std::function<bool(const std::string&, const std::string&, DownloadCallbackListener&)> forward;
    int scheduled = 0;

private:
    std::string mAppDirectory;
};

// Records what it is told; gives every node back unless told to keep it.
class RecordingListener : public IResourceManagerListener {
public:
    explicit RecordingListener(ResourceManager* manager = nullptr) : mManager(manager) {}
    ~RecordingListener() override {
        for (ResourceNode* node : nodes) mManager->Recycle(node);
    }

    void OnResourceLoaded(ResourceNode* node) override {
        loaded.push_back(node->GetName());
        if (mManager) {
            nodes.push_back(node);
        }
        if (onLoaded) onLoaded(node);
    }
    void Notify(void*) override {}
    void OnLoadedFailed(const std::string& name) override {
        failed.push_back(name);
        if (onFailed) onFailed(name);
    }

    std::vector<std::string> loaded;
    std::vector<std::string> failed;
    std::vector<ResourceNode*> nodes;  // kept until the listener goes
    std::function<void(ResourceNode*)> onLoaded;
    std::function<void(const std::string&)> onFailed;

private:
    ResourceManager* mManager;
};

// The MD5 digest of a text as 32 lower-case hexadecimal digits.
inline std::string Md5Hex(const std::string& text) {
    Md5::Digest digest{};
    Md5::Compute(text.data(), text.size(), digest.data());
    static const char* kDigits = "0123456789abcdef";
    std::string hex;
    for (uint8_t byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

// The sample resources of the project, in the client's local layout.
inline std::string AssetsFolder() {
    const char* source = std::getenv("TAVLIN_SOURCE_DIR");
    return std::string(source ? source : ".") + "/assets/";
}

}  // namespace tavlin::test
