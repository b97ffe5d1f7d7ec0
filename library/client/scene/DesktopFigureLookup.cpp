/*
 * Holds one replaceable lookup function in a function-local static, built on first use, so Set
 * works even during static initialisation; GetSceneLogic forwards the user id to it.
 */
#include "library/client/scene/DesktopFigureLookup.h"

#include <utility>

#include "library/common/Logger.h"

namespace tavlin::DesktopFigureLookup {

namespace {

Lookup& Registered() {
    static Lookup lookup;
    return lookup;
}

}  // namespace

void Set(Lookup lookup) { Registered() = std::move(lookup); }

SceneLogic* GetSceneLogic(int32_t userId) {
    if (!Registered()) {
        TV_LOG_ERROR("no desktop figures " << TV_NV(userId));
        return nullptr;
    }
    return Registered()(userId);
}

}  // namespace tavlin::DesktopFigureLookup
