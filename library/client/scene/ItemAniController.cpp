/*
 * Turns an item into the matching scene-logic call: a factory picks a controller by item type, and
 * that controller applies the item or removes it. The controllers keep only the request id and
 * template id, so the caller passes the logic and the item again for every call.
 * AnimationController has no removal of its own and inherits the empty Remove.
 */
#include "library/client/scene/ItemAniController.h"

#include <string>

#include "library/client/net/ItemInfo.h"
#include "library/client/scene/ItemKinds.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneLogic.h"
#include "library/common/Assert.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"

namespace tavlin {

namespace {

// Gives an empty name when there is no scene or no first role; the callers then still send their
// request.
std::string FirstRoleName(const SceneLogic& logic) {
    const Role* role = logic.GetScene() ? logic.GetScene()->GetFirstRole() : nullptr;
    return role ? role->mName : std::string();
}

}  // namespace

std::unique_ptr<ItemAniController> ItemAniController::Create(const ItemInfo& item) {
    std::unique_ptr<ItemAniController> controller;
    if (item.GetItemType() == ItemKind::kAnimationItem) {
        controller = std::make_unique<AnimationController>();
    } else if (item.GetItemType() == ItemKind::kType8Item) {
        controller = std::make_unique<InterPropController>();
    } else if (item.GetItemType() == 9 && item.GetType9Part() == 1) {
        // Type 9 is split by part; a type 9 item with a part other than 1 or 2 falls through to
        // the refusal.
        controller = std::make_unique<MassAniController>();
    } else if (item.GetItemType() == 9 && item.GetType9Part() == 2) {
        controller = std::make_unique<EffectAniController>();
    } else {
        TV_ASSERT(0);
        TV_LOG_ERROR("not an item" << FormatNameValue("item.GetTemplateId()", item.GetTemplateId()));
        return nullptr;
    }
    controller->mTemplateId = item.GetTemplateId();
    return controller;
}

void AnimationController::Apply(SceneLogic& logic, const ItemInfo& item, int32_t seqId) {
    mSeqId = seqId;
    logic.AddAnimation(item, FirstRoleName(logic), seqId);
}

void InterPropController::Apply(SceneLogic& logic, const ItemInfo& item, int32_t seqId) {
    mSeqId = seqId;
    logic.LoadInteract(item, FirstRoleName(logic), seqId);
}

void InterPropController::Remove(SceneLogic& logic, const ItemInfo& item) {
    logic.RemoveInteract(item, FirstRoleName(logic));
}

void MassAniController::Apply(SceneLogic& logic, const ItemInfo& item, int32_t seqId) {
    mSeqId = seqId;
    logic.UseMass(item, seqId);
}

// The clear call takes its own id from NewSeqId and leaves mSeqId alone, so GetSeqId still reports
// the id given to Apply.
void MassAniController::Remove(SceneLogic& logic, const ItemInfo&) { logic.ClearMass(Helper::NewSeqId()); }

void EffectAniController::Apply(SceneLogic& logic, const ItemInfo& item, int32_t seqId) {
    mSeqId = seqId;
    logic.UseEffect(item, seqId);
}

void EffectAniController::Remove(SceneLogic& logic, const ItemInfo&) { logic.ClearEffect(Helper::NewSeqId()); }

}  // namespace tavlin
