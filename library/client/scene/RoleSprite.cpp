/*
 * Ties a figure's Role, which says what is worn, to its model, which loads and draws it, and to
 * the animation player, which poses it. Dressing calls ask WearLogic for a WearChange and apply it
 * to role and model together; a call that changes nothing reports RoleLoaded instead, unless the
 * model is loading. Each tick the player poses the bones before the model updates, and the look
 * functions and PoseHold then judge whether the picture differs. Rebuild makes a new model and
 * fills it again from the role's items.
 */
#include "library/client/scene/RoleSprite.h"

#include <algorithm>
#include <cstdlib>

#include "library/client/items/WearLogic.h"
#include "library/client/net/ItemInfo.h"
#include "library/client/render/RenderEngine.h"
#include "library/client/resource/AnimationPlayItem.h"
#include "library/client/resource/AnimationPlayerImpl.h"
#include "library/client/resource/FigureResources.h"
#include "library/client/resource/Model3d.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/resource/RoleModelSet.h"
#include "library/client/resource/RoleSpriteModel.h"
#include "library/client/resource/SpriteEvent.h"
#include "library/client/scene/ItemKinds.h"
#include "library/client/scene/ModelProxy.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/SpriteManager.h"
#include "library/common/ClientOptions.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "library/common/PerformanceMonitor.h"
#include "library/xparser/Bone.h"
#include "platform/dx/Math.h"

