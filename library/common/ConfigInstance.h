#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/common/IniConfig.h"

namespace tavlin {

// The process's system store over "common/system.ini" in the program folder.
class ConfigInstance {
public:
    // Created on the first call.
    static ConfigInstance* GetInstance();
    // Deletes the instance (saving the system store when it has unsaved changes); a later
    // GetInstance builds a new one.
    static void DestroyInstance();
    // Counts the instances destroyed: what was read from an earlier instance is out of date.
    static uint32_t Generation();

    virtual ~ConfigInstance();

    IniConfig* GetSystemConfig() const { return mSystemConfig.get(); }
    // The program folder, ending in a separator: $TAVLIN_HOME when set; else, in an installed tree or a
    // build, the member's folder that sys::PrepareUserProgramFolder lays out; else the executable's folder.
    const std::string& GetAppDirectory() const { return mAppDirectory; }

private:
    ConfigInstance();

    std::string mAppDirectory;
    std::unique_ptr<IniConfig> mSystemConfig;
};

}  // namespace tavlin

// The system store.
#define gSysCfg (::tavlin::ConfigInstance::GetInstance()->GetSystemConfig())
