#pragma once

#include <cstdint>
#include <string>

#include "library/common/Helper.h"

namespace tavlin {

// The prompts that the movie controller shows over the studio window, shared by its source files.
namespace movieprompt {

constexpr int32_t kSceneLoading = 222;
constexpr int32_t kSequenceFull = 223;
constexpr uint32_t kMilliseconds = 1000;

inline void ShowStudioPrompt(const std::string& text, bool modal = false) {
    Helper::ShowPromptBox(text, Helper::GetTavlinWndHandle(), modal, kMilliseconds);
}

}  // namespace movieprompt

}  // namespace tavlin
