/*
 * Checks where the program finds its read-only data and how it lays out a user's writable folder.
 * The fixture builds a small installed tree and a home in a scratch folder, with the environment
 * cleared so that the default XDG locations below HOME apply. The tests then call
 * PrepareUserProgramFolder and write through the folder it returns, looking in the config, cache
 * and data folders to see where the files really ended up. Environment and build data folder are
 * state of the whole process and are put back afterwards.
 */
#include "platform/sys/UserProgramFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// A missing file reads as empty text, so comparing with the expected contents also proves that the
// file exists.
std::string Read(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Makes the parent folders first and follows links on the way, so a write through the prepared
// folder lands wherever its layout leads.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A scratch HOME without XDG variables, and an installed tree of the program, for one test.
class UserProgramFolderTest : public ::testing::Test {
protected:
    UserProgramFolderTest() {
        root = temp.Dir();
        for (const char* name :
             {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
            const char* old = std::getenv(name);
            // Copied before the variable is removed; nullopt remembers that it was not set, so the
            // destructor can unset it again.
            saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            ::unsetenv(name);
        }
        ::setenv("HOME", (root / "home").c_str(), 1);
        // The installed layout: data in usr/share/tavlin beside usr/bin, with one file each for
        // settings, resources and samples.
        Write(root / "usr/share/tavlin/common/system.ini", "[ServerOption]\nWebHost=installed\n");
        Write(root / "usr/share/tavlin/res/skin/a.urf", "skin");
        Write(root / "usr/share/tavlin/sample/items.ini", "items");
        fs::create_directories(root / "usr/bin");
    }
    ~UserProgramFolderTest() override {
        for (const auto& [name, value] : saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    tavlin::test::TempFolder temp{"tavlin-userfolder"};
    fs::path root;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(UserProgramFolderTest, OnlyAnInstalledTreeHasItsDataFolder) {
    // The data folder is found relative to the program's folder, from usr/bin to usr/share/tavlin.
    // The result ends with '/' whether or not the argument does.
    EXPECT_EQ(sys::InstalledDataFolder((root / "usr/bin").string()), (root / "usr/share/tavlin/").string());
    EXPECT_EQ(sys::InstalledDataFolder((root / "usr/bin/").string()), (root / "usr/share/tavlin/").string());
    EXPECT_EQ(sys::InstalledDataFolder((root / "usr/share").string()), "");
    EXPECT_EQ(sys::InstalledDataFolder((root / "home").string()), "");
    EXPECT_EQ(sys::InstalledDataFolder(""), "");
}

TEST_F(UserProgramFolderTest, ABuildReadsItsDataFromTheSourceTree) {
    Write(root / "src/assets/common/system.ini", "source");
    // A build folder has no installed data beside it, so nothing is found until a source folder is
    // named.
    EXPECT_EQ(sys::ReadOnlyDataFolder((root / "build/tavlin_client").string()), "");
    sys::UseBuildDataFolder((root / "src/assets").string());
    EXPECT_EQ(sys::ReadOnlyDataFolder((root / "build/tavlin_client").string()),
              (root / "src/assets/").string());
    // An installed tree reads its own.
    EXPECT_EQ(sys::ReadOnlyDataFolder((root / "usr/bin").string()), (root / "usr/share/tavlin/").string());
    // This folder does not exist, so it is not handed out even though it was set.
    sys::UseBuildDataFolder((root / "elsewhere").string());
    EXPECT_EQ(sys::ReadOnlyDataFolder((root / "build/tavlin_client").string()), "");
    // The setting outlives the test, so it is cleared for the others.
    sys::UseBuildDataFolder("");
}

TEST_F(UserProgramFolderTest, TheMembersFolderSplitsIntoTheUsersFolders) {
    const fs::path home = root / "home";
    // The empty second argument means that there is no earlier program folder to take files from.
    const std::string folder = sys::PrepareUserProgramFolder((root / "usr/share/tavlin/").string(), "");
    ASSERT_EQ(folder, (home / ".local/share/tavlin/").string());
    // Settings: a private copy of the defaults, in the config folder.
    EXPECT_EQ(Read(folder + "common/system.ini"), "[ServerOption]\nWebHost=installed\n");
    // symlink_status does not follow links, so the file in the config folder must be a real copy.
    // A link to the installed defaults would fail here.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(home / ".config/tavlin/system.ini")));
    // Resources: the installed ones read through the cache folder, a download lands in the cache.
    EXPECT_EQ(Read(folder + "res/skin/a.urf"), "skin");
    // Written through the same path that reads the installed skin; the next two checks show that
    // it went to the cache and left the installed tree untouched.
    Write(folder + "res/skin/new.urf", "downloaded");
    EXPECT_EQ(Read(home / ".cache/tavlin/res/skin/new.urf"), "downloaded");
    EXPECT_FALSE(fs::exists(root / "usr/share/tavlin/res/skin/new.urf"));
    EXPECT_EQ(Read(folder + "sample/items.ini"), "items");
    // The member's own files stay in the data folder.
    Write(folder + "user_files/1/chat.log", "log");
    EXPECT_TRUE(fs::is_regular_file(home / ".local/share/tavlin/user_files/1/chat.log"));

    // Again: the member's changes stay, the layout is kept.
    Write(folder + "common/system.ini", "changed");
    // Preparing runs again on later starts, so it must not copy the defaults over the member's
    // settings or drop downloads.
    EXPECT_EQ(sys::PrepareUserProgramFolder((root / "usr/share/tavlin/").string(), ""), folder);
    EXPECT_EQ(Read(folder + "common/system.ini"), "changed");
    EXPECT_EQ(Read(folder + "res/skin/new.urf"), "downloaded");
}

TEST_F(UserProgramFolderTest, AnEarlierProgramFoldersFilesAreMovedInOnce) {
    const fs::path old = root / "old";
    Write(old / "common/system.ini", "kept settings");
    Write(old / "res/mesh/m.x", "downloaded mesh");
    Write(old / "user_files/7/face.png", "face");
    const std::string folder =
        sys::PrepareUserProgramFolder((root / "usr/share/tavlin/").string(), old.string());
    ASSERT_FALSE(folder.empty());
    // The earlier settings win over the installed defaults, which would read "WebHost=installed".
    EXPECT_EQ(Read(folder + "common/system.ini"), "kept settings");
    EXPECT_EQ(Read(folder + "res/mesh/m.x"), "downloaded mesh");
    EXPECT_EQ(Read(folder + "user_files/7/face.png"), "face");
    // Moved, not copied: the old files are gone, so a later start cannot bring them in again over
    // newer ones.
    EXPECT_FALSE(fs::exists(old / "common/system.ini"));
    EXPECT_FALSE(fs::exists(old / "user_files/7/face.png"));
}

TEST_F(UserProgramFolderTest, AFolderThatCannotBeMadeGivesNone) {
    ::setenv("XDG_DATA_HOME", (root / "blocked").c_str(), 1);
    // A regular file takes the place of the data home, so no folder can be created below it and
    // the empty result reports the failure.
    Write(root / "blocked", "a file where the folder would be");
    EXPECT_EQ(sys::PrepareUserProgramFolder((root / "usr/share/tavlin/").string(), ""), "");
}

}  // namespace
