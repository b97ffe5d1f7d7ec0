#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tavlin::test {

// Where a test writes a picture for a reviewer: in the folder TAVLIN_PICTURE_DIR names (made when
// missing), else in `fallback` (the test's temporary folder by default).
inline std::string PicturePath(const std::string& name, const std::string& fallback = ::testing::TempDir()) {
    const char* pictures = std::getenv("TAVLIN_PICTURE_DIR");
    const std::string folder = pictures && *pictures ? std::string(pictures) : fallback;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
}

}  // namespace tavlin::test
