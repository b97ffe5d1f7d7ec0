#pragma once

#include <cstdint>

#include "library/common/Logger.h"
#include "platform/snd/Types.h"

namespace snd {
class Channel;
class Sound;
}  // namespace snd

namespace tavlin {

// Plays the sound once on a free channel of the process's sound system, from `startMs` on.
void PlayOnceFrom(snd::Sound* sound, snd::Channel& channel, uint32_t startMs);
// Stops the channel unless its sound has run out already, and forgets it.
void StopChannel(snd::Channel& channel);

// The result of the last tested sound call, shared by every sound class; 0 is success.
int32_t GetLastSoundResult();

// Stores the result as the last one; on failure logs the file, the line, the result's text and
// the call's text, each followed by a blank. True on success.
bool CheckSoundResult(snd::Result result, const char* callText, const char* function, const char* file,
                      int32_t line);

}  // namespace tavlin

// TV_SND_CHECK(call): makes the sound call, records and logs its result; true on success.
#define TV_SND_CHECK(call) ::tavlin::CheckSoundResult((call), #call, __PRETTY_FUNCTION__, __FILE__, __LINE__)
// The log of a missing object: its name, a blank, "is null" and a blank.
#define TV_LOG_NULL(name) TV_LOG_ERROR(name " is null ")
