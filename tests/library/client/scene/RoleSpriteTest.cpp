/*
 * Checks how a RoleSprite keeps a role's worn items, the figure model and the notices to its
 * listener in step. Changes go in through the sprite, which updates the role, asks for files and
 * reports when the model has settled. The resources are scripted: a request stays open until a
 * test answers it by name or answers all of them, so a test can look at the figure halfway through
 * a load. Rebuild brings the role's worn items into a new model, and Render decides whether the
 * loading picture is shown.
 */
#include <gtest/gtest.h>


#include <algorithm>
#include <filesystem>

#include "library/client/net/ItemInfo.h"
#include "library/client/resource/AnimationPlayItem.h"
#include "library/client/resource/MeshNode.h"
#include "library/client/resource/Model2d.h"
#include "library/client/resource/Model3d.h"
#include "library/client/resource/RoleModelSet.h"
#include "library/client/resource/ResourceNode.h"
#include "library/client/scene/ItemKinds.h"
#include "library/client/scene/ModelProxy.h"
#include "library/client/scene/PicAnimSprite.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneSprite.h"
#include "library/xparser/Bone.h"
#include "tests/library/client/resource/ScriptedFigureResources.h"
#include "tests/library/client/scene/ItemRecord.h"
#include "tests/library/client/scene/SceneTestSupport.h"
#include "tests/support/TempFolder.h"

namespace tavlin::test {
namespace {

class RoleSpriteTest : public ::testing::Test {
protected:
    RoleSpriteTest()
        : resources(folder.Path()) {
        // Body type 1 is what gives the scripted config names in these tests their 001_ prefix.
        role.mBodyType = 1;
        scene = new SceneSprite(nullptr);
        scene->SetRenderWrapper(new FixedTarget());
        scene->Attach();
    }
    // The sprites hold pointers to the role, the resources and the listener, which are members of
    // this fixture. Deleting the sprites in the destructor body removes them while those members
    // still exist.
    ~RoleSpriteTest() override {
        app.manager->DeleteAllSprites();
    }
    // Does not call Rebuild. Tests that want the role's worn items loaded into the model do so
    // themselves.
    RoleSprite* MakeSprite() {
        auto* sprite = new RoleSprite(&role, scene, &resources);
        sprite->Attach();
        sprite->AttachListener(&listener);
        return sprite;
    }

    SceneApplication app;
    // Must stay declared before resources, which is constructed from its path.
    TempFolder folder{"tavlin_role"};
    ScriptedFigureResources resources;
    Role role{7};
    SceneSprite* scene;
    RecordingSpriteListener listener;
};

TEST_F(RoleSpriteTest, StateKeyListsPartsThenAspects) {
    role.Wear(ItemRecord(5, 1, 3, "shirt"));
    role.Wear(ItemRecord(3, 1, 4, "pants"));
    role.Wear(ItemRecord(20, 2, 30, "hat"));
    RoleSprite* sprite = MakeSprite();
    // The ids come in ascending order whatever the order of wearing: parts 3 and 5, then aspect
    // 20. The animation name and frame follow, here an empty name and 0 because nothing plays.
    EXPECT_EQ(sprite->GetStateText(), "3_5__20__0");
}

std::unique_ptr<AnimationPlayItem> PlayItem(const std::string& name, int32_t blendTime = 0) {
    auto item = std::make_unique<AnimationPlayItem>();
    item->name = name;
    item->blendTime = blendTime;
    return item;
}

// A figure whose model has a skeleton and a loaded "wave" animation (1 s) whose camera has an eye bone.
class RoleSpriteBonesTest : public RoleSpriteTest {
protected:
    RoleSpriteBonesTest() {
        resources.skeletons["body.x"] = {"Bip01", "Bip01_Head"};
        resources.skeletons["cam.x"] = {"Bone_Camera_01_Eye"};
        resources.animationLengths["wave.x"] = 1000;
        // The configs name the files to load next: body.x for the skeleton, wave.x for the motion
        // and cam.x for its camera. They must be scripted before AnswerAll, which also serves the
        // requests that earlier answers cause.
        resources.configs["001_body"] = "[Bone]\nbody.x=\n";
        resources.configs["001_wave"] = "[Animation]\nwave.x=\n[Camera]\ncam.x=\n";
        role.Wear(ItemRecord(5, 1, 3, "shirt"));
        role.Wear(ItemRecord(3, 1, 4, "pants"));
        role.Wear(ItemRecord(20, 2, 30, "hat"));
        role.Wear(ItemRecord(9, 3, 0, "wave"));
        sprite = MakeSprite();
        sprite->Rebuild();
        // The body goes straight into the model that Rebuild has made and not onto the role, so
        // its id 1 does not show up in the state key.
        sprite->GetModel()->AddBone(ItemRecord(1, 1, 10, "body"));
        resources.AnswerAll();
    }
    void Play(int32_t blendTime) {
        AnimationPlayRequest request;
        request.items.push_back(PlayItem("wave", blendTime));
        sprite->PlayAnimation(std::move(request));
    }

