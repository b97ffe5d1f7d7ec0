#pragma once

#include <cstdint>
#include <string>

#include "library/common/Helper.h"

namespace tavlin {

// The prompts that the movie controller shows over the studio window, shared by its source files.
namespace movieprompt {

constexpr int32_t kSceneLoading = 222;
constexpr int32_t kSequenceFull = 223;
// Up for as long as the text takes to read.
inline void ShowStudioPrompt(const std::string& text, bool modal = false) {
    Helper::ShowPromptBox(text, Helper::GetTavlinWndHandle(), modal, Helper::NoteMilliseconds(text));
}
inline void ShowStudioPrompt(int32_t stringId, bool modal = false) {
    ShowStudioPrompt(Helper::LoadResourceString(stringId), modal);
}

}  // namespace movieprompt

}  // namespace tavlin
