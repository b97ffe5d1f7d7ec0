#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "library/common/ConfigInstance.h"

namespace tavlin {
namespace {

TEST(ConfigInstanceTest, SystemStoreLivesInTheProgramFolder) {
    const auto home = std::filesystem::temp_directory_path() / ("tavlin_home_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "common");
    std::ofstream(home / "common" / "system.ini") << "[ConstOption]\nGAME_FPS=20\n";
    ConfigInstance::DestroyInstance();
    ::setenv("TAVLIN_HOME", home.c_str(), 1);

    EXPECT_EQ(ConfigInstance::GetInstance()->GetAppDirectory(), home.string() + "/");
    EXPECT_EQ(gSysCfg->GetInt("constoption", "game_fps", 0), 20);
    EXPECT_EQ(gSysCfg, ConfigInstance::GetInstance()->GetSystemConfig());

    ConfigInstance::DestroyInstance();
    ::unsetenv("TAVLIN_HOME");
    std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace tavlin
