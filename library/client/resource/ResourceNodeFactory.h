#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/client/resource/ResourceNode.h"

namespace tavlin {

// The pool of resource nodes: 20 from the start, 10 more whenever it runs dry, never shrinking.
// A node handed out belongs to its receiver until it comes back through Recycle. Main thread only.
class ResourceNodeFactory {
public:
    static constexpr int32_t kInitialCount = 20;
    static constexpr int32_t kGrowCount = 10;

    ResourceNodeFactory();
    ResourceNodeFactory(const ResourceNodeFactory&) = delete;
    ResourceNodeFactory& operator=(const ResourceNodeFactory&) = delete;

    // A node from the end of the pool, named.
    ResourceNode* NewResource(const std::string& name);
    // Clears the node and puts it back at the end of the pool.
    void Recycle(ResourceNode* node);
    void Grow(int32_t count);

    int32_t GetCreatedCount() const { return mCreated; }
    size_t GetPoolSize() const { return mPool.size(); }

private:
    std::vector<std::unique_ptr<ResourceNode>> mPool;
    int32_t mCreated = 0;
};

}  // namespace tavlin
