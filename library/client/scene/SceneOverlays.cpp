/*
 * Holds a single process-wide pointer, null until someone registers; replacing the factory deletes
 * nothing.
 */
#include "library/client/scene/SceneOverlays.h"

namespace tavlin {

namespace {
SceneOverlayFactory* gFactory = nullptr;
}

SceneOverlayFactory* GetSceneOverlayFactory() { return gFactory; }

void SetSceneOverlayFactory(SceneOverlayFactory* factory) { gFactory = factory; }

}  // namespace tavlin
