/*
 * Uses a vector as a stack of idle nodes, so the node recycled last is handed out first.
 */
#include "library/client/resource/ResourceNodeFactory.h"

#include "library/common/PerformanceMonitor.h"

namespace tavlin {

ResourceNodeFactory::ResourceNodeFactory() {
    Grow(kInitialCount);
}

ResourceNode* ResourceNodeFactory::NewResource(const std::string& name) {
    TV_PROFILE_NAMED("tavlin::ResourceNodeFactory::NewResource");
    if (mPool.empty()) Grow(kGrowCount);
    // Ownership leaves the pool here; only Recycle takes it back.
    ResourceNode* node = mPool.back().release();
    mPool.pop_back();
    node->SetName(name);
    return node;
}

void ResourceNodeFactory::Recycle(ResourceNode* node) {
    if (!node) return;
    node->Clear();
    mPool.emplace_back(node);
}

void ResourceNodeFactory::Grow(int32_t count) {
    // Counts nodes ever made: taking a 21st without returns raises it from 20 to 30.
    mCreated += count;
    mPool.reserve(mPool.size() + static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) mPool.push_back(std::make_unique<ResourceNode>());
}

}  // namespace tavlin
