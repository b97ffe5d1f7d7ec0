#pragma once

#include <string>

#include "library/client/resource/ResourceNodeFactory.h"

namespace tavlin {

class ResourceManager;
class ResourceNode;

// A loader that fetches a file exactly as its loader kind does (same folder, same tests, same
// download) but reads nothing: the listener receives an empty node of the name.
template <class Loader>
class ResourcePreloader : public Loader {
public:
    using Loader::Loader;

    ResourceNode* LoadResource(const std::string& name) override {
        return this->mNodeFactory ? this->mNodeFactory->NewResource(name) : nullptr;
    }
    void Dup(const ResourceNode&, ResourceNode&) override {}
    void ReleaseResource(ResourceNode&) override {}

protected:
    // Nothing to read, so nothing for the load worker.
    typename Loader::PrepareWork MakePrepareWork(const std::string&) override { return {}; }
};

// Installs the preloaders of the bone, mesh, animation, camera, bounding-mesh, network 2D-model,
// network texture and network sound loaders under their kinds.
void InstallPreloaders(ResourceManager& manager);

}  // namespace tavlin
