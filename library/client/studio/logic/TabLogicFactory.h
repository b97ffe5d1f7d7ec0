#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "library/client/scene/WndSceneLogic.h"
#include "library/common/UsingType.h"

namespace tavlin {

// The logics of the studio's tabs come from the libraries above the studio logic (they own objects
// of the item, movie and scene libraries): each registers a creator for its tab kind at start.
class TabLogicFactory {
public:
    using Creator = std::function<std::unique_ptr<TabLogicBase>()>;

    // An empty creator removes the kind's entry.
    static void Register(int32_t usingType, Creator creator);
    static void Clear();
    // A new logic of the kind: the registered one; for an unregistered kind of 1 to 8 a
    // NULLTabLogicBase; for a value outside 1 to 8 the failed check "error select tab" first.
    static std::unique_ptr<TabLogicBase> Create(int32_t usingType);
};

}  // namespace tavlin
