/*
 * Shows a timed prompt the first time a kind of data fails to save, and gTold suppresses repeats
 * until ResetSaveFailureNotices clears it.
 */
#include "library/common/SaveFailureNotice.h"

#include <array>

#include "library/common/Helper.h"
#include "library/common/Logger.h"

namespace tavlin {
namespace {

// The prompts of the string tables, in the order of SavedData.
constexpr std::array<int32_t, static_cast<size_t>(SavedData::Count)> kPrompts = {784, 785, 786, 787};
constexpr uint32_t kPromptMilliseconds = 4000;

std::array<bool, static_cast<size_t>(SavedData::Count)> gTold{};

}  // namespace

void TellSaveFailed(SavedData kind) {
    const auto index = static_cast<size_t>(kind);
    // Count itself and negative values, which turn huge as size_t, are refused before they can
    // index the arrays.
    if (index >= gTold.size() || gTold[index]) return;
    gTold[index] = true;
    TV_LOG_NOTICE("save failed, the member is told " << static_cast<int32_t>(kind));
    Helper::ShowPromptBoxById(kPrompts[index], nullptr, false, kPromptMilliseconds);
}

void ResetSaveFailureNotices() { gTold.fill(false); }

}  // namespace tavlin
