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

TEST(ConfigInstanceTest, ARelativeHomeIsMadeAbsolute) {
    const auto before = std::filesystem::current_path();
    const auto base = std::filesystem::temp_directory_path() / ("tavlin_base_" + std::to_string(::getpid()));
    std::filesystem::create_directories(base / "home");
    std::filesystem::current_path(base);
    ConfigInstance::DestroyInstance();
    ::setenv("TAVLIN_HOME", "home", 1);
    const std::string folder = ConfigInstance::GetInstance()->GetAppDirectory();
    std::filesystem::current_path(before);
    EXPECT_EQ(folder, (base / "home").string() + "/");

    ConfigInstance::DestroyInstance();
    ::unsetenv("TAVLIN_HOME");
    std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace tavlin
