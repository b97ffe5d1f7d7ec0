#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "library/common/SingletonBase.h"

namespace tavlin {

// Kinds of resource folders.
struct ResourceDirType {
    enum Enum : int32_t {
        Root = 0,
        Cfg = 1,
        Texture = 2,
        Bone = 3,
        Animation = 4,
        Camera = 5,
        Image = 6,
        Mesh = 7,
        Bounding = 8,
        Cursor = 9,
        Sound = 10,
        Music = 11,
    };
};

// The resource folders by kind (relative to the program folder, "/" separated), local paths of
// resource names and their web paths.
class DirectoryManager : public SingletonBase<DirectoryManager> {
public:
    DirectoryManager();

    // The name as part of a local path: unchanged.
    std::string ConvertResDirectory(const std::string& name);
    // The kind's folder, "/" and the name; a kind outside the table has an empty folder.
    std::string GetNetResPath(int32_t kind, const std::string& name);
    // The local path with every "_" turned into "/".
    std::string ConverToWebDirectory(const std::string& path);
    // Creates every folder under the program folder, root first; false at the first that fails.
    bool CreateDirectories();

private:
    std::map<int32_t, std::string> mFolders;
};

}  // namespace tavlin
