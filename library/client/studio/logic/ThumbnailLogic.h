#pragma once

#include "library/client/resource/IResourceManagerListener.h"
#include "library/common/IEventHandler.h"

namespace tavlin {

// Loads the pictures the material thumbnails ask for (UEC::LoadThumbnail) through the resource
// manager and hands each finished picture to every thumbnail with LEC::ThumbnailLoaded (p1 the name
// as std::string*, p2 the picture as gdi::Image*, both valid during the delivery). Keeps no request
// of its own: a name asked for twice while pending is loaded and announced once. Main thread only.
class ThumbnailLogic : public IEventHandler, public IResourceManagerListener {
public:
    ThumbnailLogic();
    // Off channel 5; the listener base leaves every pending load.
    ~ThumbnailLogic() override;
    ThumbnailLogic(const ThumbnailLogic&) = delete;
    ThumbnailLogic& operator=(const ThumbnailLogic&) = delete;

    void Handle(Event* event) override;
    void OnResourceLoaded(ResourceNode* node) override;
    void Notify(void*) override {}
};

}  // namespace tavlin
