/*
 * Converts pet messages between the presence record and the item, and holds the one player
 * function through which an item is performed on a figure.
 */
#include "library/client/desktop/PetMessageItem.h"

#include <utility>

namespace tavlin {

namespace {

PetItemPlayer& Player() {
    static PetItemPlayer player;
    return player;
}

}  // namespace

PetMessageItem ToPetMessageItem(const PetMessageItemInf& inf) {
    PetMessageItem item;
    // ToPetMessageItemInf must mirror this mapping, or an item would change on its way through a
    // record and back.
    item.extraId = inf.value1;
    item.userId = inf.value2;
    item.extraText = inf.text1;
    item.pictureAnimId1 = inf.value3;
    item.interPropId = inf.value4;
    item.pictureAnimId2 = inf.value5;
    item.soundId = inf.value6;
    item.behaveText = inf.text2;
    item.messageId = inf.value7;
    return item;
}

PetMessageItemInf ToPetMessageItemInf(const PetMessageItem& item) {
    PetMessageItemInf inf;
    inf.value1 = item.extraId;
    inf.value2 = item.userId;
    inf.text1 = item.extraText;
    inf.value3 = item.pictureAnimId1;
    inf.value4 = item.interPropId;
    inf.value5 = item.pictureAnimId2;
    inf.value6 = item.soundId;
    inf.text2 = item.behaveText;
    inf.value7 = item.messageId;
    return inf;
}

void SetPetItemPlayer(PetItemPlayer player) { Player() = std::move(player); }

// The player is tested first, because calling an empty std::function throws
// std::bad_function_call.
bool PlayPetItemOnFigure(const PetMessageItem& item) { return Player() && Player()(item); }

}  // namespace tavlin
