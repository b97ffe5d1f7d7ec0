#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>

#include "library/client/net/ItemInfo.h"

namespace tavlin {

// The files of one preload: pending ones in the order they were added, and the ones loaded so far.
class PreloadItems {
public:
    // One file to fetch: the record it was made from (an empty record, type 0, for a file that a
    // configuration lists), its resource name, checksum and date stamp.
    struct PreloadItem {
        ItemInfo item;
        std::string fileName;
        std::string checksum;
        std::string dateStamp;
        std::optional<int32_t> bodyType;

        const std::string& GetFileName() const { return fileName; }
    };

    // Records of types 1 to 12 but 5, 6 and 11 become items, named by type and body type (none
    // counts as 0).
    void AddFromItemInfo(const ItemInfo& record, std::optional<int32_t> bodyType = std::nullopt);
    void AddListed(const std::string& name, const std::string& checksum, const std::string& dateStamp);
    // Appends the item unless a pending item has the same file name (logged, false).
    bool AddPreloadItem(PreloadItem item);
    // Moves the first pending item of the name to the loaded ones; false (logged) when none waits.
    bool SetLoaded(const std::string& name);
    // The date stamp of the first pending item of the name, or empty.
    std::string GetDate(const std::string& name) const;
    bool IsLoaded(const std::string& name) const;
    void Clear();

    const std::list<PreloadItem>& GetPending() const { return mPending; }
    const std::list<PreloadItem>& GetLoaded() const { return mLoaded; }
    size_t Count() const { return mPending.size() + mLoaded.size(); }

    // The resource name and checksum of a record's files for the body type.
    static void MakeNames(const ItemInfo& record, int32_t bodyType, std::string& fileName, std::string& checksum);

private:
    std::list<PreloadItem> mPending;
    std::list<PreloadItem> mLoaded;
};

}  // namespace tavlin
