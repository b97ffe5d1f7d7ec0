/*
 * Tests three layers of frame caching from the bottom up. SmartCache is a least-recently-used map
 * whose records come from a pool; FrameCache adds a byte limit, owners and a minimum age before a
 * frame may be dropped; CacheRenderItem looks its state key up there and either copies the stored
 * frame to the destination or draws and stores it. The cache tests build their own caches, while
 * the item tests share the FrameCache singleton, which their fixture creates and destroys around
 * each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "library/client/render/BitmapWrapper.h"
#include "library/client/render/CacheRenderItem.h"
#include "library/client/render/FrameCache.h"
#include "library/client/render/SmartCache.h"
#include "tests/library/client/render/RenderTestSupport.h"

namespace tavlin::test {
namespace {

// Counts how many values are alive.
struct Counted {
    // The counter is raised only here, so values are made in place with make_shared to pair one
    // construction with one destruction. The counter must outlive every value that refers to it.
    explicit Counted(int& alive) : mAlive(alive) { ++mAlive; }
    ~Counted() { --mAlive; }
    int& mAlive;
};

// Get counts as a use, so asking also reorders the cache: the candidates found become the most
// recent, in the order given. Call it after the puts whose eviction is being checked.
std::vector<std::string> Keys(SmartCache<int>& cache, const std::vector<std::string>& candidates) {
    std::vector<std::string> present;
    for (const std::string& key : candidates)
        if (cache.Get(key)) present.push_back(key);
    return present;
}

TEST(SmartCacheTest, ThePutOrHitLeastRecentlyIsDroppedFirst) {
    struct Case {
        const char* name;
        std::vector<std::string> hits;  // Get between the three puts and the fourth
        std::string dropped;
    };
    // After the puts the order from oldest to newest is a, b, c. A hit moves its key to the new
    // end: hitting a gives b, c, a and drops b; hitting b and then a gives c, b, a and drops c.
    for (const Case& c : std::vector<Case>{{"no hit", {}, "a"}, {"a hit", {"a"}, "b"}, {"hits", {"b", "a"}, "c"}}) {
        SmartCache<int> cache(3);
        for (const char* key : {"a", "b", "c"}) cache.Put(key, std::make_shared<int>(key[0]));
        for (const std::string& key : c.hits) EXPECT_TRUE(cache.Get(key)) << c.name;
        cache.Put("d", std::make_shared<int>(4));
        EXPECT_EQ(cache.Size(), 3u) << c.name;
        EXPECT_FALSE(cache.Get(c.dropped)) << c.name;
    }
}

TEST(SmartCacheTest, GetOfAnAbsentKeyChangesNothing) {
    SmartCache<int> cache(2);
    cache.Put("a", std::make_shared<int>(1));
    cache.Put("b", std::make_shared<int>(2));
    // The miss must neither add a record nor disturb the order, so a is still the oldest and is
    // the one that c pushes out.
    EXPECT_FALSE(cache.Get("x"));
    cache.Put("c", std::make_shared<int>(3));
    EXPECT_EQ(Keys(cache, {"a", "b", "c"}), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(*cache.Get("c"), 3);
}

TEST(SmartCacheTest, AFullCacheNeverGrowsItsPool) {
    SmartCache<int> cache(60);
    EXPECT_EQ(cache.AllocatedCount(), 50);
    for (int i = 0; i < 60; ++i) cache.Put(std::to_string(i), std::make_shared<int>(i));
    EXPECT_EQ(cache.AllocatedCount(), 75);  // grew once, by 25, while not full
    // Each of these 440 puts evicts one value for the one it adds, so the records in use stay at
    // 60 and the other 15 of the 75 stay in the pool.
    for (int i = 60; i < 500; ++i) cache.Put(std::to_string(i), std::make_shared<int>(i));
    EXPECT_EQ(cache.AllocatedCount(), 75);
    EXPECT_EQ(cache.Size(), 60u);
    EXPECT_EQ(cache.PoolCount(), 15u);
}

TEST(SmartCacheTest, CapacityZeroCachesNothing) {
    // A negative capacity behaves like zero. Put still hands the value back, so a caller can go on
    // with the result although nothing was stored.
    for (int32_t capacity : {0, -3}) {
        SmartCache<int> cache(capacity);
        std::shared_ptr<int> stored = cache.Put("a", std::make_shared<int>(7));
        ASSERT_TRUE(stored);
        EXPECT_EQ(*stored, 7);
        EXPECT_FALSE(cache.Get("a"));
        EXPECT_EQ(cache.Size(), 0u);
    }
}

TEST(SmartCacheTest, ClearAndDestructionReleaseEveryValueOnce) {
    int alive = 0;
    {
        SmartCache<Counted> cache(4);
        // The fifth put evicts a, and its value dies at once because the cache held the last
        // reference. That leaves four alive.
        for (const char* key : {"a", "b", "c", "d", "e"}) cache.Put(key, std::make_shared<Counted>(alive));
        EXPECT_EQ(alive, 4);
        cache.Clear();
        EXPECT_EQ(alive, 0);
        EXPECT_EQ(cache.PoolCount(), 50u);
        // Puts one value back after Clear, so that the end of the scope tests the destructor on a
        // cache that is not empty.
        cache.Put("a", std::make_shared<Counted>(alive));
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
}

TEST(SmartCacheTest, PutOfACachedKeyReplacesItsValue) {
    SmartCache<int> cache(2);
    cache.Put("a", std::make_shared<int>(1));
    cache.Put("b", std::make_shared<int>(2));
    // Replacing takes no second slot and counts as a use. The order becomes b, a, so c pushes out
    // b.
    cache.Put("a", std::make_shared<int>(3));
    cache.Put("c", std::make_shared<int>(4));
    EXPECT_EQ(*cache.Get("a"), 3);
    EXPECT_FALSE(cache.Get("b"));
}

// A frame of 10 x 10 pixels under its key: 400 bytes and the key's.
std::shared_ptr<FrameItem> TenByTen(const std::string& key) {
    auto image = std::make_unique<CImage>();
    // The size is 10 * 10 pixels of 4 bytes. A negative height makes the rows run from the top
    // down. EXPECT is used because ASSERT returns without a value and cannot stand in a function
    // that returns one.
    EXPECT_TRUE(image->Create(10, -10, 32, CImage::createAlphaChannel));
    auto item = std::make_shared<FrameItem>();
    item->SetImage(std::move(image));
    item->SetKey(key);
    return item;
}

// Unlike the SmartCache overload this asks the inner cache through Contains, not FrameCache::Get,
// so checking what is present is not one of the lookups that Age counts.
std::vector<std::string> Keys(FrameCache& cache, const std::vector<std::string>& candidates) {
    std::vector<std::string> present;
    for (const std::string& key : candidates)
        if (cache.GetCache().Contains(key)) present.push_back(key);
    return present;
}

// Lookups of a key that is never there, so that the cached frames age.
void Age(FrameCache& cache, uint64_t lookups) {
    for (uint64_t i = 0; i < lookups; ++i) cache.Get("absent");
}

TEST(FrameCacheTest, AFullCacheDropsOnlyAFrameUnusedForAWhile) {
    struct Case {
        const char* name;
        int32_t capacity;
        size_t byteLimit;
    };
    // Full by count, then full by bytes (three frames of 401 bytes fit in 1250).
    for (const Case& c : {Case{"count", 3, size_t{1} << 20}, Case{"bytes", 100, 1250}}) {
        FrameCache cache(c.capacity, c.byteLimit);
        for (const char* key : {"a", "b", "c"}) EXPECT_TRUE(cache.Put(key, TenByTen(key))) << c.name;
        EXPECT_EQ(cache.GetBytes(), 3u * 401u) << c.name;
        // The least recently used frame was used just now: the new one is not kept.
        EXPECT_FALSE(cache.Put("d", TenByTen("d"))) << c.name;
        EXPECT_EQ(Keys(cache, {"a", "b", "c", "d"}), (std::vector<std::string>{"a", "b", "c"})) << c.name;

        // These misses and the Get of a that follows make kKeptLookups lookups since the frames
        // were stored. That hit makes a recent again, which leaves b as the oldest frame and old
        // enough to go.
        Age(cache, FrameCache::kKeptLookups - 1);
        EXPECT_TRUE(cache.Get("a")) << c.name;
        EXPECT_TRUE(cache.Put("d", TenByTen("d"))) << c.name;  // b is dropped, the least recently used
        EXPECT_EQ(Keys(cache, {"a", "b", "c", "d"}), (std::vector<std::string>{"a", "c", "d"})) << c.name;
        EXPECT_EQ(cache.GetBytes(), 3u * 401u) << c.name;
        EXPECT_LE(cache.GetBytes(), c.byteLimit) << c.name;
    }
}

TEST(FrameCacheTest, AFrameLargerThanTheLimitOrUnderACachedKeyIsNotKept) {
    FrameCache cache(10, 1000);
    EXPECT_TRUE(cache.Put("a", TenByTen("a")));
    auto large = std::make_shared<FrameItem>();
    auto image = std::make_unique<CImage>();
    // 20 * 20 * 4 is 1600 bytes, more than the whole limit of 1000, so dropping other frames could
    // not make room.
    ASSERT_TRUE(image->Create(20, -20, 32, CImage::createAlphaChannel));
    large->SetImage(std::move(image));
    EXPECT_FALSE(cache.Put("large", large));
    const std::shared_ptr<FrameItem> first = cache.Get("a");
    // The opposite of SmartCache::Put: a frame already under the key stays and the new one is
    // refused. Comparing pointers with first proves that it is the same object, and the byte count
    // stays at one frame.
    EXPECT_FALSE(cache.Put("a", TenByTen("a")));
    EXPECT_EQ(cache.Get("a"), first);
    EXPECT_EQ(cache.GetBytes(), 401u);
    cache.Clear();
    EXPECT_EQ(cache.GetBytes(), 0u);
    EXPECT_FALSE(cache.Get("a"));
}

TEST(FrameCacheTest, ForgettingAnOwnerLetsGoOfItsFramesOnly) {
    FrameCache cache(10);
    for (const char* key : {"a1", "b1", "a2"}) {
        std::shared_ptr<FrameItem> item = TenByTen(key);
        // Owner 7 gets a1 and a2, owner 8 gets b1. After Forget(7) the one frame left accounts for
        // 400 bytes and its two-character key, and for one record out of 50.
        item->SetOwner(key[0] == 'a' ? 7 : 8);
        EXPECT_TRUE(cache.Put(key, item));
    }
    cache.Forget(7);
    EXPECT_EQ(Keys(cache, {"a1", "b1", "a2"}), std::vector<std::string>{"b1"});
    EXPECT_EQ(cache.GetBytes(), 402u);
    EXPECT_EQ(cache.GetCache().PoolCount(), 49u);  // the records went back to the pool
}

// Runs CacheRenderItem against an 8 x 8 bitmap destination and the FrameCache singleton. Each test
// starts with an empty cache, which StoreLook fills directly, and Frame then takes an item through
// one whole frame.
class CacheItemFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mEngine.CreateDevice());
        FrameCache::Create();
        mDestination.AcquireTexture();  // makes its image
        mHelper.wrapper = &mDestination;
    }
    void TearDown() override {
        // The texture is given back while the engine is still alive, since the fixture's members
        // are destroyed only after TearDown.
        mDestination.ReleaseTexture();
        FrameCache::Destroy();
    }

    // Stores a look of one colour under the key.
    void StoreLook(const std::string& key, uint32_t pixel, bool alpha) {
        auto image = std::make_unique<CImage>();
        ASSERT_TRUE(image->Create(kSize, -kSize, 32, CImage::createAlphaChannel));
        image->SetHasAlphaChannel(alpha);
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x) *reinterpret_cast<uint32_t*>(image->GetPixelAddress(x, y)) = pixel;
        auto item = std::make_shared<FrameItem>();
        item->SetImage(std::move(image));
        item->SetKey(key);
        FrameCache::GetInstance()->Put(key, item);
    }

    // One frame of a cache item whose sprite draws nothing; whether it wanted to draw.
    bool Frame(CacheRenderItem& item, const std::string& key) {
        // The helper and key are set before the frame begins, and NeedRender is asked only after
        // that. A hit skips both sampling passes but still goes through the present pair, where a
        // target that cannot take the copy is reported by a false PresentEnd.
        item.mHelper = &mHelper;
        item.mStateKey = key;
        item.OneFrameBegin();
        const bool needed = item.NeedRender();
        if (needed) {
            item.MultiSampleRenderBegin();
            item.MultiSampleRenderEnd();
            item.NormalSampleRenderBegin();
            item.NormalSampleRenderEnd();
        }
        item.PresentBegin();
        EXPECT_TRUE(item.PresentEnd());
        item.OneFrameEnd();
        return needed;
    }

    uint32_t Pixel(int32_t x, int32_t y) {
        return *reinterpret_cast<uint32_t*>(mDestination.GetImage()->GetPixelAddress(x, y));
    }

    static constexpr int32_t kSize = 8;
    ScriptGuard mScript;
    SystemIni mIni{"[DebugOption]\nIsMultiSample=1\n"};
    LogCapture mLog{LogLevel::Error};
    RenderApplication mApp;
    RenderEngine& mEngine = *mApp.engine;
    // Declared after mApp, so it is destroyed before the engine.
    BitmapWrapper mDestination{kSize, kSize};
    RenderHelper mHelper;
};

TEST_F(CacheItemFixture, AFoundLookIsCopiedWithoutDrawing) {
    StoreLook("role:wave:3", 0xFF102030u, true);
    CacheRenderItem item;
    EXPECT_FALSE(Frame(item, "role:wave:3"));
    EXPECT_EQ(Pixel(0, 0), 0xFF102030u);
    // Checking the opposite corners shows that the copy covers the full 8 x 8 area.
    EXPECT_EQ(Pixel(kSize - 1, kSize - 1), 0xFF102030u);
    EXPECT_FALSE(mHelper.firstDraw);
    EXPECT_EQ(FrameCache::GetInstance()->GetCache().Size(), 1u);
}

TEST_F(CacheItemFixture, OnlyTheFirstCopyOfAFrameIsOpaque) {
    StoreLook("under", 0xFF0000FFu, true);
    StoreLook("over", 0x80008000u, true);  // premultiplied half green
    CacheRenderItem under;
    CacheRenderItem over;
    Frame(under, "under");
    Frame(over, "over");
    // The first copy cleared firstDraw, so the second one blends: source plus destination times
    // (255 - 128) / 255. Blue is 255 * 127 / 255 = 127, or 0x7F; green is 0x80 plus nothing; alpha
    // is 128 + 127 = 255.
    const uint32_t blended = Pixel(3, 3);
    EXPECT_EQ(blended >> 24, 0xFFu);
    EXPECT_EQ(blended & 0xFF, 0x7Fu);         // blue under it, halved
    EXPECT_EQ((blended >> 8) & 0xFF, 0x80u);  // green on top

    // The next frame starts opaque again, so the upper look replaces what is there.
    mHelper.firstDraw = true;
    Frame(over, "over");
    EXPECT_EQ(Pixel(3, 3), 0x80008000u);
}

TEST_F(CacheItemFixture, AMissDrawsOnceAndStoresTheLook) {
    CacheRenderItem item;
    // The sprite draws nothing, but the finished frame is still stored under the key, which is why
    // the second frame no longer needs to draw.
    EXPECT_TRUE(Frame(item, "new look"));
    ASSERT_TRUE(FrameCache::GetInstance()->Get("new look"));
    EXPECT_EQ(FrameCache::GetInstance()->Get("new look")->GetKey(), "new look");
    EXPECT_FALSE(Frame(item, "new look"));
}

TEST_F(CacheItemFixture, AnEmptyKeyDrawsEveryFrameAndStoresNothing) {
    CacheRenderItem item;
    EXPECT_TRUE(Frame(item, ""));
    const size_t pooled = mEngine.PooledTextureCount();
    EXPECT_GT(pooled, 0u);  // the private target's textures came back after the frame
    EXPECT_TRUE(Frame(item, ""));
    // An unchanged count after the second frame means that it took its textures from the pool and
    // gave the same number back.
    EXPECT_EQ(mEngine.PooledTextureCount(), pooled);
    EXPECT_EQ(FrameCache::GetInstance()->GetCache().Size(), 0u);
}

TEST_F(CacheItemFixture, OnlyABitmapTargetTakesTheCopy) {
    StoreLook("look", 0xFF102030u, true);
    CacheRenderItem item;
    // This helper is never given the bitmap destination, so PresentEnd has to fail although the
    // look is in the cache.
    RenderHelper elsewhere;
    item.mHelper = &elsewhere;
    item.mStateKey = "look";
    item.OneFrameBegin();
    EXPECT_FALSE(item.PresentEnd());
}

}  // namespace
}  // namespace tavlin::test
