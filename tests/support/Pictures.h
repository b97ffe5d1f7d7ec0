#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TempFolder.h"

namespace tavlin::test {

// A private folder for the pictures of this process that nobody asked to keep, removed as it ends.
inline const std::string& UnkeptPictureFolder() {
    static const TempFolder folder("tavlin-pictures");
    static const std::string path = folder.Dir();
    return path;
}

// Where a test writes a picture for a reviewer: in the folder TAVLIN_PICTURE_DIR names (made when
// missing), else in `fallback` (a folder of this process, removed as it ends, by default).
inline std::string PicturePath(const std::string& name, const std::string& fallback = UnkeptPictureFolder()) {
    const char* pictures = std::getenv("TAVLIN_PICTURE_DIR");
    const std::string folder = pictures && *pictures ? std::string(pictures) : fallback;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
}

}  // namespace tavlin::test
