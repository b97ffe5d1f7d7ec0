#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "library/client/net/ItemInfo.h"

namespace tavlin {

// The owned item records of a figure, a wear change or a temporary set: at most one heap record per
// template id, walked in ascending template-id order. A copy is deep. Main thread only.
class ItemInfos {
public:
    // Walks a collection from its lowest template id; the entry under the position must stay while
    // the iterator is in use. Next gives null at the end; the collection keeps ownership.
    template <class Collection, class Item>
    class BasicIterator {
    public:
        explicit BasicIterator(Collection& collection)
            : mCollection(&collection), mPosition(collection.mItems.begin()) {}
        Item* Next() {
            if (mPosition == mCollection->mItems.end()) return nullptr;
            return (mPosition++)->second.get();
        }

    private:
        Collection* mCollection;
        decltype(std::declval<Collection&>().mItems.begin()) mPosition;
    };
    using Iterator = BasicIterator<ItemInfos, ItemInfo>;
    using ConstIterator = BasicIterator<const ItemInfos, const ItemInfo>;

    ItemInfos() = default;
    ItemInfos(const ItemInfos& other);
    ItemInfos& operator=(const ItemInfos& other);
    ItemInfos(ItemInfos&&) noexcept = default;
    ItemInfos& operator=(ItemInfos&&) noexcept = default;
    ~ItemInfos() = default;

    // Stores the record under its template id, freeing a record stored there before; null is
    // logged and changes nothing.
    void Push(std::unique_ptr<ItemInfo> item);
    // Pushes a new copy.
    void PushCopy(const ItemInfo& item);
    // PushCopy of each in order: of two with one template id the later stays.
    void PushAll(const std::vector<ItemInfo>& items);
    // Hands the record over to the caller; null (and a debug line) when absent.
    std::unique_ptr<ItemInfo> Pop(int32_t templateId);

    bool Contains(int32_t templateId) const { return mItems.contains(templateId); }
    // The stored record, still owned here, or null.
    ItemInfo* Get(int32_t templateId);
    const ItemInfo* Get(int32_t templateId) const;
    // Frees the record; nothing when absent.
    void Erase(int32_t templateId) { mItems.erase(templateId); }
    void Clear() { mItems.clear(); }

    size_t Size() const { return mItems.size(); }
    bool Empty() const { return mItems.empty(); }

private:
    std::map<int32_t, std::unique_ptr<ItemInfo>> mItems;
};

}  // namespace tavlin
