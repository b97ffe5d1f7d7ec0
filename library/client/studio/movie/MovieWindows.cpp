/*
 * Connects the movie classes to the studio by registering two panel classes and filling two
 * factories in the shared ItemEditParts.
 */
#include "library/client/studio/movie/MovieWindows.h"

#include <memory>

#include "library/client/studio/movie/AnimationInfoDlg.h"
#include "library/client/studio/movie/ExpressionPanels.h"
#include "library/client/studio/movie/MoviePanels.h"
#include "library/client/studio/movie/SubtitleEdit.h"
#include "library/client/studio/window/ItemEditParts.h"

namespace tavlin {

void InstallMovieWindows() {
    MovieMakerPanel::RegisterRuntimeClass();
    ExpressionPanel::RegisterRuntimeClass();
    ItemEditParts& parts = GetItemEditParts();
    parts.makeSubtitleEdit = [] { return std::make_unique<SubtitleEdit>(); };
    parts.makeInfoBox = [] { return std::make_unique<AnimationInfoDlg>(); };
}

// Assigning a default ItemEditParts resets the whole struct, not just the two factories set above.
// The panel class registrations stay.
void RemoveMovieWindows() { GetItemEditParts() = ItemEditParts(); }

}  // namespace tavlin
