/*
 * Drives a figure from item records to bound models. AddItem registers an item and requests its
 * configuration; OnResourceLoaded and OnLoadedFailed settle the name in mPending, pass the result
 * to the waiting items and leave it to AfterArrival whether the figure is bound or finished. The
 * model set, shared with the item manager, is what the binding, per-tick and query methods work
 * on. A notification can end in the deletion of this object, so it comes last on those paths.
 */
#include "library/client/resource/RoleSpriteModel.h"

#include <algorithm>

#include "library/client/net/ItemInfo.h"
#include "library/client/resource/CfgItemKinds.h"
#include "library/client/resource/CfgItemManager.h"
#include "library/client/resource/ConfigContent.h"
#include "library/client/resource/FigureResources.h"
#include "library/client/resource/ItemLoader.h"
#include "library/client/resource/Model3d.h"
#include "library/client/resource/ResourceNode.h"
#include "library/client/resource/RoleModelSet.h"
#include "library/client/resource/SkinMeshStrategy.h"
#include "library/client/resource/SpriteEvent.h"
#include "library/common/Logger.h"

namespace tavlin {

namespace {

// The face's texture, its matrix and the path query must all use this same slot.
constexpr int kFaceSlot = 20;

std::vector<std::string> SetNames(const Model3d* model) {
    std::vector<std::string> sets;
    model->GetAnimationNames(sets);
    return sets;
}

}  // namespace

// The manager is given a pointer to the model set and the loader one to the manager, so the header
// must keep declaring these three members in this order.
RoleSpriteModel::RoleSpriteModel(RoleModelOwner* sprite, FigureResources& resources)
    : mSprite(sprite),
      mResources(resources),
      mModelSet(std::make_unique<RoleModelSet>()),
      mManager(std::make_unique<CfgItemManager>(mModelSet.get())),
      mLoader(std::make_unique<ItemLoader>(resources, this, mManager.get())) {}

RoleSpriteModel::~RoleSpriteModel() {
    // Nothing that is still on its way may reach this model.
    mResources.DetachListener(this);
    // Users go before what they use: the loader points at the manager, and the manager at the
    // model set.
    mFaceItem.reset();
    mLoader.reset();
    mManager.reset();
    mModelSet.reset();
}

// The name is built from the sprite's body type at the time of the call, so an item is found again
// only while that type gives the name it was added under.
std::string RoleSpriteModel::GetResName(const std::string& itemName) const {
    std::string name;
    MakePartResName(mSprite->GetBodyType(), itemName, name);
    return name;
}

// ---- items ----

template <class Add>
void RoleSpriteModel::AddItem(const ItemInfo& item, Add add) {
    const std::string name = GetResName(item.GetResName());
    std::string checksum;
    // The checksum is picked by the same body type as the name, so the two belong to one file.
    FindPartValue(mSprite->GetBodyType(), item.GetChecksum(), checksum);
    (mManager.get()->*add)(name, item.string3);
    // Noted before the request, so that the answer finds the name waiting.
    mPending.push_back(name);
    mLoader->LoadConfig(name, checksum, item.string3);
}

void RoleSpriteModel::AddBone(const ItemInfo& item) { AddItem(item, &CfgItemManager::AddBoneItem); }

void RoleSpriteModel::AddMesh(const ItemInfo& item) { AddItem(item, &CfgItemManager::AddMeshItem); }

void RoleSpriteModel::AddAnimation(const ItemInfo& item) { AddItem(item, &CfgItemManager::AddAnimItem); }

void RoleSpriteModel::LoadInteract(const ItemInfo& item) {
    TV_LOG_DEBUG(FormatNameValue("itemInfo.GetResName()", item.GetResName()));
    // Both tests must hold for a reply: an item for which IsType12WithExtra is true is added as a
    // plain interact item even when IsExtraOne is true as well.
    if (!item.IsType12WithExtra() && item.IsExtraOne()) {
        AddItem(item, &CfgItemManager::AddInteractReplyItem);
    } else {
        AddItem(item, &CfgItemManager::AddInteractItem);
    }
}

void RoleSpriteModel::SetFace(const std::string& path) {
    // The path is used as it is, without the body type. An earlier face's path stays in mPending,
    // so the figure goes on waiting for that answer too.
    mPending.push_back(path);
    mFaceItem = std::make_unique<FaceItem>(path);
    mResources.LoadLocalTexture(path, this);
}

void RoleSpriteModel::ApplyFaceTransform(const dx::D3DXMATRIX* transform) {
    for (Model3d* mesh : mModelSet->GetMeshes()) mesh->SetTextureMatrix(kFaceSlot, transform);
}

void RoleSpriteModel::RemoveItem(const std::string& itemName) {
    std::string name = GetResName(itemName);
    const bool held = IsLoading();
    // A configuration still on its way keeps its name in mPending, so removing its item does not
    // end the wait for it.
    mManager->RemoveItem(name);
    if (IsLoading()) return;
    // The figure is drawn from now on: what it has is bound, whether or not something still loads.
    if (held) BindDrawn();
    // The listener gets the resource name, not the plain item name, and the pointer is good just
    // for the duration of the call.
    Notify(&name);
}

// ---- arrivals ----

void RoleSpriteModel::OnResourceLoaded(ResourceNode* node) {
    const std::string name = node->GetName();
    // Taken before anything is settled, because AfterArrival needs to see the change from held
    // back to drawn.
    const bool held = IsLoading();
    // Erases every copy of the name, so one answer settles an item that was added twice.
    bool waited = std::erase(mPending, name) != 0;
    if (node->GetConfigContent()) OnConfigLoaded(name, node);
    // OnLoaded stands first in the "or": the other way round, items would be skipped as soon as
    // waited is true.
    ForEachWaiting(name, [&](CfgItem* item) { waited = item->OnLoaded(node) || waited; });
    // The name test is what drops an earlier face that arrives after SetFace chose another.
    if (mFaceItem && node->GetTextureNode() && name == mFaceItem->GetName()) {
        mFaceItem->SetTexture(node->GetTextureNode());
    }
    // The node is given back after the items and the face have taken what they need, and must not
    // be used below this.
    mResources.Recycle(node);
    // A late arrival nothing waits for (an item removed meanwhile) finishes nothing again.
    if (waited) AfterArrival(held);
}

void RoleSpriteModel::OnConfigLoaded(const std::string& name, ResourceNode* node) {
    TV_LOG_DEBUG(FormatNameValue("resName", name));
    // An oversized configuration is recorded as a failure here, but the figure still waits for its
    // other loads before it reports.
    if (mLoader->LoadCfgContent(name, *node->GetConfigContent()) == ItemLoader::Outcome::TooLarge) Fail(name);
}

void RoleSpriteModel::OnLoadedFailed(const std::string& name) {
    const bool held = IsLoading();
    bool waited = std::erase(mPending, name) != 0;
    ForEachWaiting(name, [&](CfgItem* item) { waited = item->OnFailed(name) || waited; });
    // A failure nothing waited for is not recorded and cannot spoil the result of the figure.
    if (!waited) return;
    // Recorded before AfterArrival, because OnAllDone chooses its event by mFailedName.
    Fail(name);
    AfterArrival(held);
}

// Loading counts everything, while IsLoading is virtual and may leave out loads that need not
// delay drawing. Say A holds the figure back and B does not: A's arrival binds the figure without
// an event, and B's arrival binds again and sends RoleLoaded. With this class's own IsLoading the
// two tests agree and the second branch is not taken.
void RoleSpriteModel::AfterArrival(bool held) {
    if (!Loading()) {
        OnAllDone();
    } else if (held && !IsLoading()) {
        // Only loads that do not hold the figure back remain: it is drawn from now on, so what it
        // has is bound and wears its face already.
        BindDrawn();
    }
}

void RoleSpriteModel::Fail(const std::string& name) {
    TV_LOG_ERROR("load failed " << FormatNameValue("name", name));
    // If A fails and then B, the finish reports A.
    if (mFailedName.empty()) mFailedName = name;
}

template <class Visit>
void RoleSpriteModel::ForEachWaiting(const std::string& name, Visit visit) {
    // An item found in the load map may stand in the list as well and is then visited twice, so a
    // visitor must bear a repeat.
    if (CfgItem* mapped = mManager->FindLoadMapItem(name)) visit(mapped);
    // By index: an item may add another to the list as it reads its configuration.
    for (size_t i = 0; i < mManager->GetItems().size(); ++i) visit(mManager->GetItems()[i].get());
}

// An item loads in two stages: first its configuration, held in mPending, then the files that the
// item itself waits for. Both must be over.
bool RoleSpriteModel::Loading() const {
    if (!mPending.empty()) return true;
    const auto& items = mManager->GetItems();
    return std::any_of(items.begin(), items.end(), [](const auto& item) { return item->IsLoading(); });
}

// An item is judged by its own name, not by the names of its files. With marker "ab", a pending
// "xaby" is passed over while a pending "xy" gives true.
bool RoleSpriteModel::IsLoadingWithout(const std::string& marker) const {
    auto other = [&](const std::string& name) { return name.find(marker) == std::string::npos; };
    if (std::any_of(mPending.begin(), mPending.end(), other)) return true;
    const auto& items = mManager->GetItems();
    return std::any_of(items.begin(), items.end(),
                       [&](const auto& item) { return other(item->GetName()) && item->IsLoading(); });
}

void RoleSpriteModel::Notify(void* argument) { mSprite->NotifyListener(SpriteEvent::ChangeDone, argument); }

// ---- finishing ----

void RoleSpriteModel::BindDrawn() {
    // Can run more than once for a figure, so that models which arrived since the last binding are
    // bound and get the face too.
    MapBone();
    MapCamera();
    ApplyFace();
}

void RoleSpriteModel::OnAllDone() {
    BindDrawn();
    if (mFailedName.empty()) {
        mSprite->NotifyListener(SpriteEvent::RoleLoaded, nullptr);
        return;
    }
    // Taken out and cleared before the call, since the listener may delete this model, and so that
    // the next round of loads starts without an old failure.
    std::string failed = std::exchange(mFailedName, std::string());
    mSprite->NotifyListener(SpriteEvent::LoadFailed, &failed);
}

// Pairs every skeleton with every mesh and animation: 2 skeletons and 3 meshes make 6 MapBone
// calls. An animation whose item has a prop skeleton is bound to both skeletons in one call.
void RoleSpriteModel::MapBone() {
    for (Model3d* bone : mModelSet->GetBones()) {
        for (Model3d* mesh : mModelSet->GetMeshes()) mesh->MapBone(bone);
        for (Model3d* animation : mModelSet->GetAnimations()) {
            if (Model3d* prop = FindPropBones(animation)) {
                animation->MapAnimation(bone, prop);
            } else {
                animation->MapBone(bone);
            }
        }
    }
}

void RoleSpriteModel::MapCamera() {
    // A camera model brings its own bones, so it is bound to itself and not to the figure's
    // skeletons.
    for (Model3d* camera : mModelSet->GetCameras()) camera->MapBone(camera);
}

void RoleSpriteModel::ApplyFace() {
    if (!mFaceItem) return;
    for (Model3d* mesh : mModelSet->GetMeshes()) mesh->SetTexture(kFaceSlot, mFaceItem->GetTexture());
}

// ---- per tick ----

void RoleSpriteModel::Render() { mSprite->RenderMeshes(mModelSet->GetMeshes()); }

void RoleSpriteModel::Update() {
    const dx::D3DXMATRIX* world = mSprite->GetWorldMatrix();
    // Animation and prop models are not walked here.
    for (const auto* list : {&mModelSet->GetBones(), &mModelSet->GetMeshes(), &mModelSet->GetCameras()}) {
        for (Model3d* model : *list) model->UpdateHierarchy(world);
    }
}

// ---- queries ----

CfgItem* RoleSpriteModel::GetCfgItem(const std::string& itemName) const {
    return mManager->GetCfgItem(GetResName(itemName));
}

bool RoleSpriteModel::IsItemLoading(const std::string& itemName) const {
    const std::string resName = GetResName(itemName);
    if (std::find(mPending.begin(), mPending.end(), resName) != mPending.end()) return true;  // its configuration
    const CfgItem* item = GetCfgItem(itemName);
    return item && item->IsLoading();
}

// Equal names match without a lookup, even when no such item is held. Otherwise the first name
// must belong to a held item, so swapping the arguments can change the answer.
bool RoleSpriteModel::IsSameItem(const std::string& a, const std::string& b) const {
    if (a == b) return true;
    const CfgItem* item = GetCfgItem(a);
    return item && item->Matches(GetResName(b));
}

void RoleSpriteModel::GetTexturePath(std::string& path) const {
    for (const Model3d* mesh : mModelSet->GetMeshes()) {
        if (auto texture = mesh->GetTexture(kFaceSlot)) {
            path = texture->name;  // the face's path under the program folder
            return;
        }
    }
}

void RoleSpriteModel::CalcBound(CheckBoundPred& visitor) {
    // The visitor is left untouched while the figure is held back or there is no strategy.
    if (IsLoading()) return;
    SkinMeshStrategy* strategy = GetEngineSkinMeshStrategy();
    if (!strategy) return;
    for (Model3d* mesh : mModelSet->GetMeshes()) strategy->CalcModelBound(mesh, visitor);
}

void RoleSpriteModel::GetAnimationNames(std::vector<std::string>& names) const {
    for (const Model3d* animation : mModelSet->GetAnimations()) animation->GetAnimationNames(names);
}

// Null has several causes: the item is not held, it names no camera, its first camera's model is
// not in the set, or that model lacks the bone.
XP::Bone* RoleSpriteModel::FindBone(const std::string& boneName, const std::string& itemName) const {
    const CfgItem* item = GetCfgItem(itemName);
    if (!item) return nullptr;
    std::vector<std::string> cameras;
    item->GetCameraNames(cameras);
    if (cameras.empty()) return nullptr;
    const Model3d* camera = mModelSet->FindCameraModel(cameras.front());
    return camera ? camera->FindBone(boneName) : nullptr;
}

// The animation name is cleared first, but the camera name is left as the caller had it when the
// item is missing or names no camera, so pass in an empty one.
void RoleSpriteModel::ResolveAnimationNames(const std::string& itemName, std::string& animation,
                                            std::string* camera) const {
    animation.clear();
    const CfgItem* item = GetCfgItem(itemName);
    if (!item) return;
    std::vector<std::string> names;
    item->GetAnimationNames(names);
    if (!names.empty()) animation = names.front();
    if (!camera) return;
    names.clear();
    item->GetCameraNames(names);
    if (!names.empty()) *camera = names.front();
}

Model3d* RoleSpriteModel::AnimationModelOf(const std::string& itemName) const {
    std::string animation;
    ResolveAnimationNames(itemName, animation);
    return animation.empty() ? nullptr : mModelSet->FindAnimationModel(animation);
}

uint32_t RoleSpriteModel::GetAnimationLength(const std::string& itemName) const {
    const Model3d* model = AnimationModelOf(itemName);
    if (!model) return 0;
    for (const std::string& set : SetNames(model)) {
        // The first set with a length decides: lengths of 0, 480 and 600 give 480.
        if (uint32_t length = model->GetAnimationLength(set)) return length;
    }
    return 0;
}

bool RoleSpriteModel::IsAnimationEnd(uint32_t time, const std::string& itemName) const {
    const Model3d* model = AnimationModelOf(itemName);
    // A missing model counts as ended, so a caller waiting for the end is not kept waiting. A
    // model without sets ends up the same, and with several sets all must have ended.
    if (!model) return true;
    const std::vector<std::string> sets = SetNames(model);
    return std::all_of(sets.begin(), sets.end(), [&](const std::string& set) { return model->IsAnimationEnded(time, set); });
}

void RoleSpriteModel::ApplyAnimation(uint32_t time, const std::string& itemName, float weight) {
    std::string animation;
    std::string camera;
    ResolveAnimationNames(itemName, animation, &camera);
    Model3d* model = animation.empty() ? nullptr : mModelSet->FindAnimationModel(animation);
    // Without the animation model the camera is not moved either, which keeps the two in step.
    if (!model) return;
    for (const std::string& set : SetNames(model)) model->SetAnimationTime(time, set, weight);
    ApplyCameraAnimation(time, camera, weight);
}

void RoleSpriteModel::ApplyCameraAnimation(uint32_t time, const std::string& cameraName, float weight) {
    Model3d* camera = mModelSet->FindCameraModel(cameraName);
    if (!camera) return;
    for (const std::string& set : SetNames(camera)) camera->SetAnimationTime(time, set, weight);
}

Model3d* RoleSpriteModel::FindPropBones(const Model3d* animation) const {
    // Several items may own one animation; the first owner alone decides which prop skeleton is
    // used.
    const std::vector<CfgItem*> owners = mManager->FindOwners(animation->GetName());
    if (owners.empty()) return nullptr;
    std::vector<std::string> names;
    // An interact item keeps its bone names in its animation part, other items answer for
    // themselves.
    if (const auto* interact = dynamic_cast<const InteractCfgItem*>(owners.front())) {
        interact->GetAnimPart().GetBoneNames(names);
    } else {
        owners.front()->GetBoneNames(names);
    }
    // Looked up among the prop skeletons only. Null makes MapBone bind the animation to the
    // figure's skeleton alone.
    return names.empty() ? nullptr : mModelSet->FindPropBoneModel(names.front());
}

}  // namespace tavlin
