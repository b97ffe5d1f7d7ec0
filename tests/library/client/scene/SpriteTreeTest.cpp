/*
 * Checks how a sprite tree orders, skips, draws and updates its children, and how sprites and
 * listeners let go of each other. Most tests hang journal sprites below a root, run one frame or
 * update, and look for entries in the shared journal. The frame sorts first and then runs the
 * multisample, reduction, normal sample and present passes in that order. The listener tests use
 * the notices kept by recording listeners instead.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "library/client/render/RenderItem.h"
#include "tests/library/client/scene/SceneTestSupport.h"

namespace tavlin::test {
namespace {

class SpriteTreeTest : public ::testing::Test {
protected:
    // A root with its own item; not a scene, so it stays out of the manager's list.
    SpriteTreeTest() : root(new JournalSprite(nullptr, "root", journal, true)) { root->Attach(); }
    // The root is deleted here, while the application and the journal still exist. A test that has
    // deleted it already sets it to null, and deleting null does nothing.
    ~SpriteTreeTest() override { delete root; }

    // Makes an attached child without an item of its own, so its drawing falls within the item of
    // a sprite above it.
    JournalSprite* Child(Sprite* parent, const std::string& name, float depth = 0.999f) {
        auto* child = new JournalSprite(parent, name, journal);
        child->mZorder = depth;
        child->Attach();
        return child;
    }
    void Frame() {
        RenderHelper helper;
        // Drawing follows the order of the child list, so the sort has to come before the first
        // pass.
        root->SortChildren();
        root->SetRenderContext(&helper);
        root->MultiSampleRender(nullptr);
        root->MultiSampleToNormalSample(nullptr);
        root->NormalSampleRender(nullptr);
        root->Present(nullptr);
    }
    // Lists the names in list order, which is the order of attachment as long as no frame has
    // sorted the children.
    std::vector<std::string> Names(const Sprite* parent) const {
        std::vector<std::string> names;
        for (const Sprite* child : parent->GetChildren()) names.push_back(child->GetName());
        return names;
    }
    // Looks for the whole entry: "ms:inner" does not match a longer name that begins the same way.
    bool Journaled(const std::string& entry) const {
        return std::find(journal.begin(), journal.end(), entry) != journal.end();
    }

    // The order of these members matters: the constructor builds the root with a reference to the
    // journal and attaches it, so the application and the journal must be there first.
    SceneApplication app;
    Journal journal;
    JournalSprite* root;
};

TEST_F(SpriteTreeTest, AttachingTwiceLeavesOneEntryAtTheEnd) {
    JournalSprite* a = Child(root, "a");
    Child(root, "b");
    // The list is a, b before this call. Attaching again moves the sprite to the end and gives b,
    // a, with no second entry for it.
    a->Attach();
    EXPECT_EQ(Names(root), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(root->FindChild("a"), a);
    EXPECT_EQ(a->GetRoot(), root);
}

TEST_F(SpriteTreeTest, DetachedSubtreeIsSkippedHiddenSubtreeIsDrawnNotUpdated) {
    JournalSprite* detached = Child(root, "detached");
    // It has an item of its own, so a visit to it would show up both as a begin entry and as a
    // draw entry.
    auto* inner = new JournalSprite(detached, "inner", journal, true);
    inner->Attach();
    detached->Detach();
    JournalSprite* hidden = Child(root, "hidden");
    Child(hidden, "underHidden");
    // Hiding stops updates for the sprite and for what hangs below it, but the draw passes still
    // reach both.
    hidden->mHidden = true;
    // The detached parent is out of the tree: keep it drawable by hand to show its subtree is skipped.
    root->AddChild(detached);
    Frame();
    root->Update(16);
    // Taken out of the child list again before it is deleted, so the root does not keep a pointer
    // to a freed sprite.
    root->RemoveChild(detached);
    delete detached;

    EXPECT_FALSE(Journaled("inner.begin:inner_state"));
    EXPECT_FALSE(Journaled("ms:inner"));
    EXPECT_FALSE(Journaled("update:inner:16"));
    EXPECT_TRUE(Journaled("ms:hidden"));
    EXPECT_TRUE(Journaled("ms:underHidden"));
    EXPECT_FALSE(Journaled("update:hidden:16"));
    EXPECT_FALSE(Journaled("update:underHidden:16"));
    EXPECT_TRUE(Journaled("update:root:16"));
}

// Larger depths are drawn first: 1.0, then the two at 0.999 as they were attached, then 0.1. The
// tie holds only if the sort is stable, so an unstable one could swap near and near2.
TEST_F(SpriteTreeTest, DepthsDrawFarFirstTiesInInsertionOrder) {
    Child(root, "near", 0.999f);
    Child(root, "close", 0.1f);
    Child(root, "far", 1.0f);
    Child(root, "near2", 0.999f);
    Frame();
    std::vector<std::string> drawn;
    for (const std::string& entry : journal) {
        // Cuts off the three characters of "ms:" and leaves out the root, which is drawn in the
        // same pass.
        if (entry.starts_with("ms:") && entry != "ms:root") drawn.push_back(entry.substr(3));
    }
    EXPECT_EQ(drawn, (std::vector<std::string>{"far", "near", "near2", "close"}));
}

TEST_F(SpriteTreeTest, NormalSampleSpritesDrawOnlyInTheirPass) {
    JournalSprite* text = Child(root, "text");
    // This flag moves the sprite from the multisample pass to the normal sample pass; it must not
    // appear in both.
    text->mNormalSample = true;
    Frame();
    EXPECT_TRUE(Journaled("ns:text"));
    EXPECT_FALSE(Journaled("ms:text"));
    EXPECT_TRUE(Journaled("root.begin:root_state"));
}

TEST_F(SpriteTreeTest, PresentNestsLikeBrackets) {
    JournalSprite* inner = new JournalSprite(root, "inner", journal, true);
    inner->Attach();
    Frame();
    std::vector<std::string> present;
    for (const std::string& entry : journal) {
        // The pattern matches begin and end entries alike, so the filtered list shows how the two
        // items enclose each other.
        if (entry.find(".present") != std::string::npos) present.push_back(entry);
    }
    EXPECT_EQ(present, (std::vector<std::string>{"root.presentBegin", "inner.presentBegin", "inner.presentEnd",
                                                 "root.presentEnd"}));
}

// The first listener leaves during its own notice and must not disturb the loop that is calling
// it. The second, which stands after it, still receives that notice and the next: one against two.
TEST_F(SpriteTreeTest, ListenerDetachingItselfGetsNoFurtherCall) {
    RecordingSpriteListener first, second;
    first.onNotify = [&](Sprite* sprite, int32_t) { sprite->DetachListener(&first); };
    root->AttachListener(&first);
    root->AttachListener(&second);
    root->NotifyListener(SpriteEvent::MouseMove, nullptr);
    root->NotifyListener(SpriteEvent::MouseLeave, nullptr);
    EXPECT_EQ(first.notices.size(), 1u);
    EXPECT_EQ(second.notices.size(), 2u);
    EXPECT_FALSE(first.IsAttachedTo(root));
    root->Update(0);  // purges the nulled entry
    root->NotifyListener(SpriteEvent::MouseEnter, nullptr);
    EXPECT_EQ(second.notices.size(), 3u);
}

// The action attaches one listener twice and attaches and detaches another, all within a single
// notice. The first must wait for the next notice and then be called once, not twice; the other
// must not be called at all.
TEST_F(SpriteTreeTest, ListenerAttachedDuringANoticeIsCalledFromTheNextOnce) {
    RecordingSpriteListener host, late, gone;
    host.onNotify = [&](Sprite* sprite, int32_t) {
        sprite->AttachListener(&late);
        sprite->AttachListener(&late);
        sprite->AttachListener(&gone);
        sprite->DetachListener(&gone);
        host.onNotify = nullptr;
    };
    root->AttachListener(&host);
    root->NotifyListener(SpriteEvent::MouseMove, nullptr);
    EXPECT_TRUE(late.notices.empty());
    root->NotifyListener(SpriteEvent::MouseLeave, nullptr);
    EXPECT_EQ(late.notices, (std::vector<RecordingSpriteListener::Notice>{{root, SpriteEvent::MouseLeave}}));
    EXPECT_TRUE(gone.notices.empty());
    EXPECT_FALSE(gone.IsAttachedTo(root));
}

// A sprite and its listener know each other, so the end of either has to clear the entry in the
// other. Deleting the root takes the child along, which brings the count from 2 to 0.
TEST_F(SpriteTreeTest, DestroyedSpriteLeavesNoEntryInItsListeners) {
    RecordingSpriteListener listener;
    JournalSprite* child = Child(root, "child");
    child->AttachListener(&listener);
    root->AttachListener(&listener);
    EXPECT_EQ(listener.AttachedCount(), 2u);
    delete root;
    // Keeps the fixture's destructor from deleting the root a second time.
    root = nullptr;
    EXPECT_EQ(listener.AttachedCount(), 0u);
}

TEST_F(SpriteTreeTest, DestroyedListenerDetachesFromItsSprites) {
    // Held by pointer so that its life can end before that of the sprite it is attached to.
    auto listener = std::make_unique<RecordingSpriteListener>();
    root->AttachListener(listener.get());
    listener.reset();
    root->NotifyListener(SpriteEvent::MouseMove, nullptr);  // would reach a freed listener otherwise
    SUCCEED();
}

}  // namespace
}  // namespace tavlin::test
