#pragma once

#include <optional>

#include "platform/gdi/Image.h"

namespace tavlin {

// Where a photo's eyes are, for placing it on a figure's face: the two pupils are the darkest round
// spots of a face, side by side at the same height. The photo is read on a grid of at most 200 cells
// a side; a pair of dark, compact spots of like size, level and apart by a sixth to half of the
// photo's width is taken, the one nearest the photo's middle first. Anything else (no pair, a picture
// without pixels) finds nothing.
struct PhotoPoint {
    float x = 0.0f;
    float y = 0.0f;
};
// The point between the eyes in photo pixels, or nothing when no pair is found.
std::optional<PhotoPoint> FindPhotoEyes(const gdi::Image& photo);

}  // namespace tavlin
