#pragma once

#include <cstdint>

namespace tavlin {

class GlobalProperties;

// The switches and cache limits of the resources, read once.
struct ResourceSettings {
    bool useCheckSum = true;           // "use_check_sum"
    bool useCheckDate = true;          // "use_check_date"
    int32_t textureCacheLimit = 5;     // "resource_texture_cache_num"
    int32_t imageNodeCacheLimit = 40;  // "resource_imagenode_cache_num": 2D models and pictures
    // Bytes a file may have before it is read: configurations and X files (the options of the same names).
    int64_t maxConfigFileSize = 256 * 1024;  // MAX_CONFIG_FILE_SIZE
    int64_t maxXFileSize = 8 * 1024 * 1024;  // MAX_X_FILE_SIZE

    static ResourceSettings FromGlobalProperties(const GlobalProperties& properties);
};

}  // namespace tavlin
