#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "library/common/IEventHandler.h"

namespace gdi {
class Image;
}

namespace tavlin {

class BitmapWrapper;
class SceneLogic;

// Makes the member's snapshot pair again each run: once the own desktop figure has first loaded
// (LEC::FirstUserLoaded), a copy of it in the worn outfit is drawn off screen and the pair goes to
// the snapshot uploader, so the card shows this run's figure rather than a picture kept from before.
class StartSnapshot : public IEventHandler {
public:
    StartSnapshot();
    ~StartSnapshot() override;
    void Handle(Event* event) override;

    // Draws the loaded copy and sends the pair; false when there is nothing to draw.
    bool Upload();
    // Lets the copy go; later, from within its own load answer: on the next frame.
    void Drop(bool later = false);

protected:
    // Hands the large picture and the source of the small one to the snapshot uploader.
    virtual void Send(gdi::Image* big, const std::function<gdi::Image*()>& small);

private:
    void Make();

    std::unique_ptr<SceneLogic> mScene;
    std::unique_ptr<BitmapWrapper> mTarget;
    // Shared with the load callbacks, which may outlive this object.
    std::shared_ptr<StartSnapshot*> mSelf;
};

}  // namespace tavlin
