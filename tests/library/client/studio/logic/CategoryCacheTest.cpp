/*
 * Checks how a tree node and a category kind turn into ids, then how a page cache behaves over a
 * map that the test owns. AddItems puts the records into that map and remembers which ids make up
 * one page of a category and sub-category. FindItems turns those ids back into pointers into the
 * map, so a hit depends on both the cache and the store. Page -1 asks for the page that is current
 * for the category, which the tests read back after storing pages under known numbers.
 */
#include "library/client/studio/logic/CategoryCache.h"

#include <gtest/gtest.h>

#include "library/client/studio/logic/CategoryKinds.h"
#include "library/client/studio/logic/TreeItemInfo.h"

namespace tavlin {
namespace {

TEST(CategoryRecordsTest, ATreeNodeSelectsItsParentAndItselfOrItselfAlone) {
    // A node with a parent selects the pair of parent and self: id 12 under parent 7 gives 7 and
    // 12. With parent 0 its own id moves up to the category and the sub-category stays 0, so 12
    // gives 12 and 0.
    const struct {
        CategoryData category;
        int32_t categoryId;
        int32_t subCategoryId;
    } cases[] = {
        {{12, 7, 0, "sub"}, 7, 12},
        {{12, 0, 0, "top"}, 12, 0},
        {MakeAllCategory(), 0, 0},
    };
    for (const auto& c : cases) {
        const TreeItemInfo node(c.category);
        EXPECT_EQ(node.categoryId, c.categoryId) << c.category.name;
        EXPECT_EQ(node.subCategoryId, c.subCategoryId) << c.category.name;
        EXPECT_EQ(node.categoryData.name, c.category.name);
    }
    EXPECT_EQ(MakeAllCategory().name, "全部");
    EXPECT_EQ(MakeAllCategory().introId, 0);
}

TEST(CategoryRecordsTest, KindsRunFromScriptToExpressionWithTheirCaptions) {
    EXPECT_FALSE(IsCategoryType(0));
    EXPECT_TRUE(IsCategoryType(CategoryType::Script));
    EXPECT_TRUE(IsCategoryType(CategoryType::Expression));
    EXPECT_FALSE(IsCategoryType(CategoryType::Num));
    // Indexed by kind, with 0 at both ends for the two values that are not kinds. The loop below
    // includes Num itself, so the table needs Num + 1 entries; a new kind needs a new entry here
    // or the loop reads past the end.
    const int32_t captions[] = {0, 218, 217, 219, 226, 227, 228, 250, 425, 0};
    for (int32_t kind = 0; kind <= CategoryType::Num; ++kind) EXPECT_EQ(GetCategoryCaptionId(kind), captions[kind]);
}

ItemInfo Item(int32_t templateId, const std::string& name = "") {
    ItemInfo item;
    item.templateId = templateId;  // a catalogue record: item id 0
    item.name = name;
    return item;
}

// Template ids run upwards from first, so Items(100, 3) holds 100, 101 and 102.
std::vector<ItemInfo> Items(int32_t first, int32_t count) {
    std::vector<ItemInfo> items;
    for (int32_t i = 0; i < count; ++i) items.push_back(Item(first + i));
    return items;
}

// Keeps the order of the list, which the tests compare as well as the ids. Every pointer is
// followed, so the list must hold no null.
std::vector<int32_t> Ids(const std::vector<ItemInfo*>& items) {
    std::vector<int32_t> ids;
    for (const ItemInfo* item : items) ids.push_back(item->templateId);
    return ids;
}

class CategoryCacheTest : public ::testing::Test {
protected:
    // Declared before the cache that is built over it, so it is also destroyed after it.
    std::map<int32_t, ItemInfo> mStore;
    CategoryCache<ItemInfo> mCache{mStore};
    std::vector<ItemInfo*> mItems;
    // 77 is a page and count that no test stores. Finding it unchanged after a call shows that
    // FindItems left the output alone.
    int32_t mPage = 77;
    int32_t mCount = 77;
};

TEST_F(CategoryCacheTest, ACategoryNeverStoredMissesAndOnlyTheCurrentPageSetsPageZero) {
    EXPECT_FALSE(mCache.FindItems(mItems, 5, 2, 3, &mPage, &mCount));
    EXPECT_EQ(mPage, 77);
    // Asking for the current page of an unknown category still misses, but it reports page 0 so
    // the caller has a page to ask for. The miss on page 3 above writes neither output.
    EXPECT_FALSE(mCache.FindItems(mItems, 5, 2, -1, &mPage, &mCount));
    EXPECT_EQ(mPage, 0);
    EXPECT_EQ(mCount, 77);
    // Both outputs are optional, even on the path that would set the page to 0.
    EXPECT_FALSE(mCache.FindItems(mItems, 5, 2, -1, nullptr, nullptr));
}

TEST_F(CategoryCacheTest, AStoredPageReadsBackInOrderAndAnotherPageMisses) {
    const std::vector<ItemInfo> page0 = Items(100, 12);
    ASSERT_TRUE(mCache.AddItems(page0, 5, 2, 0, 4));
    ASSERT_TRUE(mCache.FindItems(mItems, 5, 2, -1, &mPage, &mCount));
    EXPECT_EQ(Ids(mItems), (std::vector<int32_t>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111}));
    EXPECT_EQ(mPage, 0);
    EXPECT_EQ(mCount, 4);
    EXPECT_EQ(mItems[0], &mStore.at(100));  // pointers into the store

