/*
 * Exercises three small helpers: a counter that hands out sequence ids and recognises the replies
 * to them, a base for objects with one explicitly created instance, and a mapping from one
 * rectangle onto another. Most counter tests first put a TestApplication in place, because ids can
 * only be had while an application is set.
 */
#include "library/common/SeqIdCounter.h"

#include <gtest/gtest.h>

#include "library/common/PositionSwapper.h"
#include "library/common/SingletonBase.h"
#include "tests/library/common/LogCapture.h"
#include "tests/library/common/TestApplication.h"

namespace tavlin {
namespace {

TEST(SeqIdCounter, TwoObjectsNeverShareAnId) {
    test::TestApplication app;
    SeqIdCounter chat, pets;
    const int32_t a = chat.NewSeqId();
    const int32_t b = pets.NewSeqId();
    EXPECT_NE(a, b);
    // The refused check in chat must leave the id pending in pets, as the next line shows.
    EXPECT_FALSE(chat.CheckSeqId(b));
    EXPECT_TRUE(pets.CheckSeqId(b));
}

TEST(SeqIdCounter, AReplyIsMatchedOnce) {
    test::TestApplication app;
    test::LogCapture log;
    SeqIdCounter counter;
    const int32_t id = counter.NewSeqId();
    EXPECT_TRUE(counter.CheckSeqId(id));
    EXPECT_FALSE(counter.CheckSeqId(id));
    // The space after the number keeps id 1 from matching a line about id 10.
    EXPECT_TRUE(log.Has(LogLevel::Debug, "no seqId=" + std::to_string(id) + " "));
}

TEST(SeqIdCounter, ClearForgetsPendingIds) {
    test::TestApplication app;
    SeqIdCounter counter;
    const int32_t id = counter.NewSeqId();
    counter.ClearSeqIds();
    EXPECT_TRUE(counter.IsEmpty());
    EXPECT_FALSE(counter.CheckSeqId(id));
}

TEST(SeqIdCounter, WithoutApplicationTheIdIsMinusOne) {
    // No TestApplication is made here, so this relies on the destructors in the earlier tests
    // having set the instance back to null.
    SeqIdCounter counter;
    EXPECT_EQ(counter.NewSeqId(), -1);
}

struct Single : SingletonBase<Single> {
    int value = 7;
};

TEST(SingletonBase, ExistsOnlyBetweenCreateAndDestroy) {
    EXPECT_EQ(Single::GetInstance(), nullptr);
    Single* made = Single::Create();
    EXPECT_EQ(Single::GetInstance(), made);
    EXPECT_EQ(Single::Create(), made);
    Single::Destroy();
    EXPECT_EQ(Single::GetInstance(), nullptr);
}

TEST(PositionSwapper, MapsOneRectangleOntoAnother) {
    const PositionSwapper swapper(0, 0, 100, 50, 10, 20, 210, 70);
    EXPECT_FLOAT_EQ(swapper.GetXScale(), 2.0f);
    EXPECT_FLOAT_EQ(swapper.GetYScale(), 1.0f);
    // The width grows from 100 to 200, so the scale is 2 and x becomes 10 + 10.25 * 2 = 30.5,
    // rounded to 31.
    EXPECT_EQ(swapper.MapX(10.25f), 31);
    EXPECT_EQ(swapper.MapY(-0.5f), 20);  // 19.5 rounds away from zero
    MoviePositionSwapper::Create();
    EXPECT_FLOAT_EQ(MoviePositionSwapper::GetInstance()->GetXScale(), 1.0f);
    MoviePositionSwapper::Destroy();
    EXPECT_EQ(MoviePositionSwapper::GetInstance(), nullptr);
}

TEST(PositionSwapper, AnEmptySourceSpanKeepsScaleOne) {
    // Both source spans are zero, which would mean dividing by zero. With scale 1 only the shift
    // is left: 3 - 0 + 10 = 13 and 5 - 5 + 20 = 20.
    const PositionSwapper swapper(0, 5, 0, 5, 10, 20, 10, 20);  // a zero-sized preview
    EXPECT_FLOAT_EQ(swapper.GetXScale(), 1.0f);
    EXPECT_FLOAT_EQ(swapper.GetYScale(), 1.0f);
    EXPECT_EQ(swapper.MapX(3.0f), 13);
    EXPECT_EQ(swapper.MapY(5.0f), 20);
}

}  // namespace
}  // namespace tavlin
