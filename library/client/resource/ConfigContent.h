#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavlin {

class ConfigSectionType;
class IniConfig;

// What one configuration resource yields: the file as INI and the resources it lists under the
// item-part words, in the order of the words ("Bone", "Mesh", "Animation", "Texture", "Bounding",
// "Cfg", "Camera") and within a section in the store's key order.
class ConfigContent {
public:
    struct Entry {
        int32_t sectionType = 0;  // the ConfigSectionType value of the section word
        std::string name;         // the key: a listed resource
        std::string checksum;     // the key's value
    };

    // Reads the file; null (logged) when it cannot be read or holds no INI text with a section.
    static std::shared_ptr<ConfigContent> Read(const std::string& name, const std::string& path,
                                               const ConfigSectionType& words);
    // Files Read has read on the calling thread.
    static size_t ReadsOnThisThread();

    ConfigContent(std::string name, std::unique_ptr<IniConfig> store);
    ~ConfigContent();
    ConfigContent(const ConfigContent&) = delete;
    ConfigContent& operator=(const ConfigContent&) = delete;

    const std::string& GetName() const { return mName; }
    IniConfig* GetStore() const { return mStore.get(); }
    const std::vector<Entry>& GetEntries() const { return mEntries; }

private:
    void ReadEntries(const ConfigSectionType& words);

    std::unique_ptr<IniConfig> mStore;
    std::string mName;
    std::vector<Entry> mEntries;
};

}  // namespace tavlin
