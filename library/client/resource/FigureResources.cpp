/*
 * Passes a figure's resource requests on to the shared ResourceManager, choosing the manager's
 * load method by section value. It keeps no state besides the manager pointer; results go straight
 * from the manager to the listener.
 */
#include "library/client/resource/FigureResources.h"

#include "library/client/resource/ResourceManager.h"

namespace tavlin {

void ManagerFigureResources::LoadItemResource(int32_t sectionType, const std::string& name,
                                              const std::string& checksum, const std::string& stamp,
                                              IResourceManagerListener* listener) {
    ResourceManager& m = *mManager;
    // By ConfigSectionType value.
    switch (sectionType) {
        // These numbers must stay in step with the section order used by ItemLoader, which for
        // example requests configurations with the value 5.
        case 0: return m.LoadBone(name, checksum, stamp, listener);
        case 1: return m.LoadMesh(name, checksum, stamp, listener);
        case 2: return m.LoadAnimation(name, checksum, stamp, listener);
        case 3: return m.LoadTexture(name, checksum, stamp, listener);
        case 4: return m.LoadBounding(name, checksum, stamp, listener);
        case 5: return m.LoadConfig(name, checksum, stamp, listener);
        case 6: return m.LoadCamera(name, checksum, stamp, listener);
        // No request is made here, so the listener gets neither a node nor a failure for such a
        // value.
        default: return;
    }
}

void ManagerFigureResources::LoadLocalTexture(const std::string& path, IResourceManagerListener* listener) {
    mManager->LoadTexture(path, listener);
}

void ManagerFigureResources::Recycle(ResourceNode* node) { mManager->Recycle(node); }

void ManagerFigureResources::DetachListener(IResourceManagerListener* listener) {
    mManager->DetachListener(listener);
}

}  // namespace tavlin
