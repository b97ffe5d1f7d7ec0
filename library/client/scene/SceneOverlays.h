#pragma once

#include <memory>
#include <string>

namespace tavlin {

class SceneSprite;

// A window that floats over a scene sprite on the desktop and follows it; destroying the object
// destroys the window.
class SceneOverlay {
public:
    virtual ~SceneOverlay() = default;
};

// The notice that a pet has a message, over the user's own figure.
class PetNotice : public SceneOverlay {
public:
    virtual bool IsShown() const = 0;
    // Sizes, skins and starts the notice's animation; a click queues UEC::PetNotifyMsgClick.
    virtual void Start() = 0;
    // Stops the animation and hides the window.
    virtual void Hide() = 0;
};

// Makes the scene's overlays; the libraries that own those windows register one at start.
class SceneOverlayFactory {
public:
    virtual ~SceneOverlayFactory() = default;
    // A shown name tag observing the scene, its window in the z-order group named by the scene's
    // id; icon and text, the icon only or the text only. Null when it cannot be made.
    virtual std::unique_ptr<SceneOverlay> MakeNameTag(SceneSprite& scene, const std::string& name, bool iconOnly,
                                                      bool iconAndText) = 0;
    // A notice observing the scene, its window made and not yet shown. Null when it cannot be made.
    virtual std::unique_ptr<PetNotice> MakePetNotice(SceneSprite& scene) = 0;
};

// The registered factory, or null; registering null takes it away.
SceneOverlayFactory* GetSceneOverlayFactory();
void SetSceneOverlayFactory(SceneOverlayFactory* factory);

}  // namespace tavlin
