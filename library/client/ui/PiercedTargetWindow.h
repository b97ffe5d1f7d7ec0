#pragma once

namespace tavlin {

// Hands the render engine's layered desktop targets their windows: a PiercedWnd each.
void InstallPiercedTargetWindows();
void RemovePiercedTargetWindows();

}  // namespace tavlin