    // Both outputs hold values from the hit above, so they are reset before the miss is checked.
    // The miss empties the list but must not move the current page, which stays 0.
    mPage = mCount = 77;
    EXPECT_FALSE(mCache.FindItems(mItems, 5, 2, 1, &mPage, &mCount));
    EXPECT_TRUE(mItems.empty());
    EXPECT_EQ(mPage, 77);
    EXPECT_EQ(mCache.FindEntry(5, 2)->currentPage, 0);
}

TEST_F(CategoryCacheTest, AnEmptyPageReadsEmptyWithCountZeroAndStaysCurrent) {
    // An empty page is a hit and not a miss, so it need not be asked for again. The count reads
    // back as 0 although 4 was passed in.
    ASSERT_TRUE(mCache.AddItems({}, 5, 2, 3, 4));
    // A leftover entry proves that the list is emptied even when there is nothing to put in it.
    mItems.push_back(nullptr);
    ASSERT_TRUE(mCache.FindItems(mItems, 5, 2, 3, &mPage, &mCount));
    EXPECT_TRUE(mItems.empty());
    EXPECT_EQ(mCount, 0);
    EXPECT_EQ(mPage, 3);
    EXPECT_EQ(mCache.FindEntry(5, 2)->currentPage, 3);
    mPage = 77;
    ASSERT_TRUE(mCache.FindItems(mItems, 5, 2, -1, &mPage, &mCount));
    EXPECT_EQ(mPage, 3);

    // Refilled later, it is an empty page no more.
    ASSERT_TRUE(mCache.AddItems(Items(200, 2), 5, 2, 3, 4));
    EXPECT_EQ(mCache.FindEntry(5, 2)->emptyPages.count(3), 0u);
    ASSERT_TRUE(mCache.FindItems(mItems, 5, 2, 3, &mPage, &mCount));
    EXPECT_EQ(Ids(mItems), (std::vector<int32_t>{200, 201}));
    EXPECT_EQ(mCount, 4);
}

TEST_F(CategoryCacheTest, ARecordGoneFromTheStoreMakesThePageAMiss) {
    ASSERT_TRUE(mCache.AddItems(Items(100, 3), 5, 2, 0, 1));
    // The page still remembers 100, 101 and 102, but 101 can no longer be resolved. The whole page
    // misses; a shortened list of two would pass for a complete page.
    mStore.erase(101);
    mItems.push_back(nullptr);
    EXPECT_FALSE(mCache.FindItems(mItems, 5, 2, 0, &mPage, &mCount));
    EXPECT_TRUE(mItems.empty());
}

TEST_F(CategoryCacheTest, ClearForgetsEveryCategoryButNotTheStore) {
    ASSERT_TRUE(mCache.AddItems(Items(100, 3), 5, 2, 0, 1));
    ASSERT_TRUE(mCache.AddItems(Items(300, 3), 6, 0, 0, 1));
    mCache.Clear();
    EXPECT_FALSE(mCache.FindItems(mItems, 5, 2, 0, &mPage, &mCount));
    EXPECT_FALSE(mCache.FindItems(mItems, 6, 0, -1, &mPage, &mCount));
    // Two categories of three records each leave six in the store, since only the page lists are
    // dropped.
    EXPECT_EQ(mStore.size(), 6u);
}

TEST_F(CategoryCacheTest, ASecondStoreOfAPageReplacesItsIds) {
    ASSERT_TRUE(mCache.AddItems(Items(100, 3), 5, 2, 0, 1));
    // Storing the same page twice must replace its ids; appending would read back six entries
    // here. The later store of 400 and 401 likewise leaves none of the old ids on the page.
    ASSERT_TRUE(mCache.AddItems(Items(100, 3), 5, 2, 0, 1));
    ASSERT_TRUE(mCache.FindItems(mItems, 5, 2, 0, &mPage, &mCount));
    EXPECT_EQ(Ids(mItems), (std::vector<int32_t>{100, 101, 102}));
    ASSERT_TRUE(mCache.AddItems(Items(400, 2), 5, 2, 0, 1));
    ASSERT_TRUE(mCache.FindItems(mItems, 5, 2, 0, &mPage, &mCount));
    EXPECT_EQ(Ids(mItems), (std::vector<int32_t>{400, 401}));
}

TEST_F(CategoryCacheTest, ANewerRecordOfAStoredTemplateIdReplacesTheStoresCopy) {
    // The id is already taken when the page arrives. A plain map insert would keep the old record,
    // so the cache has to overwrite it.
    mStore[100] = Item(100, "old");
    ASSERT_TRUE(mCache.AddItems({Item(100, "new"), Item(101, "b")}, 5, 2, 0, 1));
    EXPECT_EQ(mStore.at(100).name, "new");
    ASSERT_TRUE(mCache.FindItems(mItems, 5, 2, 0, &mPage, &mCount));
    ASSERT_EQ(mItems.size(), 2u);  // both records of the page, though their item ids are both 0
    EXPECT_EQ(mItems[0]->name, "new");
}

TEST(ScriptCacheTest, ScriptsAreKeptByMediaId) {
    std::map<int32_t, ScriptItemInfo> store;
    CategoryCache<ScriptItemInfo> cache(store);
    ScriptItemInfo a;
    a.mediaId = 9;
    a.title = "a";
    ScriptItemInfo b;
    b.mediaId = 3;
    // Media id 9 is passed before 3, while the map sorts 3 first. Reading "a" at the front shows
    // that a page keeps the order it was given and not the order of the store.
    ASSERT_TRUE(cache.AddItems({a, b}, 1, 0, 0, 1));
    std::vector<ScriptItemInfo*> items;
    ASSERT_TRUE(cache.FindItems(items, 1, 0, 0, nullptr, nullptr));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->title, "a");
    EXPECT_EQ(store.count(9), 1u);
}

}  // namespace
}  // namespace tavlin
