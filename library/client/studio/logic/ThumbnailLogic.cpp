/*
 * Answers thumbnail load requests by starting a load with this object as listener, then announcing
 * the finished picture. Handle stores nothing about the request; OnResourceLoaded reads the name
 * back from the node. The node is borrowed and goes back to the manager once the event has been
 * sent.
 */
#include "library/client/studio/logic/ThumbnailLogic.h"

#include <memory>
#include <string>

#include "library/client/net/NetworkEvent.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/resource/ResourceNode.h"
#include "library/client/resource/TextureNode.h"
#include "library/client/resource/ImagePlus.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/UEC.h"

namespace tavlin {

ThumbnailLogic::ThumbnailLogic() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        dispatcher->Register(EventType::UserInterface, this);
    }
}

ThumbnailLogic::~ThumbnailLogic() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

void ThumbnailLogic::Handle(Event* event) {
    if (event->GetType() != EventType::UserInterface || event->GetCode() != UEC::LoadThumbnail) return;
    TV_LOG_EVENT_BEGIN(UEC::LoadThumbnail);
    const std::string* name = PointerParam<std::string>(event->GetUserData());
    ResourceManager* manager = Helper::GetResourceManager();
    if (!name) {
        TV_LOG_ERROR("name is null ");
    } else if (!manager) {
        TV_LOG_ERROR("manager is null ");
    } else {
        manager->LoadImageA(*name, std::string(), this);
    }
    TV_LOG_EVENT_END(UEC::LoadThumbnail);
}

// The node goes back to the manager on every path: a node kept here would never return to its pool.
void ThumbnailLogic::OnResourceLoaded(ResourceNode* node) {
    ResourceManager* manager = Helper::GetResourceManager();
    std::shared_ptr<ImageNode> image = node ? node->GetImageNode() : nullptr;
    // A missing node, image node or picture ends in the same error branch, and no event is sent.
    if (!image || !image->image) {
        TV_LOG_ERROR("load error");
    } else {
        std::string name = node->GetName();
        // A raw pointer kept alive by the local shared_ptr, so handlers must not hold on to it
        // after the event.
        gdi::Image* picture = image->image.get();
        Helper::SendEvent(EventType::Logic, LEC::ThumbnailLoaded, &name, UserData(), picture);
    }
    // Released first, so this function holds no reference to the image when the node is recycled.
    image.reset();
    if (manager && node) manager->Recycle(node);
}

}  // namespace tavlin
