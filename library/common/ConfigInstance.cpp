/*
 * Builds one process-wide store on demand and deletes it on request, both under one mutex. The
 * first GetInstance works out the program folder, then opens the system settings below it. A
 * pointer from GetInstance is valid only until DestroyInstance; code that keeps values can compare
 * Generation to notice the change.
 */
#include "library/common/ConfigInstance.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/sys/Process.h"
#include "platform/sys/UserProgramFolder.h"

namespace tavlin {

namespace {

std::mutex gInstanceMutex;
ConfigInstance* gInstance = nullptr;
std::atomic<uint32_t> gGeneration{0};

std::string ProgramFolder() {
    std::string folder;
    if (const char* home = std::getenv("TAVLIN_HOME"); home && *home) {
        // Made absolute now: the program changes folder later.
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(home, error);
        folder = error ? home : absolute.string();
    } else {
        folder = sys::GetProgramPath();
        // "/opt/app/bin/client" becomes "/opt/app/bin"; a path without a slash leaves the folder
        // empty.
        const size_t slash = folder.rfind('/');
        folder.resize(slash == std::string::npos ? 0 : slash);
        // An installed tree or a build keeps each member's files in the member's own folders.
        if (const std::string data = sys::ReadOnlyDataFolder(folder); !data.empty()) {
            if (std::string own = sys::PrepareUserProgramFolder(data, folder); !own.empty())
                folder = std::move(own);
        }
    }
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

ConfigInstance* ConfigInstance::GetInstance() {
    std::lock_guard lock(gInstanceMutex);
    // The constructor runs with the mutex held, and std::mutex is not recursive: nothing it calls
    // may come back through GetInstance or gSysCfg.
    if (!gInstance) gInstance = new ConfigInstance();
    return gInstance;
}

void ConfigInstance::DestroyInstance() {
    std::lock_guard lock(gInstanceMutex);
    delete gInstance;
    gInstance = nullptr;
    // Goes up even when there was no instance to delete.
    gGeneration.fetch_add(1, std::memory_order_acq_rel);
}

uint32_t ConfigInstance::Generation() { return gGeneration.load(std::memory_order_acquire); }

// The class declares mAppDirectory before mSystemConfig, so it is ready when the ini path is built
// from it; keep that order.
ConfigInstance::ConfigInstance()
    : mAppDirectory(ProgramFolder()),
      mSystemConfig(std::make_unique<IniConfig>(mAppDirectory + "common/system.ini")) {}

ConfigInstance::~ConfigInstance() = default;

}  // namespace tavlin
