/*
 * Keeps heap records in a map keyed by template id, each owned by its entry. The ways of adding
 * one all end in Push, which replaces an entry with the same id, so pointers obtained earlier from
 * Get for that id then dangle.
 */
#include "library/client/net/ItemInfos.h"

#include "library/common/Logger.h"

namespace tavlin {

ItemInfos::ItemInfos(const ItemInfos& other) {
    ConstIterator it(other);
    while (const ItemInfo* item = it.Next()) {
        PushCopy(*item);
    }
}

ItemInfos& ItemInfos::operator=(const ItemInfos& other) {
    if (this != &other) {
        // Copying first and swapping after leaves this collection unchanged if an allocation
        // throws.
        ItemInfos copy(other);
        mItems.swap(copy.mItems);
    }
    return *this;
}

void ItemInfos::Push(std::unique_ptr<ItemInfo> item) {
    if (!item) {
        TV_LOG_ERROR("itemInfo invalid -- try to push 0 pointer");
        return;
    }
    const int32_t templateId = item->GetTemplateId();
    // The key is fixed here; changing templateId later through Get does not move the entry.
    mItems[templateId] = std::move(item);
}

void ItemInfos::PushCopy(const ItemInfo& item) {
    Push(std::make_unique<ItemInfo>(item));
}

void ItemInfos::PushAll(const std::vector<ItemInfo>& items) {
    for (const ItemInfo& item : items) {
        PushCopy(item);
    }
}

std::unique_ptr<ItemInfo> ItemInfos::Pop(int32_t templateId) {
    auto found = mItems.find(templateId);
    if (found == mItems.end()) {
        TV_LOG_DEBUG("iteminfo not found");
        return nullptr;
    }
    // Moved out before the erase, which would otherwise free the record.
    std::unique_ptr<ItemInfo> item = std::move(found->second);
    mItems.erase(found);
    return item;
}

ItemInfo* ItemInfos::Get(int32_t templateId) {
    auto found = mItems.find(templateId);
    return found == mItems.end() ? nullptr : found->second.get();
}

const ItemInfo* ItemInfos::Get(int32_t templateId) const {
    return const_cast<ItemInfos*>(this)->Get(templateId);
}

}  // namespace tavlin
