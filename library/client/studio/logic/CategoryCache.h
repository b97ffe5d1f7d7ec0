#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "library/client/net/ItemInfoMap.h"
#include "library/client/studio/logic/ScriptItemMap.h"
#include "library/common/Logger.h"

namespace tavlin {

// Where the records of a cache's kind live and under which id: item records in the item store by
// template id (a shop page lists catalogue items whose item id is 0), scripts by media id.
template <class T>
struct CategoryStore;

template <>
struct CategoryStore<ItemInfo> {
    using Map = std::map<int32_t, ItemInfo>;
    static Map& Process() { return ItemInfoMap::Instance(); }
    static int32_t IdOf(const ItemInfo& item) { return item.GetTemplateId(); }
};

template <>
struct CategoryStore<ScriptItemInfo> {
    using Map = std::map<int32_t, ScriptItemInfo>;
    static Map& Process() { return ScriptItemMap::Instance(); }
    static int32_t IdOf(const ScriptItemInfo& script) { return script.mediaId; }
};

// The ids the server listed on each page of each (category, sub-category) of one material kind, so
// that paging back and returning to a category need no request. The records themselves live in the
// kind's global store; the cache hands out pointers into it, valid while the store keeps the record.
// A page counts as cached only while every record of it is in the store. Main thread only.
template <class T>
class CategoryCache {
public:
    using Store = typename CategoryStore<T>::Map;

    class Entry {
    public:
        explicit Entry(Store& store) : mStore(store) {}

        // The records of the page in the order received; false (vector empty) when the page is not
        // stored or a record of it is gone from the store.
        bool GetPageItems(int32_t page, std::vector<T*>& items) const {
            items.clear();
            const auto [first, last] = pageItems.equal_range(page);
            if (first == last) return false;
            for (auto at = first; at != last; ++at) {
                const auto found = mStore.find(at->second);
                if (found == mStore.end()) {
                    items.clear();
                    return false;
                }
                items.push_back(&found->second);
            }
            return true;
        }

        // The page's ids become those of the records (a second store of a page replaces its ids);
        // each record is written over the store's copy.
        void AddPageItems(int32_t page, const std::vector<T>& records) {
            pageItems.erase(page);
            for (const T& record : records) pageItems.emplace(page, CategoryStore<T>::IdOf(record));
            for (const T& record : records) mStore[CategoryStore<T>::IdOf(record)] = record;
        }

        int32_t pageCount = 0;
        int32_t currentPage = -1;  // the page shown last; -1 none yet
        std::multimap<int32_t, int32_t> pageItems;
        std::set<int32_t> emptyPages;

    private:
        Store& mStore;
    };

    explicit CategoryCache(Store& store = CategoryStore<T>::Process()) : mStore(store) {}
    CategoryCache(const CategoryCache&) = delete;
    CategoryCache& operator=(const CategoryCache&) = delete;

    // One page; page -1 is the category's current page (0 before any). On a hit the page and its
    // count are written (an empty page has count 0) and the page becomes current; a miss writes
    // nothing but, for a category never stored with page -1, *outPage = 0.
    bool FindItems(std::vector<T*>& items, int32_t categoryId, int32_t subCategoryId, int32_t page, int32_t* outPage,
                   int32_t* outPageCount) {
        const auto found = mEntries.find({categoryId, subCategoryId});
        if (found == mEntries.end()) {
            if (page == -1 && outPage) *outPage = 0;
            TV_LOG_DEBUG("no item in cache " << TV_NV(categoryId) << TV_NV(subCategoryId));
            return false;
        }
        Entry& entry = *found->second;
        if (page == -1) page = entry.currentPage != -1 ? entry.currentPage : 0;
        if (entry.emptyPages.count(page) != 0) {
            items.clear();
            if (outPage) *outPage = page;
            if (outPageCount) *outPageCount = 0;
            entry.currentPage = page;
            return true;
        }
        if (!entry.GetPageItems(page, items)) {
            TV_LOG_DEBUG("no item in cache page" << TV_NV(categoryId) << TV_NV(subCategoryId) << TV_NV(page));
            return false;
        }
        if (outPage) *outPage = page;
        if (outPageCount) *outPageCount = entry.pageCount;
        entry.currentPage = page;
        return true;
    }

    // Stores one page of a reply and makes it the category's current page; true.
    bool AddItems(const std::vector<T>& records, int32_t categoryId, int32_t subCategoryId, int32_t page,
                  int32_t pageCount) {
        std::unique_ptr<Entry>& slot = mEntries[{categoryId, subCategoryId}];
        if (!slot) slot = std::make_unique<Entry>(mStore);
        slot->pageCount = pageCount;
        slot->currentPage = page;
        slot->AddPageItems(page, records);
        if (records.empty()) {
            slot->emptyPages.insert(page);
        } else {
            slot->emptyPages.erase(page);
        }
        return true;
    }

    // Forgets every category; the store keeps its records.
    void Clear() { mEntries.clear(); }

    // The entry of a category, or null.
    const Entry* FindEntry(int32_t categoryId, int32_t subCategoryId) const {
        const auto found = mEntries.find({categoryId, subCategoryId});
        return found != mEntries.end() ? found->second.get() : nullptr;
    }
    bool IsEmpty() const { return mEntries.empty(); }

private:
    Store& mStore;
    std::map<std::pair<int32_t, int32_t>, std::unique_ptr<Entry>> mEntries;
};

}  // namespace tavlin
