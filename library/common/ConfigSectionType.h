#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace tavlin {

// The item-part words of an item configuration and their numbers: "Bone" 0, "Mesh" 1,
// "Animation" 2, "Texture" 3, "Bounding" 4, "Cfg" 5, "Camera" 6; 7 stands for an unknown word.
class ConfigSectionType {
public:
    static constexpr int32_t kUnknown = 7;

    ConfigSectionType();

    // An existing value keeps its word.
    void AddType(int32_t value, const std::string& word);
    // The value of the word (letter case counts); kUnknown with an error line for any other word.
    int32_t GetType(const std::string& word) const;
    // The word of the value; the empty text with an error line for an unknown value.
    std::string GetString(int32_t value) const;

private:
    std::map<int32_t, std::string> mTypes;
};

}  // namespace tavlin
