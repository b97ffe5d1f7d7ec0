#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tavlin::test {

// A fresh private folder (mode 0700) under the system's temporary folder, removed with all it holds
// when the object ends. Path() ends with '/', as a program folder does; empty when the folder could
// not be made.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "tavlin-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data())) mPath = pattern + "/";
    }
    ~TempFolder() {
        if (mPath.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return mPath; }
    // The folder's path without the closing '/', as mkdtemp gives it.
    std::string Dir() const { return mPath.empty() ? mPath : mPath.substr(0, mPath.size() - 1); }
    // The path of a name inside the folder.
    std::string File(const std::string& name) const { return mPath + name; }
    // Makes a folder inside the folder (with its parents) and gives its path, without a closing '/'.
    std::string MakeFolder(const std::string& name) const {
        const std::string folder = File(name);
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        return folder;
    }
    // Writes the bytes to a file of the folder (its subfolders made) and gives its path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string file = File(name);
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

private:
    std::string mPath;
};

}  // namespace tavlin::test
