#pragma once

#include <cstdint>

namespace tavlin {

// Channel-2 codes of the sound tracks and their previews.
struct AudioEvent {
    enum Enum : int32_t { UpdateMusicTrack = 104, UpdateVoiceTrack = 105, MusicPreviewCreated = 111 };
};

}  // namespace tavlin
