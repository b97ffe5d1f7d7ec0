/*
 * Tracks the files of a preload in two lists. Item records are filtered by type and given a file
 * name and checksum, listed files come in with theirs ready, and both enter the pending list
 * through the same duplicate test. SetLoaded then moves an item to the loaded list, so an item is
 * in one list at a time.
 */
#include "library/client/resource/PreloadItems.h"

#include <algorithm>

#include "library/common/Assert.h"
#include "library/common/Logger.h"

namespace tavlin {

namespace {

bool IsPreloaded(int32_t type) { return type >= 1 && type <= 12 && type != 5 && type != 6 && type != 11; }

template <class List>
auto FindByName(List& list, const std::string& name) {
    return std::find_if(list.begin(), list.end(),
                        [&name](const PreloadItems::PreloadItem& item) { return item.fileName == name; });
}

}  // namespace

void PreloadItems::MakeNames(const ItemInfo& record, int32_t bodyType, std::string& fileName,
                             std::string& checksum) {
    // Both outputs are emptied first, so a type without a case leaves them empty, and type 7
    // yields a name with no checksum.
    fileName.clear();
    checksum.clear();
    switch (record.GetItemType()) {
        case 4:
        case 9:
        case 10:
            fileName = record.GetResName();
            checksum = record.GetChecksum();
            break;
        case 7:
            fileName = record.GetResName();
            break;
        case 12:
            // Type 12 has two forms: the plain one uses the record's name and checksum as they
            // are, the other is resolved by body type like types 1, 2, 3 and 8.
            if (!record.IsType12WithoutExtra()) {
                fileName = record.GetResName();
                checksum = record.GetChecksum();
                break;
            }
            [[fallthrough]];
        case 1:
        case 2:
        case 3:
        case 8:
            MakePartResName(bodyType, record.GetResName(), fileName);
            FindPartValue(bodyType, record.GetChecksum(), checksum);
            break;
        default:
            break;
    }
}

void PreloadItems::AddFromItemInfo(const ItemInfo& record, std::optional<int32_t> bodyType) {
    if (!IsPreloaded(record.GetItemType())) return;
    PreloadItem item{record, "", "", record.string3, bodyType};
    MakeNames(record, bodyType.value_or(0), item.fileName, item.checksum);
    AddPreloadItem(std::move(item));
}

void PreloadItems::AddListed(const std::string& name, const std::string& checksum, const std::string& dateStamp) {
    AddPreloadItem(PreloadItem{ItemInfo{}, name, checksum, dateStamp, std::nullopt});
}

bool PreloadItems::AddPreloadItem(PreloadItem item) {
    // Only pending items are compared, so a name that has already moved to the loaded list can be
    // queued again.
    if (FindByName(mPending, item.fileName) != mPending.end()) {
        TV_LOG_ERROR("same file " << FormatNameValue("preLoadItem->GetFileName()", item.fileName));
        TV_ASSERT(0 && "same file ");
        return false;
    }
    mPending.push_back(std::move(item));
    return true;
}

bool PreloadItems::SetLoaded(const std::string& name) {
    auto found = FindByName(mPending, name);
    if (found == mPending.end()) {
        TV_LOG_ERROR("sth wrong " << TV_NV(name));
        TV_ASSERT(0 && "sth wrong");
        return false;
    }
    // Splicing relinks the list node without copying the item, and the loaded list ends up in
    // order of completion.
    mLoaded.splice(mLoaded.end(), mPending, found);
    return true;
}

std::string PreloadItems::GetDate(const std::string& name) const {
    // Looks among pending items only: once SetLoaded has moved the item the answer is empty, so
    // the date must be read before that.
    auto found = FindByName(mPending, name);
    return found == mPending.end() ? std::string() : found->dateStamp;
}

bool PreloadItems::IsLoaded(const std::string& name) const { return FindByName(mLoaded, name) != mLoaded.end(); }

void PreloadItems::Clear() {
    mPending.clear();
    mLoaded.clear();
}

}  // namespace tavlin
