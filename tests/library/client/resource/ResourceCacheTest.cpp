/*
 * Checks how long pooled nodes and cached resources live. The factory tests count nodes as they
 * are taken and recycled; the cache tests put shared pointers into a ResourceBuf, then trim, clear
 * or replace entries. Pointers held by the test decide whether an entry is still in use, and weak
 * pointers show whether its object has survived.
 */
#include <gtest/gtest.h>

#include "library/client/resource/ConfigContent.h"
#include "library/client/resource/ResourceBuf.h"
#include "library/client/resource/ResourceNodeFactory.h"
#include "library/client/resource/TextureNode.h"
#include "library/common/IniConfig.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin {
namespace test {
namespace {

// The 21st request finds the first 20 nodes used up and adds ten: 30 created, 21 out, 9 left.
// Recycling returns nodes to the pool, which ends at 30.
TEST(ResourceNodeFactoryTest, StartsWithTwentyAndGrowsByTen) {
    ResourceNodeFactory factory;
    EXPECT_EQ(factory.GetCreatedCount(), 20);
    std::vector<ResourceNode*> taken;
    for (int i = 0; i < 21; ++i) taken.push_back(factory.NewResource("n" + std::to_string(i)));
    EXPECT_EQ(factory.GetCreatedCount(), 30);
    EXPECT_EQ(factory.GetPoolSize(), 9u);
    for (ResourceNode* node : taken) factory.Recycle(node);
    EXPECT_EQ(factory.GetPoolSize(), 30u);
}

TEST(ResourceNodeFactoryTest, ARecycledNodeComesBackEmptyWithTheNewName) {
    ResourceNodeFactory factory;
    ResourceNode* node = factory.NewResource("old");
    node->SetTextureNode(std::make_shared<TextureNode>("t", nullptr));
    factory.Recycle(node);
    ResourceNode* again = factory.NewResource("new");
    // The same address comes back although nineteen other nodes are free, so the checks below look
    // at the very node that held a texture.
    EXPECT_EQ(again, node);
    EXPECT_EQ(again->GetName(), "new");
    EXPECT_EQ(again->GetTextureNode(), nullptr);
    factory.Recycle(again);
}

// A cache of textures named "t<digit>", with the ones still in use held by the test.
class TextureTrimTest : public ::testing::Test {
protected:
    void Fill(int count, bool held) {
        for (int i = 0; i < count; ++i) {
            auto texture = std::make_shared<TextureNode>("t", nullptr);
            // Without this second pointer the cache is the texture's sole owner, which makes the
            // entry idle and open to trimming.
            if (held) holders.push_back(texture);
            cache.AddTexture("t" + std::to_string(i), texture);
        }
    }
    ResourceBuf cache{ResourceSettings{}};
    std::vector<std::shared_ptr<TextureNode>> holders;
};

TEST_F(TextureTrimTest, TrimmingRemovesIdleEntriesInNameOrderDownToTheLimit) {
    struct Case {
        int cached;
        bool held;
        size_t after;
        const char* firstLeft;
    };
    const Case cases[] = {
        {5, false, 6, "t0"},  // five cached: adding a sixth removes nothing
        {6, false, 6, "t1"},  // six idle: the smallest name goes, then the seventh comes in
        {6, true, 7, "t0"},   // all in use: nothing goes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cached);
        cache.ClearAll();
        holders.clear();
        Fill(c.cached, c.held);
        cache.AddTexture("z", std::make_shared<TextureNode>("t", nullptr));
        EXPECT_EQ(cache.GetTextureCount(), c.after);
        EXPECT_EQ(cache.FindTexture(c.firstLeft) != nullptr, true);
    }
}

// The test shares ownership of a.png, while b.png belongs to the cache alone. The first purge
// therefore takes only b.png, and the second takes a.png after the test lets go.
TEST(ImageTrimTest, PurgingKeepsPicturesStillShownAndDropsThemOnceLetGo) {
    ResourceBuf cache{ResourceSettings{}};
    auto shown = std::make_shared<ImageNode>();
    cache.AddImage("a.png", shown);
    cache.AddImage("b.png", std::make_shared<ImageNode>());
    cache.TrimImages(true);
    EXPECT_EQ(cache.GetImageCount(), 1u);
    shown.reset();
    cache.TrimImages(true);
    EXPECT_EQ(cache.GetImageCount(), 0u);
}

TEST(DeviceResetTest, ClearingTheDeviceCachesKeepsTexturesThatAreHeld) {
    ResourceBuf cache{ResourceSettings{}};
    auto held = std::make_shared<TextureNode>("t", nullptr);
    // A weak pointer does not count as an owner, so it can watch the texture without keeping it
    // alive.
    std::weak_ptr<TextureNode> watch = held;
    cache.AddTexture("t", held);
    cache.ClearTextures();
    EXPECT_EQ(cache.FindTexture("t"), nullptr);
    EXPECT_FALSE(watch.expired());
}

TEST(ConfigCacheTest, AReplacedContentLivesOnWhileANodeHoldsIt) {
    LogCapture log;
    ResourceBuf cache{ResourceSettings{}};
    auto first = std::make_shared<ConfigContent>("a.ini", std::make_unique<IniConfig>(""));
    std::weak_ptr<ConfigContent> watchFirst = first;
    ResourceNode node;
    node.SetConfigContent(first);
    // Moved, not copied, so the cache and the node are the only owners. Once the second AddConfig
    // replaces the entry, the node alone holds the content, and clearing the node must end it.
    cache.AddConfig("a.ini", std::move(first));
    cache.AddConfig("a.ini", std::make_shared<ConfigContent>("a.ini", std::make_unique<IniConfig>("")));
    EXPECT_TRUE(log.Has(LogLevel::Info, "config node has already existed"));
    EXPECT_FALSE(watchFirst.expired());
    node.Clear();
    EXPECT_TRUE(watchFirst.expired());
}

}  // namespace
}  // namespace test
}  // namespace tavlin
