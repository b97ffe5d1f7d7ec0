/*
 * Puts the payloads of arriving resources into the figure's model set and remembers the names they
 * went in under, so that Unload can take the models out again. ReadContent has to run before the
 * resources arrive: render flags and the parent bone are applied at the moment of arrival, and a
 * later reading changes nothing already added. Textures wait in a list of names until nothing is
 * pending, then go onto the meshes in one pass. An interactive prop holds no models itself but
 * passes its calls on to three parts, and a reply item works through another item of the same
 * manager.
 */
#include "library/client/resource/CfgItemKinds.h"

#include <algorithm>

#include "library/client/resource/CfgItemManager.h"
#include "library/client/resource/ConfigContent.h"
#include "library/client/resource/Model3d.h"
#include "library/client/resource/ResourceNode.h"
#include "library/client/resource/RoleModelSet.h"
#include "library/client/resource/SkinMeshStrategy.h"
#include "library/common/IniConfig.h"
#include "library/common/Logger.h"

namespace tavlin {

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// The list is emptied first, so content without a store leaves no keys behind from an earlier
// reading.
void ReadKeys(const ConfigContent& content, const char* section, std::vector<std::string>& keys) {
    keys.clear();
    if (const IniConfig* store = content.GetStore()) store->GetKeys(section, keys);
}

}  // namespace

// ---- skeleton ----

bool BoneCfgItem::Matches(const std::string& name) const { return Contains(mBoneNames, name); }

void BoneCfgItem::Unload() {
    for (const std::string& name : mBoneNames) mModelSet->RemoveBoneModel(name);
}

void BoneCfgItem::DoOnLoaded(ResourceNode* node) {
    // A resource without a 3D model leaves no name behind, so Matches and Unload know only
    // skeletons that went into the model set.
    if (!node->GetModel3d()) return;
    mBoneNames.push_back(node->GetName());
    mModelSet->AddBoneModel(node->TakeModel3d());
}

// ---- meshes ----

bool MeshCfgItem::Matches(const std::string& name) const { return Contains(mMeshNames, name); }

void MeshCfgItem::ReadContent(const ConfigContent& content) {
    ReadKeys(content, "transparent", mTransparentNames);
    ReadKeys(content, "notwoside", mNoTwoSideNames);
}

void MeshCfgItem::Unload() {
    for (const std::string& name : mMeshNames) mModelSet->RemoveMeshModel(name);
}

void MeshCfgItem::DoOnLoaded(ResourceNode* node) {
    // A node with both a model and a texture counts as a mesh only; its texture is not recorded
    // here.
    if (node->GetModel3d()) {
        OnMeshLoaded(node);
    } else if (node->GetTextureNode()) {
        mTextureNames.push_back(node->GetName());
        mModelSet->SetTexture(node->GetName(), node->GetTextureNode());
    }
}

// The flags are set before the model set receives the model, so it is never in the set without
// them. The pointer is used again after the hand-over, which relies on the set keeping the model
// alive.
void MeshCfgItem::OnMeshLoaded(ResourceNode* node) {
    Model3d* model = node->TakeModel3d();
    ApplyRenderFlags(node->GetName(), model);
    mMeshNames.push_back(node->GetName());
    mModelSet->AddMeshModel(model);
    // The mesh loader has built them with the same strategy unless it had none then.
    SkinMeshStrategy* strategy = GetEngineSkinMeshStrategy();
    if (strategy && model->GetSkinnedBy() != strategy) strategy->GenSkinMesh(model);
}

void MeshCfgItem::ApplyRenderFlags(const std::string& name, Model3d* model) const {
    if (Contains(mTransparentNames, name)) model->SetTransparent(true);
    if (Contains(mNoTwoSideNames, name)) model->SetTwoSided(false);
}

void MeshCfgItem::OnAllLoaded() {
    // With textures but no mesh the names are kept, so a later round that brings a mesh can still
    // apply them.
    if (mTextureNames.empty() || mMeshNames.empty()) return;
    for (const std::string& meshName : mMeshNames) {
        Model3d* model = mModelSet->FindMeshModel(meshName);
        if (!model) continue;
        // Each waiting texture is offered to each mesh under its resource name: 2 meshes and 3
        // textures make up to 6 calls. A texture the set does not return is passed over.
        for (const std::string& textureName : mTextureNames) {
            if (auto texture = mModelSet->GetTexture(textureName)) model->SetTextureByName(textureName, texture);
        }
    }
    // Applied names are dropped, so another round of loading hands out only the textures that
    // arrived since.
    mTextureNames.clear();
}

