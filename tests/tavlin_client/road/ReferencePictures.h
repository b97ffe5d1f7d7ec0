#pragma once

#include <string>

#include "platform/win/Types.h"

namespace tavlin::test {

// A part of the virtual screen against its reference picture "pictures/<name>.png" beside this file.
// A pixel differs when a channel is off by more than `tolerance`; the check fails when more than
// `allowedShare` of the part's pixels differ, or the sizes do not match. The part is also written to
// PicturePath("<name>.png") for a look. With TAVLIN_UPDATE_GOLDEN=1 the part becomes the reference.
// Empty when it matches, else what differs.
std::string CompareWithReference(const std::string& name, const win::RECT& part, double allowedShare,
                                 int tolerance = 48);

// The share of the part's pixels that differ from the reference (1 when it is missing or of another
// size), without writing anything.
double ShareDiffering(const std::string& name, const win::RECT& part, int tolerance = 48);

// Whether TAVLIN_UPDATE_GOLDEN=1 asks for new references.
bool UpdatingReferences();

}  // namespace tavlin::test
