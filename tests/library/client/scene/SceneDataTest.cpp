/*
 * Checks the plain data of a scene, with no engine or loader behind it: the order of an animation
 * sequence, what a role works out from its items, and the roles and background a scene holds.
 * Items come from one small builder, and sequences are compared as strings of name plus subtitle.
 */
#include <gtest/gtest.h>

#include "library/client/net/ItemInfo.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/Scene.h"

namespace tavlin::test {
namespace {

// The id is kept apart from the template id, so Item(5, 3) has id 1005 and a lookup with 5 can
// only match by template.
ItemInfo Item(int32_t templateId, int32_t type, int32_t part = 0, std::string resName = "") {
    ItemInfo item;
    item.id = templateId + 1000;
    item.templateId = templateId;
    item.itemType = type;
    item.part = part;
    item.resName = std::move(resName);
    return item;
}

// Joins each name with the subtitle at the same index, so a test also fails when the two lists
// fall out of step.
std::vector<std::string> Sequence(const AnimationSequence& sequence) {
    std::vector<std::string> entries;
    for (size_t i = 0; i < sequence.GetAnimations().size(); ++i) {
        entries.push_back(sequence.GetAnimations()[i] + sequence.GetSubtitles()[i]);
    }
    return entries;
}

// The target index counts in the list before the entry is taken out. Moving 0 to 3 puts A before
// D, and 4, the size, puts it at the end. Moving 1 to 2 changes nothing, as B already stands
// before C, and a source of 7 is out of range and ignored.
TEST(AnimationSequence, MoveLandsBeforeTheTargetEntry) {
    struct Case {
        size_t from, to;
        std::vector<std::string> result;
    } cases[] = {
        {0, 3, {"Bb", "Cc", "Aa", "Dd"}},
        {3, 1, {"Aa", "Dd", "Bb", "Cc"}},
        {0, 4, {"Bb", "Cc", "Dd", "Aa"}},
        {1, 2, {"Aa", "Bb", "Cc", "Dd"}},
        {2, 2, {"Aa", "Bb", "Cc", "Dd"}},
        {0, 0, {"Aa", "Bb", "Cc", "Dd"}},
        {7, 1, {"Aa", "Bb", "Cc", "Dd"}},
    };
    for (const Case& c : cases) {
        AnimationSequence sequence;
        for (const char* name : {"A", "B", "C", "D"}) sequence.Add(name, std::string(1, static_cast<char>(name[0] + 32)));
        sequence.Move(c.from, c.to);
        EXPECT_EQ(Sequence(sequence), c.result) << c.from << "->" << c.to;
    }
}

TEST(AnimationSequence, InsertRemoveAndLookups) {
    AnimationSequence sequence;
    sequence.Add("A", "a");
    sequence.Add("B", "b");
    sequence.Add("A", "c");
    sequence.Insert(10, "D", "d");
    // Takes out only the first A: A B A D becomes B A D. The D is last because index 10 lay past
    // the end and was treated as an append.
    sequence.Remove("A");
    EXPECT_EQ(Sequence(sequence), (std::vector<std::string>{"Bb", "Ac", "Dd"}));
    std::string text = "old";
    // An index out of range empties the string rather than leaving the old text in it.
    sequence.GetSubtitle(9, text);
    EXPECT_EQ(text, "");
    sequence.GetAnimation(1, text);
    EXPECT_EQ(text, "A");
}

TEST(Role, ItemRulesAndLookups) {
    RoleInfo info;
    info.userId = 7;
    info.bodyType = 2;
    info.value3 = 55;
    info.name = "ann";
    ItemInfo body = Item(40, 1, 10);
    body.extra = 3;  // the body type carried by a part-10 item
    ItemInfo face = Item(30, 7);
    face.imagePath = "/faces/a.png";
    Role role(info, {Item(61, 6), Item(60, 6), body, face, Item(5, 3, 0, "wave")});
    EXPECT_EQ(role.mId, 7);
    EXPECT_EQ(role.mName, "ann");
    // The worn body item decides the type, so the expected value is read from the item and not
    // from the 2 in the role info.
    EXPECT_EQ(role.mBodyType, body.GetTypeValue());
    EXPECT_EQ(role.GetBodycardId(), 60);  // the lower template id counts
    std::string path = "kept";
    role.GetFacePath(path);
    EXPECT_EQ(path, "faces/a.png");
    EXPECT_EQ(role.GetItemInfo("wave"), role.FindItemInfo(5));
    std::vector<int32_t> animations;
    role.GetAnimationIds(animations);
    EXPECT_EQ(animations, std::vector<int32_t>{5});

    role.TakeOff(40);
    EXPECT_TRUE(role.mSetAsideParts.Contains(40));
    role.Wear(body);
    EXPECT_TRUE(role.mSetAsideParts.Empty());
    Role copy(role);
    EXPECT_EQ(copy.mItems.Size(), role.mItems.Size());
    // The copy holds item objects of its own, so the same template is found at a different
    // address.
    EXPECT_NE(copy.FindItemInfo(5), role.FindItemInfo(5));
}

TEST(Scene, RolesAndBackground) {
    Scene scene(0);
    EXPECT_EQ(scene.GetFirstRole(), nullptr);
    scene.AddRole(new Role(1));
    scene.AddRole(new Role(2));
    EXPECT_EQ(scene.GetRole(2)->mId, 2);
    scene.DelRole(1);
    EXPECT_EQ(scene.GetFirstRole()->mId, 2);
    scene.SetBg(Item(9, 4));
    scene.SetBg(Item(11, 4));
    EXPECT_EQ(scene.GetBg()->GetTemplateId(), 11);
    EXPECT_NE(scene.GetSequence(), nullptr);
}

}  // namespace
}  // namespace tavlin::test
