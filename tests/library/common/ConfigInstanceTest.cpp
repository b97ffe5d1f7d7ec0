/*
 * Checks which folder ConfigInstance takes as the program's and that the system store is read from
 * below it, with TAVLIN_HOME naming that folder. The instance is shared, so the tests destroy it
 * before the lookup to have it built from the new variable, and again at the end so that later
 * tests don't inherit a temporary folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "library/common/ConfigInstance.h"
#include "tests/support/TempFolder.h"

namespace tavlin {
namespace {

TEST(ConfigInstanceTest, SystemStoreLivesInTheProgramFolder) {
    const test::TempFolder temp("tavlin_home");
    const std::filesystem::path home = temp.MakeFolder("home");
    std::filesystem::create_directories(home / "common");
    std::ofstream(home / "common" / "system.ini") << "[ConstOption]\nGAME_FPS=20\n";
    ConfigInstance::DestroyInstance();
    ::setenv("TAVLIN_HOME", home.c_str(), 1);

    EXPECT_EQ(ConfigInstance::GetInstance()->GetAppDirectory(), home.string() + "/");
    // The file writes ConstOption and GAME_FPS in other letter cases, so reading 20 and not the
    // default 0 also shows that names match regardless of case.
    EXPECT_EQ(gSysCfg->GetInt("constoption", "game_fps", 0), 20);
    EXPECT_EQ(gSysCfg, ConfigInstance::GetInstance()->GetSystemConfig());

    ConfigInstance::DestroyInstance();
    ::unsetenv("TAVLIN_HOME");
}

TEST(ConfigInstanceTest, ARelativeHomeIsMadeAbsolute) {
    const auto before = std::filesystem::current_path();
    const test::TempFolder temp("tavlin_base");
    const std::filesystem::path base = temp.MakeFolder("base");
    std::filesystem::create_directories(base / "home");
    std::filesystem::current_path(base);
    ConfigInstance::DestroyInstance();
    ::setenv("TAVLIN_HOME", "home", 1);
    // The instance must be built while base is the working directory, because "home" is resolved
    // against it.
    const std::string folder = ConfigInstance::GetInstance()->GetAppDirectory();
    std::filesystem::current_path(before);
    EXPECT_EQ(folder, (base / "home").string() + "/");

    ConfigInstance::DestroyInstance();
    ::unsetenv("TAVLIN_HOME");
}

}  // namespace
}  // namespace tavlin