// ---- animations ----

bool AnimCfgItem::Matches(const std::string& name) const {
    return Contains(mAnimationNames, name) || Contains(mCameraNames, name);
}

void AnimCfgItem::ReadContent(const ConfigContent& content) { ReadKeys(content, "ParticleSystem", particleSystems); }

void AnimCfgItem::Unload() {
    for (const std::string& name : mAnimationNames) mModelSet->RemoveAnimationModel(name);
    for (const std::string& name : mCameraNames) mModelSet->RemoveCameraModel(name);
    for (const std::string& name : mPropBoneNames) mModelSet->RemovePropBoneModel(name);
}

void AnimCfgItem::DoOnLoaded(ResourceNode* node) {
    const std::string& name = node->GetName();
    if (node->GetModel3d()) {
        // The first letter alone decides: "bchair" or "Ball" is kept as a prop skeleton, "walk" as
        // an animation. An empty name is tested first and counts as an animation.
        if (!name.empty() && (name[0] == 'b' || name[0] == 'B')) {
            mPropBoneNames.push_back(name);
            mModelSet->AddPropBoneModel(node->TakeModel3d());
        } else {
            mAnimationNames.push_back(name);
            mModelSet->AddAnimationModel(node->TakeModel3d());
        }
    }
    // Not an else branch: one resource may carry a model and a camera, and then its name is
    // recorded for both so that Unload removes both.
    if (node->GetCameraModel()) {
        mCameraNames.push_back(name);
        mModelSet->AddCameraModel(node->TakeCameraModel());
    }
}

// ---- a prop's skeleton ----

void InteractBoneCfgItem::ReadContent(const ConfigContent& content) {
    const IniConfig* store = content.GetStore();
    // Without a store the name becomes empty, and MapBone then attaches nothing.
    mParentBoneName = store ? store->GetString("BoneParent", "Name", "") : "";
}

void InteractBoneCfgItem::GetBoneNames(std::vector<std::string>& names) const { names.push_back(mBoneModelName); }

void InteractBoneCfgItem::Unload() {
    // Once: the interaction item unloads this part again as it goes.
    if (mUnloaded) return;
    mUnloaded = true;
    // Detaching comes before the removal because UnmapBone finds the prop by name in the model
    // set. The other way round the lookup would fail and the body skeletons would stay attached to
    // the prop.
    UnmapBone();
    mModelSet->RemoveBoneModel(mBoneModelName);
}

void InteractBoneCfgItem::DoOnLoaded(ResourceNode* node) {
    if (!node->GetModel3d()) return;
    mBoneModelName = node->GetName();
    mModelSet->AddBoneModel(node->TakeModel3d());
    // MapBone reads the stored name and looks the model up in the set, so both steps above must be
    // done first.
    MapBone();
}

void InteractBoneCfgItem::MapBone() {
    if (mParentBoneName.empty() || mBoneModelName.empty()) {
        TV_LOG_DEBUG("parent bone name invalid");
        return;
    }
    Model3d* prop = mModelSet->FindBoneModel(mBoneModelName);
    if (!prop) return;
    for (Model3d* body : mModelSet->GetBones()) {
        // The prop was added as a bone model too and can turn up in this list; the test keeps it
        // from being hung under itself.
        if (body != prop) body->AttachBones(mParentBoneName, prop);
    }
}

// Mirrors MapBone with the same two names. If either is empty nothing was attached, so there is
// nothing to undo.
void InteractBoneCfgItem::UnmapBone() {
    if (mParentBoneName.empty() || mBoneModelName.empty()) return;
    Model3d* prop = mModelSet->FindBoneModel(mBoneModelName);
    if (!prop) return;
    for (Model3d* body : mModelSet->GetBones()) {
        if (body != prop) body->DetachBones(mParentBoneName, prop);
    }
}

// ---- interactive prop ----

InteractCfgItem::InteractCfgItem(const std::string& name, const std::string& stamp, RoleModelSet* modelSet)
    : CfgItem(name, stamp, modelSet),
      mBonePart(std::make_unique<InteractBoneCfgItem>(name, stamp, modelSet)),
      mMeshPart(std::make_unique<MeshCfgItem>(name, stamp, modelSet)),
      mAnimPart(std::make_unique<AnimCfgItem>(name, stamp, modelSet)),
      mParts{mBonePart.get(), mMeshPart.get(), mAnimPart.get()} {}

