/*
 * Checks that a pet message record turns into an item and back with each value in its place, and
 * that playing an item on a figure goes through one replaceable player.
 */
#include <gtest/gtest.h>

#include "library/client/desktop/PetMessageItem.h"

namespace tavlin::test {
namespace {

// The record's fields in wire order carry distinct values, so each lands in exactly one field.
PetMessageItemInf Record() {
    PetMessageItemInf inf;
    inf.value1 = 11;
    inf.value2 = 22;
    inf.text1 = "extra";
    inf.value3 = 33;
    inf.value4 = 44;
    inf.value5 = 55;
    inf.value6 = 66;
    inf.text2 = "behave";
    inf.value7 = 77;
    return inf;
}

TEST(PetMessageItemTest, RecordFieldsLandInTheirItemFields) {
    const PetMessageItem item = ToPetMessageItem(Record());
    EXPECT_FALSE(item.isReplay);
    EXPECT_EQ(item.extraId, 11);
    EXPECT_EQ(item.userId, 22);
    EXPECT_EQ(item.extraText, "extra");
    EXPECT_EQ(item.pictureAnimId1, 33);
    EXPECT_EQ(item.interPropId, 44);
    EXPECT_EQ(item.pictureAnimId2, 55);
    EXPECT_EQ(item.soundId, 66);
    EXPECT_EQ(item.behaveText, "behave");
    EXPECT_EQ(item.messageId, 77);
}

TEST(PetMessageItemTest, ItemGoesBackToTheSameRecordWithoutTheReplayFlag) {
    PetMessageItem item = ToPetMessageItem(Record());
    // The record has no place for this flag, so setting it must not change what goes back.
    item.isReplay = true;
    const PetMessageItemInf back = ToPetMessageItemInf(item);
    const PetMessageItemInf record = Record();
    EXPECT_EQ(PetMessageItemInf::Wire(back), PetMessageItemInf::Wire(record));
}

TEST(PetMessageItemTest, PlayingOnAFigureNeedsAnInstalledPlayer) {
    PetMessageItem item;
    item.userId = 5;
    EXPECT_FALSE(PlayPetItemOnFigure(item));
    int played = 0;
    // The comma counts the call first and then returns whether the expected item came through. The
    // player refers to the local count, so it has to be removed before the test ends.
    SetPetItemPlayer([&](const PetMessageItem& given) { return ++played, given.userId == 5; });
    EXPECT_TRUE(PlayPetItemOnFigure(item));
    SetPetItemPlayer(nullptr);
    EXPECT_FALSE(PlayPetItemOnFigure(item));
    // Only the call between installing and removing the player was counted.
    EXPECT_EQ(played, 1);
}

}  // namespace
}  // namespace tavlin::test
