/*
 * Turns a viewer kind number into a newly allocated viewer of the matching class.
 */
#include "library/client/scene/Viewers.h"

#include "library/client/scene/ScoutViewer.h"
#include "library/client/scene/StaticViewer.h"

namespace tavlin {

ViewerBase* CreateSceneViewer(int kind) {
    // The kind comes as a plain int, so numbers outside the enum end in the default branch with
    // nothing allocated.
    switch (kind) {
        case ViewerType::Pierced:
            return new PiercedViewer();
        case ViewerType::Scout:
            return new ScoutViewer();
        case ViewerType::Static:
            return new StaticViewer();
        case ViewerType::Gif:
            return new GifViewer();
        case ViewerType::HeadSnapShot:
            return new HeadSnapShotViewer();
        case ViewerType::Animation:
            return new AnimationViewer();
        default:
            return nullptr;
    }
}

}  // namespace tavlin
