#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/common/Helper.h"
#include "library/common/IniConfig.h"
#include "library/xparser/XContent.h"
#include "library/xparser/XParser.h"
#include "tests/library/client/resource/DrawableTestSupport.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tools/samplegen/SampleSet.h"

namespace tavlin::test {
namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class SampleSetTest : public ::testing::Test {
protected:
    const std::map<std::string, std::string> files = samplegen::MakeSampleSet();
};

TEST_F(SampleSetTest, RegenerationMatchesTheCommittedFiles) {
    TempFolder folder;
    ASSERT_TRUE(samplegen::WriteSampleSet(folder.Path(), false));
    for (const auto& [path, content] : files) {
        const std::string committed = AssetsFolder() + path;
        ASSERT_TRUE(std::filesystem::exists(committed)) << path << ": run samplegen from the source folder";
        EXPECT_TRUE(ReadFile(folder.Path() + path) == ReadFile(committed)) << path << " differs from the committed file";
    }
}

TEST_F(SampleSetTest, WebPathsTurnEveryUnderscoreIntoASlash) {
    EXPECT_EQ("res/cfg/001/fbody", samplegen::WebPath("res/cfg/001_fbody"));
    TempFolder folder;
    ASSERT_TRUE(samplegen::WriteSampleSet(folder.Path(), true));
    EXPECT_EQ(files.at("res/cfg/001_fbody"), ReadFile(folder.Path() + "res/cfg/001/fbody"));
}

// Every checksum text of the item list and of the configurations names the MD5 digest of its file.
TEST_F(SampleSetTest, EveryChecksumMatchesItsFile) {
    TempFolder folder;
    ASSERT_TRUE(samplegen::WriteSampleSet(folder.Path(), false));
    IniConfig items(folder.Path() + "sample/items.ini");
    int checked = 0;
    for (int id = 1;; ++id) {
        const std::string section = "item" + std::to_string(id);
        const std::string checksum = items.GetString(section.c_str(), "checksum", "?");
        if (checksum == "?") break;
        const std::string resName = items.GetString(section.c_str(), "resName", "");
        if (items.GetInt(section.c_str(), "itemType", 0) == 9) {  // a picture: its own digest
            EXPECT_EQ(checksum, Helper::GetMD5String(files.at("res/image/" + resName)));
            ++checked;
            continue;
        }
        std::stringstream pairs(checksum);
        for (std::string pair; std::getline(pairs, pair, ',');) {
            const std::string config = "res/cfg/" + pair.substr(0, 3) + "_" + resName;
            ASSERT_TRUE(files.count(config)) << config;
            EXPECT_EQ(pair.substr(4), Helper::GetMD5String(files.at(config))) << config;
            ++checked;
        }
    }
    EXPECT_GT(checked, 30);
    const std::map<std::string, std::string> folders = {{"Bone", "res/bone/"},         {"Mesh", "res/mesh/"},
                                                        {"Animation", "res/animation/"}, {"Texture", "res/texture/"},
                                                        {"Bounding", "res/bounding/"}, {"Camera", "res/camera/"},
                                                        {"image", "res/image/"}};
    for (const auto& [path, content] : files) {
        if (path.rfind("res/cfg/", 0) != 0) continue;
        IniConfig config(folder.Path() + path);
        for (const auto& [section, local] : folders) {
            std::vector<std::string> keys;
            config.GetKeys(section.c_str(), keys);
            for (const std::string& key : keys) {
                ASSERT_TRUE(files.count(local + key)) << path << " lists " << key;
                EXPECT_EQ(config.GetString(section.c_str(), key.c_str(), ""), Helper::GetMD5String(files.at(local + key)))
                    << path << " " << key;
            }
        }
    }
}

TEST_F(SampleSetTest, EveryXFileParses) {
    DeviceHook hook;
    TempFolder folder;
    ASSERT_TRUE(samplegen::WriteSampleSet(folder.Path(), false));
    int parsed = 0;
    for (const auto& [path, content] : files) {
        if (!path.ends_with(".x")) continue;
        XP::XContent content3d;
        XP::XParser parser;
        EXPECT_TRUE(parser.Parse(folder.Path() + path, &content3d, hook.device.Get())) << path;
        EXPECT_FALSE(content3d.mRootBones.empty() && content3d.mSkinMeshes.empty() && content3d.mAnimationSets.empty())
            << path;
        content3d.Release();
        ++parsed;
    }
    EXPECT_GT(parsed, 40);
    EXPECT_EQ(0u, files.at("res/animation/fwalk.x").rfind("xof 0303bin", 0));
}

}  // namespace
}  // namespace tavlin::test
