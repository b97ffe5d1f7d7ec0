#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "library/client/net/PresenceRequests.h"

namespace tavlin {

// One pet message or play request for one desktop figure: what the figure performs (an
// animation or interactive prop, picture animations, a sound, a behave text in a bubble) and,
// for a received message, the id of its page.
struct PetMessageItem {
    bool isReplay = false;  // replayed by the member from the pet page
    int32_t messageId = 0;  // 0 for a reply or a bare play request (no window)
    int32_t extraId = 0;
    int32_t userId = 0;  // whose figure performs it
    std::string extraText;
    int32_t interPropId = 0;  // 0 performs nothing
    int32_t pictureAnimId1 = 0;
    int32_t pictureAnimId2 = 0;
    int32_t soundId = 0;
    std::string behaveText;

    bool operator==(const PetMessageItem&) const = default;
};

// The presence record and the item, field by field; isReplay is not carried (false from a record).
PetMessageItem ToPetMessageItem(const PetMessageItemInf& inf);
PetMessageItemInf ToPetMessageItemInf(const PetMessageItem& item);

// Plays an item at once on its member's figure, as a server play order does (never through the
// network channel, so a page cannot pose as the server). The pet message logic installs the
// player; false when none is installed or no figure took the item.
using PetItemPlayer = std::function<bool(const PetMessageItem& item)>;
void SetPetItemPlayer(PetItemPlayer player);
bool PlayPetItemOnFigure(const PetMessageItem& item);

}  // namespace tavlin
