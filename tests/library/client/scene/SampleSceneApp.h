/*
 * Puts a real resource manager and sprite manager on top of the render test application, so that
 * scene tests can load a sample folder and draw it. The loaders are registered first, then the
 * resource manager is initialised, and the sprite manager is made last. Teardown runs the other
 * way round.
 */
#pragma once

#include <memory>
#include <string>

#include "library/client/resource/Model2dLoader.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/scene/SpriteManager.h"
#include "tests/library/client/render/RenderTestSupport.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tests/library/client/resource/SampleFigure.h"

namespace tavlin::test {

// The engine, the sprite manager and a resource manager over a program folder holding the sample set.
class SceneIntegrationApp : public RenderApplication {
public:
    explicit SceneIntegrationApp(const std::string& folder, SIZE screen = {400, 300},
                                 std::unique_ptr<win::DisplayBackend> backend = nullptr)
        : RenderApplication(screen, std::move(backend)), services(folder) {
        InstallFigureLoaders(*resources);
        resources->SetLoader(LoaderKind::NetModel2d,
                             std::make_unique<NetModel2dLoader>(resources->GetPromisee(), *resources));
        resources->SetLoader(LoaderKind::NativeModel2d,
                             std::make_unique<NativeModel2dLoader>(resources->GetPromisee(), *resources));
        resources->Init();
        manager = std::make_unique<SpriteManager>(nullptr);
    }
    // The sprites go first, while both managers still exist, and the resource manager is shut down
    // only after the sprite manager is gone.
    ~SceneIntegrationApp() override {
        manager->DeleteAllSprites();
        manager.reset();
        resources->Exit();
    }
    SpriteManager* GetSpriteManager() override { return manager.get(); }
    ResourceManager* GetResourceManager() override { return resources.get(); }

    // Must stay declared above resources, whose initialiser takes it: members are initialised in
    // the order of their declaration.
    TestServices services;
    std::shared_ptr<ResourceManager> resources = ResourceManager::Create(services, ResourceSettings{});
    std::unique_ptr<SpriteManager> manager;
};

}  // namespace tavlin::test
