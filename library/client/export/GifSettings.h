#pragma once

#include <cstdint>

namespace tavlin {

class IniConfig;
struct ClientOptions;

// Which GIF encoder an export uses ("GifEncode" of section "DebugOption").
struct GifEncoderKind {
    enum Enum : int32_t { Libgd = 0, Octree = 1, Series = 2 };
};

// The settings of the GIF encoders, read once per export.
struct GifSettings {
    int32_t mEncoder = GifEncoderKind::Series;
    // Both octrees fold by level lists ("use_level_leaf", ConstOption).
    bool mUseLevelLeaf = false;
    // Palette entries of the background tree ("gif_bk_color", ConstOption), 1 to 255.
    int32_t mBackgroundColors = 1;
    // Factor on the frame delays (OUTPUT_GIF_DELAY_RATIO), above 0.
    float mDelayRatio = 1.0f;
    // Frames per palette group of the octree encoder ("NumFrameQuantize", DebugOption); 0 means 1.
    int32_t mNumFrameQuantize = 1;
    // Per-frame quantisation of the octree encoder ("FastEncodeGif", DebugOption).
    bool mFastEncodeGif = false;
    // libgd encoder ("Loops" and "GlobalCM" of section "GifEncode" in the encoder settings file).
    bool mLoops = false;
    bool mGlobalColorMap = false;
};

// From the options record, the system store and, in developer builds, the encoder settings
// file (null when not read). Out-of-range values are logged and brought into range.
GifSettings ReadGifSettings(const ClientOptions& options, const IniConfig& system, const IniConfig* encoderSettings);

// The same from the process's stores ("common/active.ini" only when DEVELOPMENT_VERSION is on).
GifSettings ReadGifSettings();

}  // namespace tavlin
