/*
 * Gathers the GIF encoder settings into one plain struct returned by value. The overload without
 * arguments picks the process's stores and calls the other, which does the reading and range
 * correction.
 */
#include "library/client/export/GifSettings.h"

#include <memory>

#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/IniConfig.h"
#include "library/common/Logger.h"

namespace tavlin {

GifSettings ReadGifSettings(const ClientOptions& options, const IniConfig& system, const IniConfig* encoderSettings) {
    GifSettings settings;
    settings.mEncoder = system.GetInt(options.DEBUG_SEC, "GifEncode", GifEncoderKind::Series);
    settings.mUseLevelLeaf = system.GetBool(options.CONST_SEC, "use_level_leaf", false);
    settings.mBackgroundColors = system.GetInt(options.CONST_SEC, "gif_bk_color", 1);
    // OctreePair::Quantize subtracts this share from the palette and leaves the rest to the
    // foreground. A value of 0 becomes 1, and 300 becomes 255.
    if (settings.mBackgroundColors < 1 || settings.mBackgroundColors > 255) {
        TV_LOG_ERROR("gif_bk_color out of range " << FormatNameValue("gif_bk_color", settings.mBackgroundColors));
        settings.mBackgroundColors = settings.mBackgroundColors < 1 ? 1 : 255;
    }
    settings.mDelayRatio = options.OUTPUT_GIF_DELAY_RATIO;
    // The negated comparison also catches NaN. GifFrameDelay divides by this ratio, so 0 must not
    // get through.
    if (!(settings.mDelayRatio > 0.0f)) {
        TV_LOG_ERROR("delay ratio not positive " << FormatNameValue("OUTPUT_GIF_DELAY_RATIO", settings.mDelayRatio));
        settings.mDelayRatio = 1.0f;
    }
    const int32_t groupSize = system.GetInt(options.DEBUG_SEC, "NumFrameQuantize", 0);
    settings.mNumFrameQuantize = groupSize < 1 ? 1 : groupSize;
    settings.mFastEncodeGif = system.GetBool(options.DEBUG_SEC, "FastEncodeGif", false);
    // Without the settings file both flags keep the struct's default, false.
    if (encoderSettings) {
        settings.mLoops = encoderSettings->GetBool("GifEncode", "Loops", false);
        settings.mGlobalColorMap = encoderSettings->GetBool("GifEncode", "GlobalCM", false);
    }
    return settings;
}

GifSettings ReadGifSettings() {
    const ClientOptions& options = gClientConst;
    // Owns the file's settings until the call below returns; it stays null when
    // DEVELOPMENT_VERSION is off, which the other overload accepts.
    std::unique_ptr<IniConfig> encoderSettings;
    if (options.DEVELOPMENT_VERSION) {
        encoderSettings =
            std::make_unique<IniConfig>(ConfigInstance::GetInstance()->GetAppDirectory() + "common/active.ini");
    }
    return ReadGifSettings(options, *gSysCfg, encoderSettings.get());
}

}  // namespace tavlin
