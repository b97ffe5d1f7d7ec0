/*
 * Runs the skin generator as a child process that writes into a temporary folder, then compares
 * its two archives with the ones under assets, so a change to the generator or to the committed
 * files alone makes the test fail.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/sys/Process.h"
#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The generator writes both start-up skins again, byte for byte the committed ones.
TEST(SampleSkin, RegenerationMatchesTheCommittedArchives) {
    const char* source = std::getenv("TAVLIN_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const fs::path root(source);
    const tavlin::test::TempFolder temp("tavlin-skins");
    const fs::path out = temp.Dir();
    const pid_t pid = sys::StartProcess({(root / "scripts/make-sample-skin").string(), (out / "zh.urf").string(),
                                         (out / "en.urf").string()});
    // Without a valid pid there is no child to wait for, so the test stops here.
    ASSERT_GT(pid, 0);
    ASSERT_EQ(sys::WaitProcess(pid), 0);
    const std::string zh = ReadFile(out / "zh.urf"), en = ReadFile(out / "en.urf");
    // ReadFile gives an empty string for a file it cannot open, and two empty strings would
    // compare equal.
    EXPECT_FALSE(zh.empty());
    EXPECT_TRUE(zh == ReadFile(root / "assets/res/skin/domains/1/tavlin.urf")) << "run scripts/make-sample-skin";
    EXPECT_TRUE(en == ReadFile(root / "assets/res/skin/tavlinEN.urf")) << "run scripts/make-sample-skin";
}

}  // namespace
