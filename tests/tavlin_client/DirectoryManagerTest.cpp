/*
 * Pins how a resource kind and a file name become a local path, how that path becomes the one on
 * the web, and which folders are made under the program folder.
 */
#include "library/client/resource/DirectoryManager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/tavlin_client/TestHome.h"

namespace tavlin {
namespace {

TEST(DirectoryManager, LocalAndWebPaths) {
    DirectoryManager directories;
    const struct {
        int32_t kind;
        const char* name;
        const char* local;
        const char* web;
    } cases[] = {
        {ResourceDirType::Bone, "hat_01.x", "res/bone/hat_01.x", "res/bone/hat/01.x"},
        {ResourceDirType::Root, "plain.ini", "res/plain.ini", "res/plain.ini"},
        {ResourceDirType::Texture, "a_b_c.png", "res/texture/a_b_c.png", "res/texture/a/b/c.png"},
        {ResourceDirType::Music, "m.mp3", "res/music/m.mp3", "res/music/m.mp3"},
        {12, "x_y", "/x_y", "/x/y"},
    };
    // The web path is derived from the local one, not from the name. Each underscore in these
    // names turns into a folder: a_b_c.png becomes a/b/c.png. Kind 12 gets no folder, not even
    // res, so its path starts with the slash.
    for (const auto& c : cases) {
        const std::string local = directories.GetNetResPath(c.kind, c.name);
        EXPECT_EQ(local, c.local);
        EXPECT_EQ(directories.ConverToWebDirectory(local), c.web);
    }
}

TEST(DirectoryManager, CreatesEveryFolderUnderTheProgramFolder) {
    DirectoryManager directories;
    ASSERT_TRUE(directories.CreateDirectories());
    for (const char* folder :
         {"res", "res/cfg", "res/texture", "res/bone", "res/animation", "res/camera", "res/image", "res/mesh",
          "res/bounding", "res/cursor", "res/sound", "res/music"}) {
        // The names are appended as they are, so the home path has to end in a slash.
        EXPECT_TRUE(std::filesystem::is_directory(test::TestHome() + folder)) << folder;
    }
}

}  // namespace
}  // namespace tavlin
