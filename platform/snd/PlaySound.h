#pragma once

#include <cstdint>

namespace snd {

inline constexpr uint32_t SND_SYNC = 0x0;
inline constexpr uint32_t SND_ASYNC = 0x1;
inline constexpr uint32_t SND_NODEFAULT = 0x2;
inline constexpr uint32_t SND_FILENAME = 0x20000;

// Plays a sound file for the interface on a system of its own, replacing the one still playing.
// Only SND_ASYNC | SND_FILENAME plays are supported (the default sound is never played). False
// when the file cannot be played; a null file name stops the sound that plays.
bool PlaySound(const char* fileName, void* module, uint32_t flags);

// Ends the interface sounds' system (at exit, and between tests).
void ClosePlaySound();

}  // namespace snd
