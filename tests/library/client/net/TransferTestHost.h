/*
 * Gives a test its own temporary folder with a web host serving part of it, and helpers to write,
 * read and list files there. SetUp makes both subfolders before the host starts on one of them,
 * and its fatal assertions end the test early if the folder or the host is not available.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/TempFolder.h"
#include "tools/testservice/web/WebHost.h"

namespace tavlin::test {

// A private temporary folder: "www" is served by a loopback web host, "local" receives downloads.
class TransferTestHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(mRoot.Path().empty());
        std::filesystem::create_directories(Www());
        std::filesystem::create_directories(Local());
        mHost = std::make_unique<testservice::WebHost>(Www());
        ASSERT_TRUE(mHost->Start());
    }

    // Stops serving before the members go, so the host is gone when the folder is destroyed.
    void TearDown() override { mHost.reset(); }

    std::string Www() const { return mRoot.File("www"); }
    std::string Local() const { return mRoot.File("local"); }

    static void WriteFile(const std::string& path, const std::string& content) {
        // Tests can name a nested path such as "shots/big.png" without making "shots" first.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    static std::string ReadFile(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    // Every file under a folder, as paths relative to it.
    static std::vector<std::string> ListFiles(const std::string& folder) {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                files.push_back(std::filesystem::relative(entry.path(), folder).string());
            }
        }
        // Directory iteration has no set order, so sorting makes the list comparable.
        std::sort(files.begin(), files.end());
        return files;
    }

    TempFolder mRoot{"tavlin-transfer"};
    std::unique_ptr<testservice::WebHost> mHost;
};

}  // namespace tavlin::test
