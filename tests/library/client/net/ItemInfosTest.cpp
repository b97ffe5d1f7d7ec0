/*
 * Checks the two containers for ItemInfo records. ItemInfos owns its records and holds one for
 * each template id, in ascending order: pushing hands a record over, popping hands it back, and
 * copying the container copies the records. ItemInfoMap stores copies by id, and its way of adding
 * decides whether the first or the latest record stays. Log output is captured where being silent,
 * or logging exactly one line, is part of the contract.
 */
#include "library/client/net/ItemInfos.h"

#include <gtest/gtest.h>

#include "library/client/net/ItemInfoMap.h"
#include "tests/library/client/net/TemplateIds.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin {
namespace {

ItemInfo Item(int32_t templateId, int32_t id = 0, const std::string& name = "", int32_t price = 0) {
    ItemInfo item;
    item.templateId = templateId;
    item.id = id;
    item.name = name;
    item.price = price;
    return item;
}

// Each record's id is ten times its template id, so a test can tell a record made here from one
// pushed later: 9 gives 90.
ItemInfos Holding(std::initializer_list<int32_t> templateIds) {
    ItemInfos items;
    for (int32_t templateId : templateIds) items.PushCopy(Item(templateId, templateId * 10));
    return items;
}

using test::TemplateIds;

TEST(ItemInfos, APushUnderAStoredTemplateIdReplacesTheOldRecord) {
    ItemInfos items = Holding({4, 9});
    items.Push(std::make_unique<ItemInfo>(Item(4, 77)));
    EXPECT_EQ(items.Size(), 2u);
    EXPECT_EQ(items.Get(4)->GetId(), 77);  // the record pushed last wins; the old one is freed
}

TEST(ItemInfos, ANullPushChangesNothingAndLogsOneError) {
    test::LogCapture log;
    ItemInfos items = Holding({4});
    // The null must be turned down before its template id is read; the collection stays as it was.
    items.Push(nullptr);
    EXPECT_EQ(TemplateIds(items), std::vector<int32_t>{4});
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.Lines()[0].text, "itemInfo invalid -- try to push 0 pointer");
    EXPECT_EQ(log.Lines()[0].function, "tavlin::ItemInfos::Push(): ");
}

TEST(ItemInfos, PopOfAnAbsentIdReturnsNullWithADebugLineOnly) {
    test::LogCapture log;
    ItemInfos items = Holding({4});
    // An absent id is an ordinary outcome for Pop, so it is logged at debug level, not as an
    // error.
    EXPECT_EQ(items.Pop(5), nullptr);
    EXPECT_EQ(items.Size(), 1u);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Debug);
    EXPECT_EQ(log.Lines()[0].text, "iteminfo not found");
    EXPECT_EQ(log.Lines()[0].function, "tavlin::ItemInfos::Pop(): ");
}

TEST(ItemInfos, APoppedRecordOutlivesTheCollection) {
    std::unique_ptr<ItemInfo> popped;
    {
        ItemInfos items = Holding({4, 9});
        // Pop moves ownership to the caller, so the record is neither in the collection nor freed
        // with it when the block ends.
        popped = items.Pop(9);
        EXPECT_EQ(TemplateIds(items), std::vector<int32_t>{4});
    }
    ASSERT_NE(popped, nullptr);
    EXPECT_EQ(popped->GetId(), 90);
}

TEST(ItemInfos, IterationRunsInAscendingTemplateIdOrderThenGivesNull) {
    struct Case {
        std::initializer_list<int32_t> pushed;
        std::vector<int32_t> walked;
    };
    for (const Case& c : {Case{{}, {}}, Case{{7, 3, 5}, {3, 5, 7}}}) {
        ItemInfos items = Holding(c.pushed);
        ItemInfos::Iterator it(items);
        for (int32_t expected : c.walked) {
            ItemInfo* item = it.Next();
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->GetTemplateId(), expected);
        }
        // Asked twice because the end must be stable: a further Next after the first null gives
        // null again. The empty collection gets there at once.
        EXPECT_EQ(it.Next(), nullptr);
        EXPECT_EQ(it.Next(), nullptr);
    }
}

TEST(ItemInfos, LookupsAndErasingOfAbsentIdsAreSilent) {
    test::LogCapture log;
    ItemInfos items = Holding({4});
    EXPECT_TRUE(items.Contains(4));
    EXPECT_FALSE(items.Contains(5));
    EXPECT_EQ(items.Get(5), nullptr);
    // Erase takes an absent id without a log line, unlike Pop.
    items.Erase(5);
    items.Erase(4);
    EXPECT_TRUE(items.Empty());
    EXPECT_TRUE(log.Lines().empty());
}

TEST(ItemInfos, PushAllKeepsTheLaterOfTwoRecordsWithOneTemplateId) {
    ItemInfos items;
    // Records go in one after another, so the second record for 6 replaces the first and id 3
    // stays.
    items.PushAll({Item(6, 1), Item(2, 2), Item(6, 3)});
    EXPECT_EQ(TemplateIds(items), (std::vector<int32_t>{2, 6}));
    EXPECT_EQ(items.Get(6)->GetId(), 3);
}

TEST(ItemInfos, ACopyIsIndependentOfItsSource) {
    ItemInfos source = Holding({3, 5});
    ItemInfos copy(source);
    ItemInfos assigned;
    assigned = source;
    // Copy construction and assignment must both give new records. The differing pointers show
    // that, and the rename and the erase would otherwise reach the source.
    for (ItemInfos* other : {&copy, &assigned}) {
        EXPECT_NE(other->Get(3), source.Get(3));
        other->Get(3)->name = "changed";
        other->Erase(5);
    }
    EXPECT_EQ(TemplateIds(source), (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(source.Get(3)->GetName(), "");
    source.Clear();
    // Only 3 is left because 5 was erased above; clearing the source takes nothing from the copy.
    EXPECT_EQ(TemplateIds(copy), std::vector<int32_t>{3});
}

TEST(ItemInfoMap, AddIfAbsentKeepsTheStoredCopyWhileAssignmentReplacesIt) {
    ItemInfoMap store;
    store.AddIfAbsent(8, Item(8, 0, "hat", 30));
    // The id is taken, so this record is dropped whole: both the name and the price stay those of
    // the first.
    store.AddIfAbsent(8, Item(8, 0, "cap", 45));
    ASSERT_NE(store.Find(8), nullptr);
    EXPECT_EQ(store.Find(8)->GetName(), "hat");
    EXPECT_EQ(store.Find(8)->price, 30);
    // Writing through the index operator overwrites the stored copy, the way to update a known
    // item.
    store[8] = Item(8, 0, "cap", 45);
    EXPECT_EQ(store.Find(8)->GetName(), "cap");
    EXPECT_EQ(store.Find(9), nullptr);
    // Instance gives the same object each time. The rest of the test uses a local map, so nothing
    // is left behind in the shared one.
    EXPECT_EQ(&ItemInfoMap::Instance(), &ItemInfoMap::Instance());
}

}  // namespace
}  // namespace tavlin
