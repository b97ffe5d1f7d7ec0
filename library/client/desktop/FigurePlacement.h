#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/Types.h"

namespace tavlin {

// The free place for a new desktop figure: cells of w x h on a grid anchored at the first figure's
// rectangle (figures in ascending user-id order). Each row is scanned leftwards from its start
// column, then rightwards; rows go up from the anchor, then down, stepping by the cell width. A cell
// is free when it overlaps no figure and none of `ours` (our own windows a figure must not cover;
// touching edges do not overlap) and lies inside `area` (the work area). Without a free cell there,
// such a cell of the grid from the area's corner; without one, with a notice, a point of a cascade
// over the area that is no figure's corner. No figure gives (0, 0) with an error line.
win::POINT FindFigurePlace(const std::vector<win::RECT>& figures, int32_t w, int32_t h, const win::RECT& area,
                           const std::vector<win::RECT>& ours = {});

// Where the member's own figure starts: `offset` left of and above the screen's bottom-right
// corner, kept on the screen for a window of `size` (offsets from the options may be anything).
win::POINT OwnFigureStart(win::SIZE screen, win::POINT offset, win::SIZE size);

}  // namespace tavlin
