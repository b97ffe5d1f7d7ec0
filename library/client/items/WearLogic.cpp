/*
 * Fills the two sets of a WearChange from the worn collection and the set-aside parts, and alters
 * neither of those. Wear and Unwear first enter the direct changes, a whole suit or the items of
 * one aspect part, then end with UpdateHiddenParts, which has to come last because it predicts the
 * figure from the entries made so far. WearPart stands apart: it swaps the records of one part and
 * does not run that last step.
 */
#include "library/client/items/WearLogic.h"

#include <algorithm>
#include <map>
#include <set>

#include "library/common/Logger.h"

namespace tavlin {

namespace {

constexpr int32_t kPartItemType = 1;

// The part item that a worn dress-up item of an aspect part hides; 0: none.
int32_t HiddenPartOf(int32_t aspectPart) {
    // An item of aspect part 30 hides part 16, for instance. The entries for 35 and 36 give 0, the
    // same answer as a part that is not in the table.
    static const std::map<int32_t, int32_t> kHidden = {{30, 16}, {32, 17}, {34, 15}, {35, 0}, {36, 0}};
    const auto found = kHidden.find(aspectPart);
    return found == kHidden.end() ? 0 : found->second;
}

bool IsSuit(const ItemInfo& item) {
    return item.GetAspectPart() == AspectPart::Suit;
}

// The figure as it will be after the change.
ItemInfos Future(const ItemInfos& worn, const WearChange& change) {
    ItemInfos future(worn);
    ItemInfos::ConstIterator toWear(change.mToWear);
    while (const ItemInfo* item = toWear.Next()) {
        if (!future.Contains(item->GetTemplateId())) future.PushCopy(*item);
    }
    // Removals come after additions, so a template id that stands in both sets is absent from the
    // predicted figure.
    ItemInfos::ConstIterator toTakeOff(change.mToTakeOff);
    while (const ItemInfo* item = toTakeOff.Next()) {
        future.Erase(item->GetTemplateId());
    }
    return future;
}

// The part numbers that the dress-up items of a figure hide. Part 0 names no part and is never
// hidden, so that no record of another type matches.
std::set<int32_t> HiddenParts(const ItemInfos& figure) {
    std::set<int32_t> hidden;
    ItemInfos::ConstIterator it(figure);
    while (const ItemInfo* item = it.Next()) {
        if (item->GetItemType() != ItemType::Aspect) continue;
        std::vector<int32_t> parts;
        item->GetTakePartList(parts);
        // The item's own list and the fixed table are combined, so one item can hide several
        // parts; the set drops repeats.
        parts.push_back(HiddenPartOf(item->GetAspectPart()));
        for (int32_t part : parts) {
            if (part != 0) hidden.insert(part);
        }
    }
    return hidden;
}

// A copy of every record of the collection whose part matches, into target.
template <class Matches>
void CopyWhere(const ItemInfos& from, Matches matches, ItemInfos& target) {
    ItemInfos::ConstIterator it(from);
    while (const ItemInfo* item = it.Next()) {
        if (matches(*item)) target.PushCopy(*item);
    }
}

}  // namespace

WearLogic::WearLogic(const ItemInfos& setAsideParts) : mSetAsideParts(setAsideParts) {}

void WearLogic::Wear(const WearRequest& request, const ItemInfos& worn, WearChange& change) {
    if (!request.item) {
        TV_LOG_ERROR("item "
                     << "is null ");
        return;
    }
    // A worn suit comes off together with its pieces, whatever goes on next; the search ends at
    // the first suit found.
    ItemInfos::ConstIterator it(worn);
    while (const ItemInfo* item = it.Next()) {
        if (IsSuit(*item)) {
            TakeSuit(item->GetTemplateId(), worn, change);
            break;
        }
    }
    const ItemInfo& item = *request.item;
    // An item with aspect part 0 adds nothing here, because WearSingle would pair it with each
    // worn record whose aspect part is also 0.
    if (IsSuit(item)) {
        WearSuit(request, worn, change);
    } else if (item.GetAspectPart() != 0) {
        WearSingle(item, worn, change);
    }
    UpdateHiddenParts(worn, change);
}

void WearLogic::Unwear(int32_t templateId, const ItemInfos& worn, WearChange& change) {
    // An id that is not worn is passed over without a log line, and the hidden parts are still
    // brought up to date.
    if (const ItemInfo* item = worn.Get(templateId)) {
        if (IsSuit(*item)) {
            TakeSuit(templateId, worn, change);
        } else {
            TakeAspect(templateId, worn, change);
        }
    }
    UpdateHiddenParts(worn, change);
}

const ItemInfo* WearLogic::WearPart(const ItemInfo& item, const ItemInfos& worn, WearChange& change) {
    if (item.GetItemType() != kPartItemType) {
        TV_LOG_ERROR("not a part item " << TV_NV(item.GetTemplateId()) << TV_NV(item.GetItemType()));
        return nullptr;
    }
    // With the item's own id ruled out in both collections, the same-part search below cannot put
    // the item itself on the take-off set. Null is also the result of a successful addition, so a
    // caller tells it from a refusal by looking at the change.
    if (const ItemInfo* present = worn.Get(item.GetTemplateId())) return present;
    if (const ItemInfo* present = mSetAsideParts.Get(item.GetTemplateId())) return present;
    change.mToWear.PushCopy(item);
    const auto samePart = [&item](const ItemInfo& other) {
        return other.GetType1Part() == item.GetType1Part();
    };
    CopyWhere(worn, samePart, change.mToTakeOff);
    CopyWhere(mSetAsideParts, samePart, change.mToTakeOff);
    return nullptr;
}

void WearLogic::TakeAspect(int32_t templateId, const ItemInfos& worn, WearChange& change) {
    const ItemInfo* item = worn.Get(templateId);
    if (!item) {
        TV_LOG_ERROR("take "
                     << "is null ");
        return;
    }
    change.mToTakeOff.PushCopy(*item);
}

void WearLogic::TakeSuit(int32_t templateId, const ItemInfos& worn, WearChange& change) {
    const ItemInfo* suit = worn.Get(templateId);
    if (!suit || !IsSuit(*suit)) {
        TV_LOG_ERROR("take "
                     << "is null ");
        return;
    }
    std::vector<int32_t> pieces;
    suit->GetSuitItemIds(pieces);
    // A piece the suit names but the figure does not wear is logged by TakeAspect and skipped; the
    // others still come off.
    for (int32_t piece : pieces) {
        TakeAspect(piece, worn, change);
    }
    change.mToTakeOff.PushCopy(*suit);
}

void WearLogic::WearSingle(const ItemInfo& item, const ItemInfos& worn, WearChange& change) {
    ItemInfos::ConstIterator it(worn);
    while (const ItemInfo* other = it.Next()) {
        if (other->GetAspectPart() == item.GetAspectPart()) TakeAspect(other->GetTemplateId(), worn, change);
    }
    change.mToWear.PushCopy(item);
}

void WearLogic::WearSuit(const WearRequest& request, const ItemInfos& worn, WearChange& change) {
    if (!request.pieces) return;
    std::vector<int32_t> named;
    request.item->GetSuitItemIds(named);
    // Each given piece must be named by the suit, but not each named piece must be given: for a
    // suit naming 11, 12 and 13, pieces 11 and 13 pass while 11 and 14 add nothing. An empty list
    // passes and puts on the suit record alone.
    const bool fits =
        std::all_of(request.pieces->begin(), request.pieces->end(), [&named](const ItemInfo& piece) {
            return std::find(named.begin(), named.end(), piece.GetTemplateId()) != named.end();
        });
    if (!fits) return;
    // Part items are left alone here; UpdateHiddenParts decides about them once the suit and its
    // pieces are entered.
    CopyWhere(
        worn, [](const ItemInfo& item) { return item.GetItemType() == ItemType::Aspect; }, change.mToTakeOff);
    for (const ItemInfo& piece : *request.pieces) {
        change.mToWear.PushCopy(piece);
    }
    change.mToWear.PushCopy(*request.item);
}

void WearLogic::UpdateHiddenParts(const ItemInfos& worn, WearChange& change) {
    // One pass is enough: the set-aside records added below are part items, and HiddenParts looks
    // at dress-up items alone, so they cannot change the hidden set.
    const std::set<int32_t> hidden = HiddenParts(Future(worn, change));
    const auto isHidden = [&hidden](const ItemInfo& item) { return hidden.contains(item.GetType1Part()); };
    CopyWhere(
        mSetAsideParts, [&isHidden](const ItemInfo& item) { return !isHidden(item); }, change.mToWear);
    CopyWhere(worn, isHidden, change.mToTakeOff);
}

}  // namespace tavlin
