#pragma once

#include <cstdint>
#include <vector>

#include "library/client/net/ItemInfos.h"

namespace tavlin {

// What a wear decision asks of a figure: the records to put on, then the records to take off.
// Both hold copies, each template id once.
struct WearChange {
    ItemInfos mToWear;
    ItemInfos mToTakeOff;
};

// The item to put on and, for a suit, the records of its pieces (may be null).
struct WearRequest {
    const ItemInfo* item = nullptr;
    const std::vector<ItemInfo>* pieces = nullptr;
};

// Decides what comes off and what goes on when one item is put on or taken off a figure. It reads
// the worn collection given with each call and the figure's set-aside part items (type 1), and only
// fills the change; the role sprite applies it. Dress-up items (type 2) replace the worn items of
// their aspect part, a suit (aspect part 33) replaces everything, and part items show only where no
// worn dress-up item hides their part. Main thread only.
class WearLogic {
public:
    // setAsideParts: the figure's part items that are not worn; it must outlive the logic.
    explicit WearLogic(const ItemInfos& setAsideParts);
    virtual ~WearLogic() = default;
    WearLogic(const WearLogic&) = delete;
    WearLogic& operator=(const WearLogic&) = delete;

    // Puts a dress-up item or a suit on; any worn suit comes off first.
    virtual void Wear(const WearRequest& request, const ItemInfos& worn, WearChange& change);
    // Takes a worn dress-up item or suit off.
    virtual void Unwear(int32_t templateId, const ItemInfos& worn, WearChange& change);
    // Puts a part item (type 1) on in place of the record of its part. Returns the record already
    // worn or set aside under the item's template id, changing nothing; an item of another type is
    // refused (null, nothing changed, logged).
    virtual const ItemInfo* WearPart(const ItemInfo& item, const ItemInfos& worn, WearChange& change);

    // A copy of the worn record to the take-off set; a missing one is logged.
    void TakeAspect(int32_t templateId, const ItemInfos& worn, WearChange& change);
    // The worn pieces of the worn suit, then the suit, to the take-off set.
    void TakeSuit(int32_t templateId, const ItemInfos& worn, WearChange& change);

private:
    void WearSingle(const ItemInfo& item, const ItemInfos& worn, WearChange& change);
    void WearSuit(const WearRequest& request, const ItemInfos& worn, WearChange& change);
    // Brings back the part items nothing covers and takes off the worn ones something covers, as
    // the figure will be after the change.
    void UpdateHiddenParts(const ItemInfos& worn, WearChange& change);

    const ItemInfos& mSetAsideParts;
};

}  // namespace tavlin
