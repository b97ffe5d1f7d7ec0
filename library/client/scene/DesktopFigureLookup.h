#pragma once

#include <cstdint>
#include <functional>

namespace tavlin {

class SceneLogic;

// How the films and the player preloads find a figure on the desktop: the scene logic of a user's
// desktop figure, registered by the desktop figures at start. Main thread only.
namespace DesktopFigureLookup {
using Lookup = std::function<SceneLogic*(int32_t userId)>;
void Set(Lookup lookup);
// The figure's scene logic, or null; without a registered lookup a level-1 line says so.
SceneLogic* GetSceneLogic(int32_t userId);
}  // namespace DesktopFigureLookup

}  // namespace tavlin
