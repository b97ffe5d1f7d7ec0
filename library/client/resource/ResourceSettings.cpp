/*
 * Gathers the settings from two sources: named global properties for the switches and cache
 * limits, gClientConst for the file sizes.
 */
#include "library/client/resource/ResourceSettings.h"

#include "library/common/ClientOptions.h"
#include "library/common/GlobalProperties.h"

namespace tavlin {

ResourceSettings ResourceSettings::FromGlobalProperties(const GlobalProperties& properties) {
    ResourceSettings settings;
    // The member's initial value is handed in as the fallback, so the defaults, such as 5
    // textures, are written in the header alone.
    settings.useCheckSum = properties.Get<bool>("use_check_sum", settings.useCheckSum);
    settings.useCheckDate = properties.Get<bool>("use_check_date", settings.useCheckDate);
    settings.textureCacheLimit =
        properties.Get<int32_t>("resource_texture_cache_num", settings.textureCacheLimit);
    settings.imageNodeCacheLimit =
        properties.Get<int32_t>("resource_imagenode_cache_num", settings.imageNodeCacheLimit);
    settings.maxConfigFileSize = gClientConst.MAX_CONFIG_FILE_SIZE;
    settings.maxXFileSize = gClientConst.MAX_X_FILE_SIZE;
    return settings;
}

}  // namespace tavlin