// Destruction can reach into the model set even when the manager drops the item without unloading
// it, so the model set has to outlive the item.
InteractCfgItem::~InteractCfgItem() {
    // The prop skeleton is detached before the parts go.
    mBonePart->Unload();
}

// AddLoad gives the names to the parts, so the parts are asked here and not the item's own pending
// list.
bool InteractCfgItem::IsLoading() const {
    return std::any_of(mParts.begin(), mParts.end(), [](const CfgItem* part) { return part->IsLoading(); });
}

void InteractCfgItem::AddLoad(const std::string& typeWord, const std::string& name) {
    if (typeWord == "Bone") {
        // The underscores in the name choose the part: "b_chair" has one and goes to the animation
        // part, while "chair" with none and "b_chair_01" with two go to the bone part.
        CfgItem* part = std::count(name.begin(), name.end(), '_') == 1 ? static_cast<CfgItem*>(mAnimPart.get())
                                                                       : mBonePart.get();
        part->AddLoad(typeWord, name);
    } else if (typeWord == "Mesh" || typeWord == "Texture") {
        mMeshPart->AddLoad(typeWord, name);
    } else if (typeWord == "Animation" || typeWord == "Camera") {
        mAnimPart->AddLoad(typeWord, name);
    }
}

bool InteractCfgItem::Matches(const std::string& name) const {
    return std::any_of(mParts.begin(), mParts.end(), [&](const CfgItem* part) { return part->Matches(name); });
}

void InteractCfgItem::ReadContent(const ConfigContent& content) {
    for (CfgItem* part : mParts) part->ReadContent(content);
}

void InteractCfgItem::Unload() {
    for (CfgItem* part : mParts) part->Unload();
}

void InteractCfgItem::SetManager(CfgItemManager* manager) {
    CfgItem::SetManager(manager);
    // The parts keep pending names of their own and erase them from the manager's load map as they
    // are destroyed, so they need the manager as well.
    for (CfgItem* part : mParts) part->SetManager(manager);
}

void InteractCfgItem::DoOnLoaded(ResourceNode* node) {
    // The node is offered to the parts in turn; one that did not wait for it answers false, which
    // is of no interest here.
    for (CfgItem* part : mParts) part->OnLoaded(node);
}

bool InteractCfgItem::OnFailed(const std::string& name) {
    bool waited = false;
    // The call stands before the "||" on purpose. With the operands swapped, a true from the bone
    // part would skip the mesh and animation parts and leave their pending entries in place.
    for (CfgItem* part : mParts) waited = part->OnFailed(name) || waited;
    return waited;
}

// ---- prop reply ----

InteractReplyCfgItem::InteractReplyCfgItem(const std::string& name, const std::string& stamp,
                                           RoleModelSet* modelSet, CfgItemManager* manager)
    : CfgItem(name, stamp, modelSet), mReplyManager(manager) {}

// Looked up by name on each use instead of keeping a pointer, since the manager may have deleted
// the item meanwhile; the result is then null.
CfgItem* InteractReplyCfgItem::ReplyItem() const {
    return mReplyName.empty() ? nullptr : mReplyManager->GetCfgItem(mReplyName);
}

bool InteractReplyCfgItem::Matches(const std::string& name) const {
    const CfgItem* item = mReplyManager->GetCfgItem(name);
    // Asked for its own name, the lookup can return this very item; without the test against this,
    // Matches would call itself without end.
    return item && item != this && (item->GetName() == mReplyName || item->Matches(name));
}

void InteractReplyCfgItem::ReadContent(const ConfigContent& content) {
    std::vector<std::string> keys;
    ReadKeys(content, "Cfg", keys);
    if (keys.empty()) return;
    // Only the first key counts. AddAnimItem returns an item that already has this name or appends
    // a new one, which can reallocate the manager's list, so a caller must not be iterating over
    // that list.
    mReplyName = keys.front();
    mReplyManager->AddAnimItem(mReplyName, GetStamp());
}

void InteractReplyCfgItem::Unload() {
    if (CfgItem* item = ReplyItem(); item && item != this) mReplyManager->DeleteItem(item);
}

void InteractReplyCfgItem::GetAnimationNames(std::vector<std::string>& names) const {
    // If the first key is this item's own name, ReplyItem returns this item, and forwarding the
    // call would recurse endlessly.
    if (const CfgItem* item = ReplyItem(); item && item != this) item->GetAnimationNames(names);
}

// ---- face ----

FaceItem::~FaceItem() = default;

void FaceItem::SetTexture(std::shared_ptr<TextureNode> texture) { mTexture = std::move(texture); }

}  // namespace tavlin
