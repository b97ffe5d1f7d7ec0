/*
 * Detaches a listener being destroyed from the manager it last asked, if that still exists.
 */
#include "library/client/resource/IResourceManagerListener.h"

#include "library/client/resource/ResourceManager.h"

namespace tavlin {

IResourceManagerListener::~IResourceManagerListener() {
    if (std::shared_ptr<ResourceManager> manager = mManager.lock()) manager->DetachListener(this);
}

}  // namespace tavlin
