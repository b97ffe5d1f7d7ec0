#pragma once

#include <cstdint>

namespace snd {

// Result of every sound call; OK is 0.
enum Result : int32_t {
    OK = 0,
    ERR_INVALID_PARAM,
    ERR_INVALID_HANDLE,
    ERR_UNINITIALIZED,
    ERR_INITIALIZED,
    ERR_FILE_NOTFOUND,
    ERR_FORMAT,
    ERR_FILE_BAD,
    ERR_FILE_EOF,
    ERR_OUTPUT_INIT,
    ERR_RECORD,
    ERR_CHANNEL_ALLOC,
    ERR_NEEDSSOFTWARE,
    ERR_MEMORY,
};

// Creation modes, combined with |.
using Mode = uint32_t;
inline constexpr Mode DEFAULT = 0x0;
inline constexpr Mode LOOP_OFF = 0x1;
inline constexpr Mode LOOP_NORMAL = 0x2;
inline constexpr Mode MODE_2D = 0x8;
inline constexpr Mode HARDWARE = 0x20;
inline constexpr Mode SOFTWARE = 0x40;
inline constexpr Mode CREATESTREAM = 0x80;
inline constexpr Mode CREATESAMPLE = 0x100;
inline constexpr Mode OPENUSER = 0x400;
inline constexpr Mode OPENMEMORY = 0x800;
inline constexpr Mode OPENONLY = 0x2000;
inline constexpr Mode ACCURATETIME = 0x4000;

inline constexpr uint32_t INIT_NORMAL = 0;

// Units of lengths and positions.
using TimeUnit = uint32_t;
inline constexpr TimeUnit TIMEUNIT_MS = 1;
inline constexpr TimeUnit TIMEUNIT_PCM = 2;
inline constexpr TimeUnit TIMEUNIT_PCMBYTES = 4;

// Sample formats of a user sound.
enum SoundFormat : int32_t {
    SOUND_FORMAT_NONE = 0,
    SOUND_FORMAT_PCM8 = 1,
    SOUND_FORMAT_PCM16 = 2,
    SOUND_FORMAT_PCM24 = 3,
    SOUND_FORMAT_PCM32 = 4,
};

// playSound: pick any free channel.
inline constexpr int32_t CHANNEL_FREE = -1;

// Extra creation data: the data length of a memory image, or the shape of a user sound.
struct CreateSoundExInfo {
    int32_t cbsize = 72;
    uint32_t length = 0;  // bytes
    uint32_t fileoffset = 0;
    int32_t numchannels = 0;
    int32_t defaultfrequency = 0;
    SoundFormat format = SOUND_FORMAT_NONE;
};

// The text of a result.
const char* ErrorString(Result result);

}  // namespace snd
