/*
 * Maps item-part numbers to words and back over one map ordered by number, with an error line for
 * a failed lookup in either direction.
 */
#include "library/common/ConfigSectionType.h"

#include "library/common/Logger.h"

namespace tavlin {

ConfigSectionType::ConfigSectionType()
    : mTypes{{0, "Bone"},     {1, "Mesh"}, {2, "Animation"}, {3, "Texture"},
             {4, "Bounding"}, {5, "Cfg"},  {6, "Camera"}} {}

void ConfigSectionType::AddType(int32_t value, const std::string& word) {
    mTypes.emplace(value, word);
}

int32_t ConfigSectionType::GetType(const std::string& word) const {
    // Runs in number order, so of two numbers sharing a word the lowest wins: after AddType(9,
    // "Mesh"), "Mesh" still gives 1.
    for (const auto& [value, text] : mTypes) {
        if (text == word) return value;
    }
    TV_LOG_ERROR("Not this String");
    return kUnknown;
}

std::string ConfigSectionType::GetString(int32_t value) const {
    auto it = mTypes.find(value);
    if (it != mTypes.end()) return it->second;
    TV_LOG_ERROR("Not this String");
    return std::string();
}

}  // namespace tavlin
