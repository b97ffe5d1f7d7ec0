#pragma once

#include <cstdint>

namespace tavlin {

// The member's data a failed save is about.
enum class SavedData : int32_t { ChatLog, KeptMovie, Login, Settings, Count };

// Tells the member, once per kind in a session, that a save failed; the caller keeps the data and
// writes it again later. Main thread only.
void TellSaveFailed(SavedData kind);
// Forgets what was told, as at the start of a session.
void ResetSaveFailureNotices();

}  // namespace tavlin
