/*
 * Fills the preload kinds of a resource manager, wrapping each loader class in ResourcePreloader
 * so that the fetching stays and the reading goes.
 */
#include "library/client/resource/ResourcePreloader.h"

#include <memory>

#include "library/client/resource/Model2dLoader.h"
#include "library/client/resource/Model3dLoader.h"
#include "library/client/resource/NetSoundLoader.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/resource/TextureLoader.h"

namespace tavlin {

namespace {

// ResourcePreloader inherits its constructors, so a Loader used here must be constructible from
// the manager's promisee and the manager.
template <class Loader>
void Install(ResourceManager& manager, LoaderKind::Enum kind) {
    manager.SetLoader(kind, std::make_unique<ResourcePreloader<Loader>>(manager.GetPromisee(), manager));
}

}  // namespace

void InstallPreloaders(ResourceManager& manager) {
    // Nothing checks that class and kind belong together: a swapped pair still compiles.
    Install<BoneLoader>(manager, LoaderKind::PreloadBone);
    Install<MeshLoader>(manager, LoaderKind::PreloadMesh);
    Install<AnimationLoader>(manager, LoaderKind::PreloadAnimation);
    Install<CameraLoader>(manager, LoaderKind::PreloadCamera);
    Install<BoundingMeshLoader>(manager, LoaderKind::PreloadBoundingMesh);
    Install<NetModel2dLoader>(manager, LoaderKind::PreloadNetModel2d);
    Install<NetTextureLoader>(manager, LoaderKind::PreloadNetTexture);
    Install<NetSoundLoader>(manager, LoaderKind::PreloadNetSound);
}

}  // namespace tavlin