namespace tavlin {

namespace {

using namespace ItemKind;

// Writes a bone before its children, depth first, so the same tree in the same pose gives the same
// bytes.
void AppendBoneLook(std::string& look, const XP::Bone& bone) {
    AppendLookBytes(look, bone.mCombinedTransform);
    for (const XP::Bone* child : bone.mChildren) AppendBoneLook(look, *child);
}

// Each model list's size, then each model as appendModel tells it and its pose; false when one cannot
// tell.
template <class AppendModel>
bool AppendModelsLook(std::string& look, const RoleModelSet& models, AppendModel appendModel) {
    // The sizes keep the lists apart: two bones with one mesh cannot read the same as one bone
    // with two meshes. When this returns false the text is already partly written, so the caller
    // must discard it.
    for (const auto* list : {&models.GetBones(), &models.GetMeshes(), &models.GetPropBones()}) {
        AppendLookBytes(look, list->size());
        for (const Model3d* model : *list) {
            if (!appendModel(*model)) return false;
            if (const XP::Bone* root = model->GetRootBone()) AppendBoneLook(look, *root);
        }
    }
    return true;
}

// shared_from_this needs a manager that is itself owned by a shared pointer. Without a manager the
// resources are still created, around a null one.
std::unique_ptr<FigureResources> ProcessResources() {
    ResourceManager* manager = Helper::GetResourceManager();
    return std::make_unique<ManagerFigureResources>(manager ? manager->shared_from_this() : nullptr);
}

}  // namespace

// The role must not be null, as its set-aside parts are read here. Resources passed in stay the
// caller's and must outlive the sprite; otherwise the sprite owns its own, and mOwnResources has
// to be declared before mResources, which reads it during initialisation.
RoleSprite::RoleSprite(Role* role, Sprite* parent, FigureResources* resources)
    : Sprite(parent),
      mRole(role),
      mOwnResources(resources ? nullptr : ProcessResources()),
      mResources(resources ? resources : mOwnResources.get()),
      mWearLogic(std::make_unique<WearLogic>(role->mSetAsideParts)) {
    mZorder = 0.5f;
    ReplaceModel(std::make_unique<RoleSpriteModel>(this, *mResources));
}

RoleSprite::~RoleSprite() {
    TV_LOG_FUNC();
    // The player was given a raw pointer to the model, so it goes first.
    mAnimImpl.reset();
    mWearLogic.reset();
    mModel.reset();
}

// The player is bound to one model, so the old player is destroyed before its model is replaced
// and a new one is made for the new model. Animation state held by the old player does not carry
// over.
void RoleSprite::ReplaceModel(std::unique_ptr<RoleSpriteModel> model) {
    NewLook();
    mAnimImpl.reset();
    mModel = std::move(model);
    mAnimImpl = std::make_unique<AnimationPlayerImpl>(this, mModel.get());
}

// The counter is shared by all sprites and starts at 1, so no two looks of any sprites get the
// same number. It marks changes that AppendLook could not otherwise see, such as a new face
// texture, or a new model placed at the address of a freed one.
void RoleSprite::NewLook() {
    static uint64_t looks = 0;
    mLook = ++looks;
}

// Builds a key from outfit, animation and frame. Parts 12 and 7, aspect 30, animation "Walk" and
// frame 4 give "7_12__30_Walk_4"; the double underscore separates parts from aspects. Sorting
// makes the key independent of the order of the items, and the whole-number division lets nearby
// times share a frame. Animations whose name begins with "Blend" get an empty text.
std::string RoleSprite::GetStateText() {
    const std::string name = mAnimImpl->GetAnimationName();
    if (name.starts_with("Blend")) return {};
    const uint32_t frame = mAnimImpl->GetElapsed() / static_cast<uint32_t>(gClientConst.GAME_FPS);
    std::vector<int32_t> parts, aspects;
    mRole->GetPartIds(parts);
    mRole->GetAspectIds(aspects);
    std::sort(parts.begin(), parts.end());
    std::sort(aspects.begin(), aspects.end());
    std::string key;
    for (int32_t id : parts) key += std::to_string(id) + "_";
    key += "_";
    for (int32_t id : aspects) key += std::to_string(id) + "_";
    return key + name + "_" + std::to_string(frame);
}

void RoleSprite::DoMultiSampleRender() { mModel->Render(); }

// Sets the figure's world matrix on the engine ahead of the drawing.
void RoleSprite::DoBeforeRender() {
    if (RenderEngine* engine = Helper::GetRenderEngine()) engine->SetWorldMat(GetWorldMatrix());
}

void RoleSprite::DoUpdate(uint32_t elapsed) {
    TV_PROFILE_NAMED("tavlin::RoleSprite::DoUpdate");
    // The player runs first, so that the model updates from this tick's pose and not the last one.
    mAnimImpl->Update(elapsed);
    mModel->Update();
}

// Identifies models by address and includes mLook, so it can only match an earlier look of this
// same sprite. A loading figure has no look, as its models may still change.
bool RoleSprite::AppendLook(std::string& look) {
    if (IsLoading()) return false;
    AppendLookBytes(look, mLook);
    AppendLookBytes(look, mRotation);
    AppendLookBytes(look, mPosition);
    return AppendModelsLook(look, mModel->GetModelSet(), [&](const Model3d& model) {
        AppendLookBytes(look, &model);
        return true;
    });
}

// The models by what they were made of, each with its pose.
bool RoleSprite::AppendSharedLook(std::string& look) {
    if (IsLoading()) return false;
    // mLook is left out because it differs between sprites, and two figures made of the same
    // things could then never match.
    AppendLookBytes(look, mRotation);
    AppendLookBytes(look, mPosition);
    return AppendModelsLook(look, mModel->GetModelSet(),
                            [&](const Model3d& model) { return model.AppendSharedLook(look); });
}

RenderStrategy* RoleSprite::GetRenderStrategy() {
    return mSpriteManager ? &mSpriteManager->mRender3dStrategy : nullptr;
}

int32_t RoleSprite::GetBodyType() const { return mRole->mBodyType; }

// D3DX multiplies row vectors, so the figure is moved first and then turned about the world's
// origin: at position (10, 0, 0) with a yaw of a quarter turn it stands at (0, 0, -10). The angles
// are yaw, pitch and roll in radians. The result is one static matrix shared by all sprites, so
// use or copy it before the next call.
const dx::D3DXMATRIX* RoleSprite::GetWorldMatrix() const {
    static dx::D3DXMATRIX world;
    dx::D3DXMATRIX translation, rotation;
    dx::D3DXMatrixTranslation(&translation, mPosition[0], mPosition[1], mPosition[2]);
    dx::D3DXMatrixRotationYawPitchRoll(&rotation, mRotation[0], mRotation[1], mRotation[2]);
    dx::D3DXMatrixMultiply(&world, &translation, &rotation);
    return &world;
}

void RoleSprite::RenderMeshes(const std::vector<Model3d*>& meshes) {
    if (mSpriteManager) mSpriteManager->mRender3dStrategy.RenderMeshes(meshes);
}

// ChangePart and Rebuild ask this before handing an item to the model. A kMultiPart part whose
// partsText is empty does not count as meshless and is loaded as a mesh.
bool RoleSprite::IsMeshlessItem(const ItemInfo& item) {
    return (item.GetItemType() == ItemType::Aspect && item.GetAspectPart() == AspectPart::Suit) ||
           (item.GetItemType() == kPartItem && item.GetType1Part() == kMultiPart && !item.partsText.empty());
}

// The body type is the leading number in the first three characters of the checksum: "012ab" gives
// 12. Text without leading digits gives 0, as do body parts and items that are not parts.
int32_t RoleSprite::GetItemBodyType(const ItemInfo& item) {
    if (item.GetItemType() != kPartItem || item.GetType1Part() == kBodyPart) return 0;
    return std::atoi(item.GetChecksum().substr(0, 3).c_str());
}

// Nothing changed: the look stays as it is.
void RoleSprite::NotifyUnchanged() {
    // While the model is loading nothing is reported, since RoleLoaded would announce a figure
    // that is not yet complete.
    if (!mModel->IsLoading()) Sprite::NotifyListener(SpriteEvent::RoleLoaded, nullptr);
}

// Items are worn before others are taken off, and the role is updated before the model for each.
// Items without a resource name change the role only. Parts taken off are set aside by the role,
// where Rebuild can find them.
void RoleSprite::ApplyWearChanges(const WearChange& changes) {
    ItemInfos::ConstIterator wear(changes.mToWear);
    while (const ItemInfo* item = wear.Next()) {
        mRole->Wear(*item);
        if (!item->GetResName().empty()) mModel->AddMesh(*item);
    }
    ItemInfos::ConstIterator takeOff(changes.mToTakeOff);
    while (const ItemInfo* item = takeOff.Next()) {
        mRole->TakeOff(item->GetTemplateId());
        if (!item->GetResName().empty()) mModel->DelMesh(item->GetResName());
    }
    if (changes.mToWear.Empty() && changes.mToTakeOff.Empty()) NotifyUnchanged();
}

void RoleSprite::PutonAspect(const ItemInfo& item, const std::vector<ItemInfo>* suitParts) {
    TV_LOG_DEBUG(FormatNameValue("item.GetResName()", item.GetResName()) << " ");
    // Asking for the aspect already worn on this part still answers the listener, so a caller
    // waiting for RoleLoaded is not left without it.
    if (mRole->GetItemIdByAspectPart(item.GetAspectPart()) == item.GetTemplateId()) {
        TV_LOG_DEBUG("Already had this item " << FormatNameValue("item.GetResName()", item.GetResName()) << " ");
        NotifyUnchanged();
        return;
    }
    WearChange changes;
    mWearLogic->Wear(WearRequest{&item, suitParts}, mRole->mItems, changes);
    ApplyWearChanges(changes);
}

void RoleSprite::TakeoffAspect(const ItemInfo& item) {
    TV_LOG_DEBUG(FormatNameValue("item.GetResName()", item.GetResName()) << " ");
    if (mRole->GetItemIdByAspectPart(item.GetAspectPart()) != item.GetTemplateId()) {
        TV_LOG_DEBUG("Have not had this item " << FormatNameValue("item.GetResName()", item.GetResName()) << " ");
        NotifyUnchanged();
        return;
    }
    WearChange changes;
    mWearLogic->Unwear(item.GetTemplateId(), mRole->mItems, changes);
    ApplyWearChanges(changes);
}

void RoleSprite::ToggleAspect(const ItemInfo& item, const std::vector<ItemInfo>* suitParts) {
    if (mRole->GetItemIdByAspectPart(item.GetAspectPart()) == item.GetTemplateId()) {
        TakeoffAspect(item);
    } else {
        PutonAspect(item, suitParts);
    }
}

// The first suit that lists item ids decides: it is put on with those of its items present in the
// collection, and the walk ends. With ids 5, 6 and 7 and only 5 and 7 present, two parts are
// passed. Without such a suit each item is put on by itself.
void RoleSprite::WearAspects(const ItemInfos& items) {
    ItemInfos::ConstIterator scan(items);
    while (const ItemInfo* item = scan.Next()) {
        if (item->GetAspectPart() != AspectPart::Suit) continue;
        std::vector<int32_t> ids;
        item->GetSuitItemIds(ids);
        if (ids.empty()) continue;
        std::vector<ItemInfo> parts;
        for (int32_t id : ids) {
            if (const ItemInfo* part = items.Get(id)) parts.push_back(*part);
        }
        PutonAspect(*item, &parts);
        return;
    }
    ItemInfos::ConstIterator each(items);
    while (const ItemInfo* item = each.Next()) PutonAspect(*item, nullptr);
}

void RoleSprite::ChangePart(const ItemInfo& item) {
    WearChange changes;
    mWearLogic->WearPart(item, mRole->mItems, changes);
    if (changes.mToWear.Empty() && changes.mToTakeOff.Empty()) {
        NotifyUnchanged();
        return;
    }
    ItemInfos::ConstIterator wear(changes.mToWear);
    ItemInfos::ConstIterator takeOff(changes.mToTakeOff);
    const ItemInfo* toWear = wear.Next();
    const ItemInfo* old = takeOff.Next();
    const int32_t oldId = old ? old->GetTemplateId() : 0;
    std::string oldName;
    // This has to be settled before ReplaceItem, which removes the old item from the role and
    // would make HasItem false.
    if (old && mRole->HasItem(oldId) && !IsMeshlessItem(*old)) oldName = old->GetResName();
    if (toWear) mRole->ReplaceItem(*toWear, oldId);
    // The check matters because ReplaceItem may have put the item among the set-aside parts or
    // dropped it; then it is not worn and must not get a mesh.
    if (toWear && mRole->HasItem(toWear->GetTemplateId()) && !IsMeshlessItem(*toWear)) mModel->AddMesh(*toWear);
    if (!oldName.empty()) mModel->DelMesh(oldName);
}

// An animation the role lacks is added and loaded. One it has is answered with ItemExists, except
// while it is still loading. The name passed to the listener is a local string, valid only during
// the call.
void RoleSprite::AddAnimation(const ItemInfo& item) {
    TV_LOG_DEBUG(FormatNameValue("item.GetResName()", item.GetResName())
                 << " " << FormatNameValue("item.GetChecksum()", item.GetChecksum()) << " ");
    if (!mRole->HasItem(item.GetTemplateId())) {
        mRole->AddItemIfAbsent(item);
        mModel->AddAnimation(item);
    } else if (!mModel->IsItemLoading(item.GetResName())) {
        TV_LOG_DEBUG("Already had this item " << FormatNameValue("item.GetResName()", item.GetResName()) << " ");
        std::string name = item.GetResName();
        Sprite::NotifyListener(SpriteEvent::ItemExists, &name);
    }
}

void RoleSprite::DelAnimation(const ItemInfo& item) {
    TV_LOG_DEBUG(FormatNameValue("item.GetResName()", item.GetResName()) << " ");
    if (!mRole->HasItem(item.GetTemplateId())) {
        TV_LOG_DEBUG("Have not had this item " << FormatNameValue("item.GetResName()", item.GetResName()) << " ");
        NotifyUnchanged();
        return;
    }
    mRole->DelAnimation(item.GetTemplateId());
    mModel->DelAnimation(item.GetResName());
}

void RoleSprite::DelAnimation(const std::string& resName) {
    TV_LOG_DEBUG(FormatNameValue("animation", resName) << " ");
    const ItemInfo* item = mRole->GetItemInfo(resName);
    if (!item) {
        TV_LOG_DEBUG("Have not had this item " << FormatNameValue("animation", resName) << " ");
        NotifyUnchanged();
        return;
    }
    // Copied because the role destroys the item, and its name with it, before the model is told.
    const std::string name = item->GetResName();
    mRole->DelAnimation(item->GetTemplateId());
    mModel->DelAnimation(name);
}

void RoleSprite::DelAnimation(int32_t templateId) {
    TV_LOG_DEBUG(TV_NV(templateId) << " ");
    const ItemInfo* item = mRole->FindItemInfo(templateId);
    if (!item) {
        TV_LOG_DEBUG("Have not had this item " << TV_NV(templateId) << " ");
        NotifyUnchanged();
        return;
    }
    // The model goes first here, while the item that holds the name still exists.
    mModel->DelAnimation(item->GetResName());
    mRole->DelAnimation(templateId);
}

void RoleSprite::PlayAnimation(AnimationPlayRequest request) { mAnimImpl->Play(std::move(request)); }

bool RoleSprite::IsAnimationPlaying() const { return mAnimImpl->IsPlaying(); }

bool RoleSprite::IsLoading() const { return mModel->IsLoading(); }

void RoleSprite::SetFaceTexture(const std::string& path) {
    // AppendLook covers bone transforms and model addresses but not the face, so a new number is
    // what makes the change visible there.
    NewLook();
    mRole->SetFacePath(path);
    mModel->SetFace(path);
}

void RoleSprite::ChangeFace(const ItemInfo& face) {
    NewLook();
    mRole->SetFace(face);
    // The path is read back from the role, which has dropped its first character; SetFaceTexture
    // expects a path already in that form.
    std::string path;
    mRole->GetFacePath(path);
    mModel->SetFace(path);
}

void RoleSprite::ApplyFaceTransform(const dx::D3DXMATRIX* transform) {
    NewLook();
    mModel->ApplyFaceTransform(transform);
}

void RoleSprite::GetFaceTexturePath(std::string& path) const {
    mRole->GetFacePath(path);
    // The model's own texture is used only when the role names no face. The role leaves the
    // argument alone in that case, so a caller's non-empty string would be returned as it was.
    if (path.empty()) mModel->GetTexturePath(path);
}

void RoleSprite::LoadInteract(const ItemInfo& item) { mModel->LoadInteract(item); }

void RoleSprite::RemoveInteract(const ItemInfo& item) { mModel->DelInteract(item.GetResName()); }

void RoleSprite::ResetAnimation() {
    for (Model3d* skeleton : mModel->GetModelSet().GetBones()) skeleton->ResetPose();
}

uint32_t RoleSprite::GetAnimationLength(const std::string& name) const { return mModel->GetAnimationLength(name); }

void RoleSprite::GetAnimationNames(std::vector<std::string>& names) const { mModel->GetAnimationNames(names); }

bool RoleSprite::IsItemLoading(int32_t templateId) const {
    const ItemInfo* item = mRole->FindItemInfo(templateId);
    return item && mModel->IsItemLoading(item->GetResName());
}

bool RoleSprite::IsSameItem(const std::string& a, const std::string& b) const { return mModel->IsSameItem(a, b); }

CfgItem* RoleSprite::GetCfgItem(const std::string& resName) const { return mModel->GetCfgItem(resName); }

// Skeletons are searched in list order, and the first bone with the name wins.
XP::Bone* RoleSprite::FindBone(const std::string& boneName) const {
    for (const Model3d* skeleton : mModel->GetModelSet().GetBones()) {
        if (XP::Bone* bone = skeleton->FindBone(boneName)) return bone;
    }
    return nullptr;
}

XP::Bone* RoleSprite::FindAnimationBone(const std::string& boneName) const {
    return mModel->FindBone(boneName, mAnimImpl->GetAnimationName());
}

void RoleSprite::VisitBound(CheckBoundPred& visitor) { mModel->CalcBound(visitor); }

bool RoleSprite::HoldPose(const dx::D3DXMATRIX& viewProjection, win::SIZE viewport, float pixels) {
    if (IsLoading()) {
        // Drops the pose kept from before the loading, so the first pose after it is let through
        // and kept.
        mPoseHold.Forget();
        return false;
    }
    return mPoseHold.Hold(mModel->GetModelSet(), viewProjection, viewport, pixels);
}

// Tries the poses of coming ticks and returns the first tick that needs a new picture. With a
// period of 40 and most at 3 it poses for 40, 80 and 120 ahead: a visible move at 80 gives 2, and
// no move at all gives 4, one past the limit. It also stops at a tick the player cannot pose, and
// a loading figure gives 1.
uint32_t RoleSprite::TicksUntilPoseMoves(uint32_t period, uint32_t most, const dx::D3DXMATRIX& viewProjection,
                                         win::SIZE viewport, float pixels) {
    if (IsLoading()) return 1;
    uint32_t ticks = 1;
    bool posed = false;
    for (; ticks <= most; ++ticks) {
        if (!mAnimImpl->PoseAfter(ticks * period)) break;
        posed = true;
        mModel->Update();
        // WouldMove compares without keeping, so every trial is measured against the same held
        // pose.
        if (mPoseHold.WouldMove(mModel->GetModelSet(), viewProjection, viewport, pixels)) break;
    }
    // The trials overwrote the bones, which must be put back before anyone draws them; if none was
    // posed there is nothing to undo.
    if (posed) {
        // Back to the present time's pose, then to the held one.
        mAnimImpl->PoseAfter(0);
        mModel->Update();
        mPoseHold.Restore();
    }
    return ticks;
}

// Index 0 is yaw, 1 pitch and 2 roll, as GetWorldMatrix reads them. Any other index reads as 0 and
// is ignored when set.
float RoleSprite::GetRotation(int index) const { return index >= 0 && index < 3 ? mRotation[index] : 0.0f; }

void RoleSprite::SetRotation(int index, float value) {
    if (index >= 0 && index < 3) mRotation[index] = value;
}

void RoleSprite::Rebuild() {
    TV_LOG_FUNC();
    // The loading picture goes on from the former model: a figure dressed anew shows it at once
    // rather than nothing until the picture has loaded again.
    auto* former = dynamic_cast<ModelProxy*>(mModel.get());
    // The argument is evaluated first, so the loading sprite is taken out while the former model
    // still exists. A former model that is not a ModelProxy, such as the constructor's, has none
    // to give.
    ReplaceModel(
        std::make_unique<ModelProxy>(this, *mResources, former ? former->ReleaseLoadingSprite() : nullptr));
    ItemInfos::Iterator setAside(mRole->mSetAsideParts);
    while (const ItemInfo* part = setAside.Next()) {
        // Only parts made for the present body type return to the worn items; the rest are dropped
        // by the clearing below.
        if (GetItemBodyType(*part) == mRole->mBodyType) mRole->mItems.PushCopy(*part);
    }
    mRole->ClearSetAsideParts();
    ItemInfos aspects;
    std::vector<int32_t> aspectIds;
    mRole->GetAspectIds(aspectIds);
    // Aspects leave the role before being put on again, since PutonAspect would otherwise find
    // them worn and load nothing. Their ids were gathered first, so that no item is removed during
    // a walk.
    for (int32_t id : aspectIds) aspects.Push(mRole->mItems.Pop(id));
    ItemInfos::Iterator worn(mRole->mItems);
    while (const ItemInfo* item = worn.Next()) {
        if (item->GetItemType() == kBodycardItem || IsMeshlessItem(*item)) continue;
        switch (item->GetItemType()) {
        case kFaceItem:
            if (!item->GetImagePath().empty()) mRole->SetFacePath(item->GetImagePath().substr(1));
            break;
        case kAnimationItem:
            mModel->AddAnimation(*item);
            break;
        case kPartItem:
            if (item->GetType1Part() == kBodyPart) {
                mModel->AddBone(*item);
            } else {
                mModel->AddMesh(*item);
            }
            break;
        default:
            break;
        }
    }
    // Comes after the loop because WearLogic works from the worn items, and the aspects put on
    // here go into that same collection.
    WearAspects(aspects);
    std::string face;
    mRole->GetFacePath(face);
    // The face is set last, from the path the role settled on above; with no path the model keeps
    // its own.
    if (!face.empty()) mModel->SetFace(face);
}

}  // namespace tavlin
