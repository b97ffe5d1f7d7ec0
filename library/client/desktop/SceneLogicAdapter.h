#pragma once

#include <cstdint>

#include "library/client/desktop/PetMessageLogic.h"
#include "library/client/scene/SceneLogic.h"
#include "library/common/Helper.h"

namespace tavlin {

// The scene logic of one desktop figure, keyed by its user id, with the figure's pet messages:
// the own figure's as the host's, another member's as a visitor's.
class SceneLogicAdapter : public SceneLogic {
public:
    explicit SceneLogicAdapter(int32_t userId) : mUserId(userId) {
        mPetMessageLogic.mUserId = userId;
        mPetMessageLogic.Start(!Helper::IsSelf(userId));
    }
    int32_t GetUserId() const { return mUserId; }
    PetMessageLogic& GetPetMessageLogic() { return mPetMessageLogic; }

private:
    int32_t mUserId;
    PetMessageLogic mPetMessageLogic;
};

}  // namespace tavlin
