#pragma once

#include <memory>
#include <string>

#include "library/client/scene/SceneOverlays.h"

namespace tavlin {

// The windows over the figures on the desktop: name tags and the pet notice.
class ChatSceneOverlayFactory : public SceneOverlayFactory {
public:
    static constexpr int kTagZOrderLevel = 4;

    std::unique_ptr<SceneOverlay> MakeNameTag(SceneSprite& scene, const std::string& name, bool iconOnly,
                                              bool iconAndText) override;
    std::unique_ptr<PetNotice> MakePetNotice(SceneSprite& scene) override;
};

}  // namespace tavlin