    RoleSprite* sprite;
};

TEST_F(RoleSpriteBonesTest, BonesComeFromTheSkeletonsAndThePlayingCamera) {
    ASSERT_FALSE(sprite->IsLoading());
    XP::Bone* head = sprite->FindBone("Bip01_Head");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->mName, "Bip01_Head");
    // The camera's bones are kept apart from the figure's. FindBone does not return them, and
    // FindAnimationBone finds them while the wave plays but does not return bones of the figure.
    EXPECT_EQ(sprite->FindBone("Bone_Camera_01_Eye"), nullptr);
    EXPECT_EQ(sprite->FindAnimationBone("Bone_Camera_01_Eye"), nullptr);  // nothing plays
    Play(0);
    sprite->DoUpdate(95);
    ASSERT_NE(sprite->FindAnimationBone("Bone_Camera_01_Eye"), nullptr);
    EXPECT_EQ(sprite->FindAnimationBone("Bip01_Head"), nullptr);
}

TEST_F(RoleSpriteBonesTest, StateKeyNamesThePlayingAnimationAndItsFrame) {
    Play(0);
    sprite->DoUpdate(95);
    // The end of the key now names the wave and its frame at 95 ms, where an idle figure has an
    // empty name and 0.
    EXPECT_EQ(sprite->GetStateText(), "3_5__20_wave_3");
}

TEST_F(RoleSpriteBonesTest, StateKeyOfABlendIsEmpty) {
    Play(0);
    // 1100 ms is past the wave's length of 1000 ms, so the second Play starts from a finished
    // wave. 10 ms later the figure is still inside the 500 ms blend.
    sprite->DoUpdate(1100);
    Play(500);  // blends from the wave played
    sprite->DoUpdate(10);
    EXPECT_TRUE(sprite->IsAnimationPlaying());
    // A blended pose cannot be named by one animation and one frame, so the key is empty although
    // something is playing.
    EXPECT_EQ(sprite->GetStateText(), "");
}

TEST_F(RoleSpriteBonesTest, AnimationQueriesAnswerFromTheModel) {
    EXPECT_EQ(sprite->GetAnimationLength("wave"), 1000u);
    // An unknown animation has length 0 rather than an error. The queries take the item name
    // "wave", while GetAnimationNames lists the file name "wave.x".
    EXPECT_EQ(sprite->GetAnimationLength("run"), 0u);
    std::vector<std::string> names;
    sprite->GetAnimationNames(names);
    EXPECT_EQ(names, std::vector<std::string>{"wave.x"});
    EXPECT_TRUE(sprite->IsSameItem("wave", "wave"));
    EXPECT_NE(sprite->GetCfgItem("wave"), nullptr);
    EXPECT_EQ(sprite->GetCfgItem("run"), nullptr);
    EXPECT_FALSE(sprite->IsItemLoading(9));
    EXPECT_FALSE(sprite->IsItemLoading(10));  // not worn
    // The request for this config is left unanswered, so the same id that was unknown a moment ago
    // now counts as loading.
    sprite->AddAnimation(ItemRecord(10, 3, 0, "run"));
    EXPECT_TRUE(sprite->IsItemLoading(10));
}

TEST_F(RoleSpriteBonesTest, ResetAnimationPutsTheSkeletonsBackInTheirFilePose) {
    XP::Bone* head = sprite->FindBone("Bip01_Head");
    // _41 is the x translation. Both matrices are moved because the reset has to restore the
    // combined transform as well as the local one.
    head->mLocalTransform._41 = 5.0f;
    head->mCombinedTransform._41 = 5.0f;
    sprite->ResetAnimation();
    EXPECT_EQ(head->mLocalTransform._41, 0.0f);
    EXPECT_EQ(head->mCombinedTransform._41, 0.0f);
}

TEST_F(RoleSpriteTest, FaceChangesReachRoleAndModel) {
    RoleSprite* sprite = MakeSprite();
    std::string path;
    sprite->GetFaceTexturePath(path);
    EXPECT_EQ(path, "");  // no face and no mesh
    ItemInfo face = ItemRecord(40, 7, 0, "face");
    // The leading slash is dropped on the way: the file requested and the path reported are both
    // face/a.dds.
    face.imagePath = "/face/a.dds";
    sprite->ChangeFace(face);
    EXPECT_TRUE(role.HasItem(40));
    EXPECT_EQ(resources.Names(), std::vector<std::string>{"face/a.dds"});
    sprite->GetFaceTexturePath(path);
    EXPECT_EQ(path, "face/a.dds");
    sprite->SetFaceTexture("face/b.dds");
    sprite->GetFaceTexturePath(path);
    EXPECT_EQ(path, "face/b.dds");
}

TEST_F(RoleSpriteTest, PropsJoinAndLeaveTheModelOnly) {
    // The prop's config leads to one more file, stick, so the load is complete only after both
    // have been answered.
    resources.configs["001_prop"] = "[Bone]\nstick=\n";
    const ItemInfo prop = ItemRecord(60, 8, 0, "prop");
    RoleSprite* sprite = MakeSprite();
    sprite->LoadInteract(prop);
    EXPECT_TRUE(sprite->IsLoading());
    resources.AnswerAll();
    EXPECT_EQ(listener.TakeCodes(), std::vector<int32_t>{SpriteEvent::RoleLoaded});
    sprite->RemoveInteract(prop);
    // Removing needs no file, so ChangeDone comes within the call, unlike the RoleLoaded above
    // that waited for the answers.
    EXPECT_EQ(listener.TakeCodes(), std::vector<int32_t>{SpriteEvent::ChangeDone});
    EXPECT_FALSE(role.HasItem(60));
}

// The look is a number that changes when the figure may be drawn differently, so equal numbers
// mean the earlier drawing still holds. Mouse and animation notices leave it alone.
TEST_F(RoleSpriteTest, ModelNoticesAndFacesGiveANewLookUnchangedAnswersMouseAndAnimationDoNot) {
    const ItemInfo shirt = ItemRecord(5, 1, 3, "shirt");
    role.Wear(shirt);
    RoleSprite* first = MakeSprite();
    RoleSprite* second = MakeSprite();
    EXPECT_NE(first->GetLook(), second->GetLook());  // no two sprites share one
    uint64_t look = first->GetLook();
    // The listener hears RoleLoaded for this too, but the look stays. The same code passed through
    // NotifyListener below does give a new look, so the two paths must stay distinct.
    first->ChangePart(shirt);  // already worn
    for (int32_t code : {SpriteEvent::MouseMove, SpriteEvent::LeftBtnDown, SpriteEvent::AnimStart, SpriteEvent::AnimEnd,
                         SpriteEvent::AnimRepeat}) {
        first->NotifyListener(code, nullptr);
    }
    EXPECT_EQ(first->GetLook(), look);
    for (int32_t code : {SpriteEvent::Loaded, SpriteEvent::RoleLoaded, SpriteEvent::ChangeDone, SpriteEvent::LoadFailed}) {
        first->NotifyListener(code, nullptr);
        EXPECT_NE(first->GetLook(), look) << code;
        // The comparison value moves along, so that every notice has to bring a change of its own.
        look = first->GetLook();
    }
    first->SetFaceTexture("face/b.dds");
    EXPECT_NE(first->GetLook(), look);
    EXPECT_NE(first->GetLook(), second->GetLook());
}

TEST_F(RoleSpriteTest, RotationIndicesOutsideTheThreeAreIgnored) {
    RoleSprite* sprite = MakeSprite();
    // Sets 0.5, 1.5 and 2.5. The writes to 3 and -1 must not disturb these, and reading index 3
    // gives 0.
    for (int index : {0, 1, 2}) sprite->SetRotation(index, 0.5f + index);
    sprite->SetRotation(3, 9.0f);
    sprite->SetRotation(-1, 9.0f);
    EXPECT_EQ(sprite->GetRotation(1), 1.5f);
    EXPECT_EQ(sprite->GetRotation(2), 2.5f);
    EXPECT_EQ(sprite->GetRotation(3), 0.0f);
}

TEST_F(RoleSpriteTest, UnchangedPartAnswersAtOnceOnlyWhenIdle) {
    const ItemInfo shirt = ItemRecord(5, 1, 3, "shirt");
    role.Wear(shirt);
    RoleSprite* sprite = MakeSprite();
    sprite->ChangePart(shirt);
    EXPECT_EQ(listener.TakeCodes(), std::vector<int32_t>{SpriteEvent::RoleLoaded});

    const ItemInfo wave = ItemRecord(9, 3, 0, "wave");
    // The config lists a particle system and no further files to wait for, so the single answer
    // below completes the load.
    resources.configs["001_wave"] = "[ParticleSystem]\nspark=\n";
    sprite->AddAnimation(wave);
    // While the wave loads, neither this call nor the repeated AddAnimation is answered
    // separately. The one RoleLoaded at the end of the load serves them all.
    sprite->ChangePart(shirt);
    sprite->AddAnimation(wave);
    EXPECT_EQ(listener.TakeCodes(), std::vector<int32_t>{});  // the coming load answers
    ASSERT_TRUE(resources.Answer("001_wave"));
    EXPECT_EQ(listener.TakeCodes(), std::vector<int32_t>{SpriteEvent::RoleLoaded});
    // Now the wave is held and nothing is loading, so adding it again is answered at once, with
    // ItemExists instead of RoleLoaded.
    sprite->AddAnimation(wave);
    // The count is checked first because TakeCodes empties the listener.
    ASSERT_EQ(listener.notices.size(), 1u);
    EXPECT_EQ(listener.TakeCodes(), std::vector<int32_t>{SpriteEvent::ItemExists});
}

TEST_F(RoleSpriteTest, AspectAlreadyWornAnswersAtOnce) {
    const ItemInfo hat = ItemRecord(20, 2, 30, "hat");
    role.Wear(hat);
    RoleSprite* sprite = MakeSprite();
    sprite->PutonAspect(hat, nullptr);
    EXPECT_EQ(listener.TakeCodes(), std::vector<int32_t>{SpriteEvent::RoleLoaded});
}

TEST_F(RoleSpriteTest, DeletingAnAnimationNotHeldAnswersAtOnce) {
    RoleSprite* sprite = MakeSprite();
    // The three overloads take a record, a name and an id. A caller waiting for an answer gets one
    // from each, even though there was nothing to delete.
    sprite->DelAnimation(ItemRecord(9, 3, 0, "wave"));
    sprite->DelAnimation(std::string("wave"));
    sprite->DelAnimation(9);
    EXPECT_EQ(listener.TakeCodes(),
              (std::vector<int32_t>{SpriteEvent::RoleLoaded, SpriteEvent::RoleLoaded, SpriteEvent::RoleLoaded}));
}

TEST_F(RoleSpriteTest, RebuildLeavesOutSetAsidePartsOfAnotherBody) {
    // The key in the checksum text tells which body a part fits. With body type 1, item 51 with
    // "001=" is put on and item 50 with "002=" is not, and both leave the set-aside list.
    role.mSetAsideParts.PushCopy(ItemRecord(50, 1, 3, "coat2", "002=aa"));
    role.mSetAsideParts.PushCopy(ItemRecord(51, 1, 4, "coat1", "001=bb"));
    RoleSprite* sprite = MakeSprite();
    sprite->Rebuild();
    EXPECT_TRUE(role.HasItem(51));
    EXPECT_FALSE(role.HasItem(50));
    EXPECT_TRUE(role.mSetAsideParts.Empty());
}

TEST_F(RoleSpriteTest, SuitPutsOnThePartsItListsThatArePresent) {
    ItemInfos aspects;
    ItemInfo suit = ItemRecord(100, 2, 33, "suit");
    // The suit lists 102, which is not among the aspects and is skipped. 104 is among them but not
    // listed, so the suit keeps it off.
    suit.partsText = "101,102,103";
    aspects.PushCopy(suit);
    aspects.PushCopy(ItemRecord(101, 2, 30, "cap"));
    aspects.PushCopy(ItemRecord(103, 2, 32, "shoes"));
    aspects.PushCopy(ItemRecord(104, 2, 34, "gloves"));
    RoleSprite* sprite = MakeSprite();
    sprite->WearAspects(aspects);
    EXPECT_TRUE(role.HasItem(101));
    EXPECT_TRUE(role.HasItem(103));
    EXPECT_FALSE(role.HasItem(104));
}

TEST_F(RoleSpriteTest, BackgroundLoadsDoNotShowTheLoadingPicture) {
    // The prefix "A_" marks a load that runs in the background. With it alone outstanding the
    // loading picture stays detached, while the plain "wave" added later brings it up.
    role.Wear(ItemRecord(1, 3, 0, "A_idle"));
    RoleSprite* sprite = MakeSprite();
    sprite->Rebuild();
    auto* proxy = dynamic_cast<ModelProxy*>(sprite->GetModel());
    ASSERT_NE(proxy, nullptr);
    // The loading sprite is attached during Render, so a test has to render before it looks.
    proxy->Render();
    EXPECT_FALSE(proxy->GetLoadingSprite()->IsAttached());
    sprite->AddAnimation(ItemRecord(2, 3, 0, "wave"));
    proxy->Render();
    EXPECT_TRUE(proxy->GetLoadingSprite()->IsAttached());
}

// A figure dressed anew is drawn once only its motion ("A_") is still on its way: what it then
// draws is bound to its skeleton and wears its face, as when everything has arrived.
TEST_F(RoleSpriteTest, AFigureDrawnWhileItsMotionLoadsIsBoundAndWearsItsFace) {
    DeviceHook hook;
    resources.meshDevice = hook.device.Get();
    resources.meshBones = {"Bip01"};
    resources.skeletons["body.x"] = {"Bip01"};
    resources.configs["001_body"] = "[Bone]\nbody.x=\n";
    resources.configs["001_head"] = "[Mesh]\nhead.x=\n";
    resources.configs["001_A_idle"] = "[Animation]\nidle.x=\n";
    role.Wear(ItemRecord(1, ItemKind::kPartItem, ItemKind::kBodyPart, "body"));
    role.Wear(ItemRecord(2, ItemKind::kPartItem, 2, "head"));
    role.Wear(ItemRecord(3, ItemKind::kAnimationItem, 0, "A_idle"));
    role.SetFacePath("face/one.dds");
    RoleSprite* sprite = MakeSprite();
    sprite->Rebuild();
    auto* proxy = dynamic_cast<ModelProxy*>(sprite->GetModel());
    ASSERT_NE(proxy, nullptr);
    // The order matters: a config's answer is what causes the requests for its files, and Answer
    // fails for a name nobody has asked for. Afterwards idle.x is the only request still open.
    for (const char* name : {"001_body", "001_head", "001_A_idle", "body.x", "face/one.dds", "head.x"}) {
        ASSERT_TRUE(resources.Answer(name)) << name;
    }
    ASSERT_EQ(resources.Names(), std::vector<std::string>{"idle.x"});
    proxy->Render();
    EXPECT_FALSE(proxy->GetLoadingSprite()->IsAttached());
    const Model3d* head = proxy->GetModelSet().FindMeshModel("head.x");
    ASSERT_NE(head, nullptr);
    // The skinned mesh sits two levels below the root of the loaded file.
    MeshNode* leaf = head->GetMesh()->GetChild(0)->GetChild(0);
    ASSERT_NE(leaf->GetSkinInfo(), nullptr);
    // The slot must point at the skeleton's own matrix and not at a copy, so that moving the bone
    // also moves the mesh.
    EXPECT_EQ(leaf->GetBoneSlot(0), &proxy->GetModelSet().FindBoneModel("body.x")->FindBone("Bip01")->mCombinedTransform);
    ASSERT_NE(head->GetTexture(20), nullptr) << "the face";
    EXPECT_EQ(head->GetTexture(20)->name, "face/one.dds");
}

// A figure dressed anew (a pet's or a chat member's new outfit, the own one saved) shows the loading
// picture it had at once, not nothing until that picture has loaded again.
TEST_F(RoleSpriteTest, AFigureDressedAnewShowsItsLoadingPictureAtOnce) {
    RoleSprite* sprite = MakeSprite();
    sprite->Rebuild();
    auto* first = dynamic_cast<ModelProxy*>(sprite->GetModel());
    ASSERT_NE(first, nullptr);
    // Gives the first loading sprite its picture by hand, so there is one to carry over when the
    // figure is rebuilt.
    ResourceNode node;
    node.SetModel2d(std::make_shared<RhwModel>());
    first->GetLoadingSprite()->OnResourceLoaded(&node);
    ASSERT_NE(first->GetLoadingSprite()->GetModel(), nullptr);
    sprite->Rebuild();
    // An ordinary animation leaves a load open, which is what makes the next Render show the
    // loading picture.
    sprite->AddAnimation(ItemRecord(2, 3, 0, "wave"));
    // The model is fetched again because Rebuild makes a new one, and the earlier pointer must not
    // be used after it.
    auto* dressed = dynamic_cast<ModelProxy*>(sprite->GetModel());
    ASSERT_NE(dressed, nullptr);
    dressed->Render();
    EXPECT_TRUE(dressed->GetLoadingSprite()->IsAttached());
    EXPECT_NE(dressed->GetLoadingSprite()->GetModel(), nullptr) << "the figure shows nothing while it loads";
    const std::list<Sprite*>& children = sprite->GetChildren();
    // The loading sprite must be among the children once, neither lost nor added a second time by
    // the rebuild.
    EXPECT_EQ(std::count(children.begin(), children.end(), dressed->GetLoadingSprite()), 1);
}

TEST_F(RoleSpriteTest, SceneSpriteBuildsNamesAndDropsRoleSprites) {
    Scene data(0);
    auto* first = new Role(1);
    first->mName = "ann";
    data.AddRole(first);
    auto* built = new SceneSprite(&data);
    built->SetRenderWrapper(new FixedTarget());
    // The resources must be set before Attach, which already builds the role sprites that load
    // through them.
    built->SetFigureResources(&resources);
    built->SetName("s");
    built->Attach();
    ASSERT_NE(built->GetRoleSprite("ann"), nullptr);
    EXPECT_EQ(built->GetFirstRoleSprite()->GetName(), "s_ann");
    built->SetName("t");
    // Renaming the scene sprite renames its existing role sprites too, and joins the names without
    // the underscore used when they are built.
    EXPECT_EQ(built->GetFirstRoleSprite()->GetName(), "tann");
    // BeforeReset drops the role sprites but leaves the role in the scene data, so BuildSprites
    // can make them again, one for the one role.
    built->BeforeReset();
    EXPECT_EQ(built->GetFirstRoleSprite(), nullptr);
    built->BuildSprites();
    EXPECT_EQ(built->GetRoleSprites().size(), 1u);
    built->Detach();
    // The sprite holds a pointer to the local scene data, so it is deleted here, before data goes
    // out of scope.
    delete built;
}

}  // namespace
}  // namespace tavlin::test
