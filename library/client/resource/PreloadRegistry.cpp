/*
 * Holds one process-wide table that pairs configuration section words with ResourceManager member
 * functions; Install fills it, Get exposes it and Clear empties it.
 */
#include "library/client/resource/PreloadRegistry.h"

#include "library/client/resource/ResourceManager.h"

namespace tavlin::PreloadRegistry {

namespace {

std::vector<PreloadWord>& Words() {
    // Built on first use, so it does not depend on the initialisation order of other static
    // objects.
    static std::vector<PreloadWord> words;
    return words;
}

}  // namespace

void Install() {
    // Assignment replaces the whole table, so a repeated call adds no duplicate rows.
    Words() = {
        {"Image", &ResourceManager::PreloadModel2d},   {"Bone", &ResourceManager::PreloadBone},
        {"Mesh", &ResourceManager::PreloadMesh},       {"Animation", &ResourceManager::PreloadAnimation},
        {"Camera", &ResourceManager::PreloadCamera},   {"Texture", &ResourceManager::PreloadTexture},
        {"Bounding", &ResourceManager::PreloadBounding}, {"Cfg", &ResourceManager::LoadConfig},
        {"Sound", &ResourceManager::PreloadSound},
    };
}

void Clear() { Words().clear(); }

const std::vector<PreloadWord>& Get() { return Words(); }

}  // namespace tavlin::PreloadRegistry
