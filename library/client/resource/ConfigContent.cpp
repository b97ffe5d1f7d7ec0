#include "library/client/resource/ConfigContent.h"

#include <filesystem>
#include <fstream>

#include "library/common/ConfigSectionType.h"
#include "library/common/IniConfig.h"

namespace tavlin {

namespace {

// The item-part words in the order their entries are listed.
constexpr const char* kSectionWords[] = {"Bone", "Mesh", "Animation", "Texture", "Bounding", "Cfg", "Camera"};

bool IsReadable(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && std::ifstream(path, std::ios::binary).good();
}

}  // namespace

std::shared_ptr<ConfigContent> ConfigContent::Read(const std::string& name, const std::string& path,
                                                   const ConfigSectionType& words) {
    if (!IsReadable(path)) return nullptr;
    auto content = std::make_shared<ConfigContent>(name, std::make_unique<IniConfig>(path));
    content->ReadEntries(words);
    return content;
}

ConfigContent::ConfigContent(std::string name, std::unique_ptr<IniConfig> store)
    : mStore(std::move(store)), mName(std::move(name)) {}

ConfigContent::~ConfigContent() = default;

void ConfigContent::ReadEntries(const ConfigSectionType& words) {
    std::vector<std::string> keys;
    for (const char* word : kSectionWords) {
        mStore->GetKeys(word, keys);
        const int32_t type = words.GetType(word);
        for (const std::string& key : keys) {
            mEntries.push_back({type, key, mStore->GetString(word, key.c_str(), "")});
        }
    }
}

}  // namespace tavlin
