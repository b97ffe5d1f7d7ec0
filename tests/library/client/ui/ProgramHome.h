#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "library/client/ui/UserSetting.h"
#include "library/common/ConfigInstance.h"
#include "library/common/UserInfo.h"
#include "tests/platform/sys/PrivateEnv.h"

namespace tavlin::test {

// A fresh program folder ($TAVLIN_HOME) and XDG folders for one test; the settings cache and the
// signed-in account are reset on both ends.
class ProgramHome {
public:
    explicit ProgramHome(int32_t accountId = 42) {
        mPath = mEnv.Root() + "/home/";
        std::filesystem::create_directories(mPath + "common");
        ::setenv("TAVLIN_HOME", mPath.c_str(), 1);
        ConfigInstance::DestroyInstance();
        UserSetting::ReleaseAll();
        UserInfo::GetInstance().mAccountId = accountId;
    }
    ~ProgramHome() {
        UserSetting::ReleaseAll();
        UserInfo::GetInstance().mAccountId = 0;
        ::unsetenv("TAVLIN_HOME");
        ConfigInstance::DestroyInstance();
    }
    // Ends in a separator.
    const std::string& Path() const { return mPath; }
    std::string ConfigHome() const { return mEnv.Root() + "/config"; }

private:
    PrivateEnv mEnv;
    std::string mPath;
};

}  // namespace tavlin::test
