/*
 * Drives a RoleSpriteModel through scripted resources that hold every request until the test
 * answers or fails it, which lets a test choose the order of arrival. Adding an item asks for its
 * configuration; the answer leads to requests for the files listed there. Once nothing is
 * outstanding, the owner hears a single event, RoleLoaded or LoadFailed. Removing an item from a
 * figure at rest reports ChangeDone instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "library/client/net/ItemInfo.h"
#include "library/client/resource/CfgItemKinds.h"
#include "library/client/resource/Model3d.h"
#include "library/client/resource/MeshNode.h"
#include "library/client/resource/RoleModelSet.h"
#include "library/client/resource/RoleSpriteModel.h"
#include "library/client/resource/SpriteEvent.h"
#include "library/xparser/Bone.h"
#include "tests/library/client/resource/RecordingOwner.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tests/library/client/resource/ScriptedFigureResources.h"

namespace tavlin::test {
namespace {

using Event = std::pair<int32_t, std::string>;

// The checksum is a list of prefix=value parts. A request for 001_shirt01 has to pick the part for
// 001, giving "cshirt01", and ignore the one for 002. string3 is passed on as the date stamp.
ItemInfo Item(const std::string& name, int32_t type = 2) {
    ItemInfo item;
    item.itemType = type;
    item.resName = name;
    item.checksum = "001=c" + name + ",002=other";
    item.string3 = "2026-01-01 00:00:00";
    return item;
}

std::vector<std::string> Names(const std::vector<Model3d*>& models) {
    std::vector<std::string> names;
    for (const Model3d* m : models) names.push_back(m->GetName());
    return names;
}

class RoleSpriteModelTest : public ::testing::Test {
protected:
    RoleSpriteModelTest() { resources.meshDevice = hook.device.Get(); }

    const RoleModelSet& Set() const { return model->GetModelSet(); }

    // The model comes last because it is built from owner and resources, and so it is destroyed
    // first, while both can still be reached.
    DeviceHook hook;
    TempFolder folder;
    ScriptedFigureResources resources{folder.Path()};
    RecordingOwner owner;
    std::unique_ptr<RoleSpriteModel> model = std::make_unique<RoleSpriteModel>(&owner, resources);
};

// The item's resName gets the prefix 001_ to form the configuration name, and the model counts as
// loading from the moment of the request.
TEST_F(RoleSpriteModelTest, ItemConfigurationIsRequestedUnderBodyTypeWithItsChecksumAndStamp) {
    model->AddMesh(Item("shirt01"));
    ASSERT_EQ(1u, resources.requests.size());
    const auto& request = resources.requests.front();
    EXPECT_EQ(5, request.type);
    EXPECT_EQ("001_shirt01", request.name);
    EXPECT_EQ("cshirt01", request.checksum);
    EXPECT_EQ("2026-01-01 00:00:00", request.stamp);
    EXPECT_TRUE(model->IsLoading());
}

TEST_F(RoleSpriteModelTest, EmptySectionsRegisterNothingAndTheFigureFinishes) {
    // x stands under [transparent] only, which marks a mesh and does not ask for a file. The
    // configuration therefore adds nothing to wait for, and its arrival completes the figure.
    resources.configs["001_shirt01"] = "[Mesh]\n[transparent]\nx=\n";
    model->AddMesh(Item("shirt01"));
    resources.AnswerAll();
    EXPECT_FALSE(model->IsItemLoading("shirt01"));
    EXPECT_EQ((std::vector<Event>{{SpriteEvent::RoleLoaded, ""}}), owner.events);
}

TEST_F(RoleSpriteModelTest, KeysAreRequestedInCaseInsensitiveAlphabeticalOrder) {
    resources.configs["001_shirt01"] = "[Mesh]\nzeta.x=1\nAlpha.x=2\nbeta.x=3\n[Texture]\nab30.tga=\n";
    model->AddMesh(Item("shirt01"));
    resources.Answer("001_shirt01");
    // The answered configuration has left the list of requests. Meshes come before textures, and
    // within [Mesh] the order is alphabetical, not that of the text.
    EXPECT_EQ((std::vector<std::string>{"Alpha.x", "beta.x", "zeta.x", "ab30.tga"}), resources.Names());
    // The value after the equals sign is the file's checksum, here 2 for Alpha.x. The date stamp
    // is taken over from the item, as the configuration holds none.
    EXPECT_EQ("2", resources.requests.front().checksum);
    EXPECT_EQ("2026-01-01 00:00:00", resources.requests.front().stamp);
}

TEST_F(RoleSpriteModelTest, NameListedByTwoItemsReachesBoth) {
    resources.configs["001_a"] = "[Mesh]\nshared.x=\n";
    resources.configs["001_b"] = "[Mesh]\nshared.x=\n";
    model->AddMesh(Item("a"));
    model->AddMesh(Item("b"));
    // Both configurations are answered before shared.x, so both items are waiting for the same
    // name when it arrives.
    resources.Answer("001_a");
    resources.Answer("001_b");
    resources.AnswerAll();
    EXPECT_FALSE(model->IsLoading());
    // The first takes the model over; the second is reached too and ends its entry.
    EXPECT_TRUE(model->GetCfgItem("a")->Matches("shared.x"));
    EXPECT_FALSE(model->IsItemLoading("b"));
    EXPECT_EQ(1u, Set().GetMeshes().size());
}

TEST_F(RoleSpriteModelTest, RemoveWithModelNameRemovesTheMatchingItem) {
    resources.configs["001_a"] = "[Mesh]\n001_m.x=\n";
    model->AddMesh(Item("a"));
    resources.AnswerAll();
    // Drops the RoleLoaded of the first load, so that the comparison below sees only what the
    // removal reports.
    owner.events.clear();
    // The argument is not the item's name but that of a file it lists, without the prefix. The
    // item is found through 001_m.x, and the event carries the argument with 001_ put in front.
    model->DelMesh("m.x");
    EXPECT_EQ(nullptr, model->GetCfgItem("a"));
    EXPECT_TRUE(Set().GetMeshes().empty());
    EXPECT_EQ((std::vector<Event>{{SpriteEvent::ChangeDone, "001_m.x"}}), owner.events);
}

TEST_F(RoleSpriteModelTest, AnimationItemTakesBNamesAsPropSkeletons) {
    resources.configs["001_wave"] = "[Animation]\ntail_b=\n[Bone]\nb_tail=\n[ParticleSystem]\nHandDance=\n";
    model->AddAnimation(Item("wave", 3));
    resources.AnswerAll();
    EXPECT_EQ((std::vector<std::string>{"b_tail"}), Names(Set().GetPropBones()));
    EXPECT_EQ((std::vector<std::string>{"tail_b"}), Names(Set().GetAnimations()));
    // The cast gives null if the entry is missing or of another kind, which is why it is asserted
    // before use.
    auto* item = dynamic_cast<AnimCfgItem*>(model->GetCfgItem("wave"));
    ASSERT_NE(nullptr, item);
    EXPECT_EQ((std::vector<std::string>{"HandDance"}), item->particleSystems);
    EXPECT_EQ(Set().GetPropBones().front(), model->FindPropBones(Set().GetAnimations().front()));
}

// The name decides the destination: b_tail goes to the animation part's bones, p_tail to the
// animations, and both tail and b_tail_01 to the bone part. A leading b_ is thus not enough when a
// second underscore follows.
TEST_F(RoleSpriteModelTest, InteractionItemRoutesBoneEntriesByUnderscores) {
    resources.configs["001_prop"] = "[Bone]\nb_tail=\np_tail=\ntail=\nb_tail_01=\n";
    model->LoadInteract(Item("prop", 8));
    resources.AnswerAll();
    auto* item = dynamic_cast<InteractCfgItem*>(model->GetCfgItem("prop"));
    ASSERT_NE(nullptr, item);
    std::vector<std::string> names;
    item->GetAnimPart().GetBoneNames(names);
    EXPECT_EQ((std::vector<std::string>{"b_tail"}), names);
    // The call replaces what the vector held: b_tail from the line before is gone.
    item->GetAnimationNames(names);
    EXPECT_EQ((std::vector<std::string>{"p_tail"}), names);
    // The bone part took the first of its two skeletons, then the second.
    EXPECT_EQ((std::vector<std::string>{"b_tail_01", "tail"}), Names(Set().GetBones()));
}

// A prop skeleton looks for its parent bone once, when it arrives. The first half lets stick come
// before the body and finds it still unattached at the end; the second adds stick2 to a finished
// body, where it hangs under Bip01_R_Hand until its item is removed.
TEST_F(RoleSpriteModelTest, PropSkeletonHangsOnlyUnderBodySkeletonsPresentOnArrival) {
    resources.skeletons["body.x"] = {"Bip01", "Bip01_R_Hand"};
    resources.skeletons["stick"] = {"Stick"};
    resources.configs["001_body"] = "[Bone]\nbody.x=\n";
    resources.configs["001_prop"] = "[Bone]\nstick=\n[BoneParent]\nName=Bip01_R_Hand\n";
    model->LoadInteract(Item("prop", 8));
    model->AddBone(Item("body", 1));
    resources.Answer("001_prop");
    // Answering stick before anything of the body is the point of the test; AnswerAll then brings
    // the body too late for it.
    resources.Answer("stick");
    resources.AnswerAll();
    EXPECT_EQ(nullptr, Set().FindBoneModel("body.x")->FindBone("Stick"));

    resources.skeletons["stick2"] = {"Stick2"};
    resources.configs["001_prop2"] = "[Bone]\nstick2=\n[BoneParent]\nName=Bip01_R_Hand\n";
    model->LoadInteract(Item("prop2", 8));
    resources.AnswerAll();
    EXPECT_NE(nullptr, Set().FindBoneModel("body.x")->FindBone("Stick2"));
    model->DelInteract("prop2");
    EXPECT_EQ(nullptr, Set().FindBoneModel("body.x")->FindBone("Stick2"));
}

// The texture comes before the mesh it belongs to, so it has to be kept until shirt.x completes
// the item. The number in sh30.tga selects the texture slot, here 30.
TEST_F(RoleSpriteModelTest, TexturesBeforeMeshesAreAppliedWhenTheLastNameArrives) {
    resources.configs["001_shirt"] = "[Mesh]\nshirt.x=\n[Texture]\nsh30.tga=\n[transparent]\nshirt.x=\n[notwoside]\nshirt.x=\n";
    model->AddMesh(Item("shirt"));
    resources.Answer("001_shirt");
    resources.Answer("sh30.tga");
    resources.Answer("shirt.x");
    Model3d* mesh = Set().FindMeshModel("shirt.x");
    ASSERT_NE(nullptr, mesh);
    ASSERT_NE(nullptr, mesh->GetTexture(30));
    EXPECT_EQ("sh30.tga", mesh->GetTexture(30)->name);
    MeshNode* leaf = mesh->GetMesh()->GetChild(0)->GetChild(0);
    // The sections [transparent] and [notwoside] both name shirt.x; on the leaf node, flag 1 ends
    // as 1 and flag 2 as 0.
    EXPECT_EQ(1, leaf->GetRenderFlag(1));
    EXPECT_EQ(0, leaf->GetRenderFlag(2));
    model->DelMesh("shirt");
    // Removing the item does not remove its texture from the set.
    EXPECT_NE(nullptr, Set().GetTexture("sh30.tga"));
}

TEST_F(RoleSpriteModelTest, ConfigurationNamingItselfIsReadOnce) {
    resources.configs["001_loop"] = "[Cfg]\n001_loop=\n[Mesh]\nm.x=\n";
    model->AddMesh(Item("loop"));
    int answers = 0;
    // The limit of 20 ends the loop if the configuration kept asking for itself. Three answers are
    // expected, so beyond the configuration and its mesh the self-reference costs just one more.
    while (!resources.requests.empty() && answers < 20) {
        resources.Answer(resources.requests.front().name);
        ++answers;
    }
    EXPECT_EQ(3, answers);
    EXPECT_EQ((std::vector<Event>{{SpriteEvent::RoleLoaded, ""}}), owner.events);
    EXPECT_EQ((std::vector<std::string>{"m.x"}), Names(Set().GetMeshes()));
}

TEST_F(RoleSpriteModelTest, TooManyResourcesFailTheItem) {
    std::string text = "[Mesh]\n";
    // The loop includes 1000, so the section lists 1001 files, m0.x to m1000.x. The failure is
    // reported once, under the configuration's name and not per file.
    for (int i = 0; i <= 1000; ++i) text += "m" + std::to_string(i) + ".x=\n";
    resources.configs["001_big"] = text;
    model->AddMesh(Item("big"));
    resources.AnswerAll();
    EXPECT_EQ((std::vector<Event>{{SpriteEvent::LoadFailed, "001_big"}}), owner.events);
}

TEST_F(RoleSpriteModelTest, RemovalNotifiesOnlyWhenNothingLoads) {
    resources.configs["001_a"] = "[Mesh]\na.x=\n";
    model->AddMesh(Item("a"));
    resources.AnswerAll();
    model->AddMesh(Item("b"));
    owner.events.clear();
    // The configuration of b is still out, so removing a stays silent; the event at the end of
    // loading will speak for the figure.
    model->DelMesh("a");
    EXPECT_TRUE(owner.events.empty());
    // The failure ends the loading with an event of its own, which is cleared next. The failed
    // item b is still there, and removing it from the now idle figure is reported.
    resources.Fail("001_b");
    owner.events.clear();
    model->DelMesh("b");
    EXPECT_EQ((std::vector<Event>{{SpriteEvent::ChangeDone, "001_b"}}), owner.events);
}

// Removing the last item still on its way leaves a figure that is drawn: its meshes are bound.
TEST_F(RoleSpriteModelTest, RemovingTheLastLoadingItemBindsWhatArrived) {
    resources.meshBones = {"Bip01"};
    resources.skeletons["body.x"] = {"Bip01"};
    resources.configs["001_body"] = "[Bone]\nbody.x=\n";
    resources.configs["001_head"] = "[Mesh]\nhead.x=\n";
    resources.configs["001_shirt"] = "[Mesh]\nshirt.x=\n";
    model->AddBone(Item("body", 1));
    model->AddMesh(Item("head"));
    model->AddMesh(Item("shirt"));
    // Everything but shirt.x is answered. No further answer will come to finish the figure, so
    // DelMesh has to do the binding itself.
    for (const char* name : {"001_body", "001_head", "001_shirt", "body.x", "head.x"})
        ASSERT_TRUE(resources.Answer(name)) << name;
    ASSERT_TRUE(model->IsLoading());
    model->DelMesh("shirt");
    EXPECT_FALSE(model->IsLoading());
    MeshNode* leaf = Set().FindMeshModel("head.x")->GetMesh()->GetChild(0)->GetChild(0);
    // The slot holds the address of the skeleton's own matrix, not a copy, so later changes to
    // that matrix reach the mesh. The skeleton must therefore outlive the binding.
    EXPECT_EQ(leaf->GetBoneSlot(0), &Set().FindBoneModel("body.x")->FindBone("Bip01")->mCombinedTransform);
}

TEST_F(RoleSpriteModelTest, ItemAddedToCompleteFigureBindsAgainAndNotifiesAgain) {
    resources.skeletons["body.x"] = {"Bip01"};
    resources.configs["001_body"] = "[Bone]\nbody.x=\n";
    resources.configs["001_shirt"] = "[Mesh]\nshirt.x=\n";
    model->AddBone(Item("body", 1));
    resources.AnswerAll();
    model->AddMesh(Item("shirt"));
    EXPECT_TRUE(model->IsLoading());
    resources.AnswerAll();
    // One RoleLoaded for each time the figure became complete: after the body, and again after the
    // shirt.
    EXPECT_EQ((std::vector<int32_t>{SpriteEvent::RoleLoaded, SpriteEvent::RoleLoaded}), owner.Codes());
    EXPECT_EQ(1u, Set().GetMeshes().size());
}

TEST_F(RoleSpriteModelTest, FaceTransformReachesTheFaceSlotOfEveryMesh) {
    // The mesh's own texture file carries the number 20, the slot in which a face texture is
    // placed.
    resources.meshTextureFile = "hd20.tga";
    resources.configs["001_head"] = "[Mesh]\nhead.x=\n";
    model->AddMesh(Item("head"));
    model->SetFace("face/one.dds");
    resources.AnswerAll();
    dx::D3DXMATRIX transform;
    dx::D3DXMatrixScaling(&transform, 0.5f, 0.25f, 0.0f);
    // Set after the scaling call, which fills the whole matrix and would overwrite it.
    transform._31 = 0.125f;
    model->ApplyFaceTransform(&transform);
    MeshNode* leaf = Set().FindMeshModel("head.x")->GetMesh()->GetChild(0)->GetChild(0);
    EXPECT_EQ(*leaf->GetMaterialTextureMatrix(0), transform);
}

TEST_F(RoleSpriteModelTest, FaceReplacedOnItsWayKeepsTheSecond) {
    resources.configs["001_head"] = "[Mesh]\nhead.x=\n";
    model->AddMesh(Item("head"));
    model->SetFace("face/one.dds");
    // The first face is still unanswered here. Whatever becomes of its request, slot 20 and the
    // reported path must show the second, and the change must not cause an extra event.
    model->SetFace("face/two.dds");
    resources.AnswerAll();
    const Model3d* head = Set().FindMeshModel("head.x");
    ASSERT_NE(nullptr, head->GetTexture(20));
    EXPECT_EQ("face/two.dds", head->GetTexture(20)->name);
    std::string path;
    model->GetTexturePath(path);
    EXPECT_EQ("face/two.dds", path);
    EXPECT_EQ((std::vector<int32_t>{SpriteEvent::RoleLoaded}), owner.Codes());
}

TEST_F(RoleSpriteModelTest, FailedListedFileEndsWithLoadFailedAndTheRestBound) {
    resources.configs["001_shirt"] = "[Mesh]\nshirt.x=\nsleeve.x=\n";
    model->AddMesh(Item("shirt"));
    resources.Answer("001_shirt");
    resources.Fail("sleeve.x");
    // The failure is held back while shirt.x is still on its way, so the owner gets one final
    // event. It names the failed file, and no RoleLoaded accompanies it.
    EXPECT_TRUE(owner.events.empty());
    resources.Answer("shirt.x");
    EXPECT_EQ((std::vector<Event>{{SpriteEvent::LoadFailed, "sleeve.x"}}), owner.events);
    EXPECT_EQ((std::vector<std::string>{"shirt.x"}), Names(Set().GetMeshes()));
    // A later success ends with 34 again.
    resources.configs["001_hat"] = "[Mesh]\nhat.x=\n";
    model->AddMesh(Item("hat"));
    resources.AnswerAll();
    // The earlier failure does not stick: the next round is judged by its own files, though
    // sleeve.x is still missing.
    EXPECT_EQ(SpriteEvent::RoleLoaded, owner.events.back().first);
}

TEST_F(RoleSpriteModelTest, DestroyedModelHearsNothingMore) {
    model->AddMesh(Item("a"));
    model.reset();
    // Destroying the model withdraws its open requests, so no later answer can reach an object
    // that is gone.
    EXPECT_TRUE(resources.requests.empty());
}

}  // namespace
}  // namespace tavlin::test
