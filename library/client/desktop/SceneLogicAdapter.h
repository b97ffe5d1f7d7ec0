#pragma once

#include <cstdint>

#include "library/client/scene/SceneLogic.h"

namespace tavlin {

// The scene logic of one desktop figure, keyed by its user id.
class SceneLogicAdapter : public SceneLogic {
public:
    explicit SceneLogicAdapter(int32_t userId) : mUserId(userId) {}
    int32_t GetUserId() const { return mUserId; }

private:
    int32_t mUserId;
};

}  // namespace tavlin
