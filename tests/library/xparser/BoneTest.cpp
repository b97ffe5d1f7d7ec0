/*
 * Checks the pool that hands out bones and the lookup of bones by name. The pool grows in steps
 * when it runs out, and releasing a bone gives back its whole subtree. Lookup exists twice, as a
 * search through the tree and as an index held by the root, and both must agree on which of
 * several equal names wins. Bones go back to their pool at the end of each test.
 */
#include <gtest/gtest.h>

#include "library/xparser/Bone.h"
#include "library/xparser/BonePool.h"

namespace XP {
namespace {

Bone* Named(BonePool& pool, const std::string& name, std::vector<Bone*> children = {}) {
    Bone* bone = pool.Acquire();
    // Resets before the name and children are set, so the reset cannot undo them.
    bone->ResetFresh();
    bone->mName = name;
    bone->mChildren = std::move(children);
    return bone;
}

TEST(BonePoolTest, GrowsByFiftyWhenEmpty) {
    BonePool pool(2000);
    std::vector<Bone*> taken;
    for (int i = 0; i < 2000; ++i) taken.push_back(pool.Acquire());
    EXPECT_EQ(pool.Total(), 2000u);
    // Bone 2001 finds the pool empty and adds 50: 2050 in total, of which 49 are still free.
    taken.push_back(pool.Acquire());
    EXPECT_EQ(pool.Total(), 2050u);
    EXPECT_EQ(pool.FreeCount(), 49u);
    for (Bone* bone : taken) pool.Release(bone);
    EXPECT_EQ(pool.FreeCount(), 2050u);
}

TEST(BonePoolTest, HoldingManyBonesGrowsItsRoomLogarithmicallyOften) {
    BonePool pool(10);
    std::vector<Bone*> taken;
    int growths = 0;
    size_t capacity = pool.Capacity();
    // Growing by 50 bones at a time takes about 2000 steps here. If the room grew with each step,
    // the bookkeeping would be moved about 2000 times, so it must grow by a factor instead.
    for (int i = 0; i < 100000; ++i) {
        taken.push_back(pool.Acquire());
        if (pool.Capacity() != capacity) {
            capacity = pool.Capacity();
            ++growths;
        }
    }
    EXPECT_LE(growths, 20);  // doubling from 60: 11
    for (Bone* bone : taken) pool.Release(bone);
    // Taking all the bones back needs no further room.
    EXPECT_EQ(pool.Capacity(), capacity);
}

TEST(BonePoolTest, ReleasingATreeReturnsEveryBoneWithoutChildren) {
    BonePool pool(10);
    Bone* tree = Named(pool, "a", {Named(pool, "b", {Named(pool, "c")}), Named(pool, "d")});
    EXPECT_EQ(pool.FreeCount(), 6u);
    pool.Release(tree);
    EXPECT_EQ(pool.FreeCount(), 10u);
    std::vector<Bone*> again;
    // Takes all ten bones, so the four from the released tree are certain to be among those
    // checked.
    for (int i = 0; i < 10; ++i) {
        again.push_back(pool.Acquire());
        EXPECT_TRUE(again.back()->mChildren.empty());
    }
    for (Bone* bone : again) pool.Release(bone);
}

TEST(BoneTest, FindBoneAndTheRootIndexKeepTheFirstOfAName) {
    BonePool pool(10);
    Bone* first = Named(pool, "twin");
    Bone* second = Named(pool, "twin");
    Bone* unnamed = Named(pool, "");
    Bone* tree = Named(pool, "root", {Named(pool, "arm", {first}), second, unnamed});
    // The search goes down a branch before moving to the next one, so the twin below "arm" wins
    // over the one directly below the root. An empty name finds nothing, even though an unnamed
    // bone exists.
    EXPECT_EQ(tree->FindBone("twin"), first);
    EXPECT_EQ(tree->FindBone("root"), tree);
    EXPECT_EQ(tree->FindBone(""), nullptr);

    RootBone root;
    root.AddChild(tree);
    EXPECT_EQ(root.FindBone("twin"), first);
    EXPECT_EQ(root.FindBone(""), nullptr);
    // The index has one entry per name. Removing second drops the entry "twin", although it led to
    // first, and leaves other names alone.
    root.Unindex(second);
    EXPECT_EQ(root.FindBone("twin"), nullptr);
    EXPECT_EQ(root.FindBone("arm"), tree->mChildren[0]);
    root.mChildren.clear();
    pool.Release(tree);
}

}  // namespace
}  // namespace XP
