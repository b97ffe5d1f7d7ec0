/*
 * Keeps the data of a figure in step with the items it wears. Set and SetItems empty the
 * collections and pass each item through AddWithRule, which also derives the body type, bodycard
 * id and face path; Wear, TakeOff and ReplaceItem change the collections alone. The lookups walk
 * the worn items through FirstItem and AppendIds, and those that return an id give 0 when nothing
 * matches. Item pointers handed out belong to mItems and end with the item's removal.
 */
#include "library/client/scene/Role.h"

#include "library/client/net/PresenceResponses.h"
#include "library/client/scene/ItemKinds.h"
#include "library/common/Logger.h"

namespace tavlin {

namespace {

using namespace ItemKind;

// Turns "/face/a.png" into "face/a.png". The empty check is needed because substr(1) throws on an
// empty string.
std::string WithoutFirstCharacter(const std::string& path) { return path.empty() ? path : path.substr(1); }

}  // namespace

Role::Role(const RoleInfo& info) : mId(0) { SetInfo(info); }

Role::Role(const RoleInfo& info, const std::vector<ItemInfo>& items) : mId(0) { Set(info, items); }

// The copy constructor goes through here too, so a field added to Role must also be copied here.
void Role::Assign(const Role& other) {
    mBodyType = other.mBodyType;
    mBodycardId = other.mBodycardId;
    mName = other.mName;
    mItems = other.mItems;
    mSetAsideParts = other.mSetAsideParts;
    mFacePath = other.mFacePath;
}

void Role::SetInfo(const RoleInfo& info) {
    mId = info.userId;
    mName = info.name;
    mBodyType = info.bodyType;
    mBodycardId = info.value3;
}

// Items are taken in order, so of two body parts with type values 1 and 2 the later one leaves
// mBodyType at 2. A face without an image path leaves mFacePath alone.
void Role::AddWithRule(const ItemInfo& item) {
    mItems.PushCopy(item);
    if (item.GetItemType() == kPartItem && item.GetType1Part() == kBodyPart) {
        mBodyType = item.GetTypeValue();
    } else if (item.GetItemType() == kBodycardItem) {
        mBodycardId = item.GetTemplateId();
    } else if (item.GetItemType() == kFaceItem && !item.GetImagePath().empty()) {
        mFacePath = WithoutFirstCharacter(item.GetImagePath());
    }
}

void Role::Set(const RoleInfo& info, const std::vector<ItemInfo>& items) {
    // This comes before the items, so that a body part or bodycard among them overrides the values
    // of the info.
    SetInfo(info);
    mItems.Clear();
    mSetAsideParts.Clear();
    mFacePath.clear();
    for (const ItemInfo& item : items) AddWithRule(item);
}

// The body type and bodycard id keep their former values unless one of the new items sets them.
void Role::SetItems(const ItemInfos& items) {
    const ItemInfos copy = items;  // the argument may be one of ours
    mItems.Clear();
    mSetAsideParts.Clear();
    mFacePath.clear();
    ItemInfos::ConstIterator walk(copy);
    while (const ItemInfo* item = walk.Next()) AddWithRule(*item);
}

void Role::ResetBody() {
    mBodyType = 0;
    mBodycardId = 0;
}

// A part put on again leaves the set-aside collection, so that it is not both worn and waiting to
// be put back.
void Role::Wear(const ItemInfo& item) {
    mItems.PushCopy(item);
    if (item.GetItemType() == kPartItem) mSetAsideParts.Erase(item.GetTemplateId());
}

// Pop hands over ownership: a part moves to the set-aside collection, any other item is destroyed
// on return, and an id that is not worn changes nothing.
void Role::TakeOff(int32_t templateId) {
    std::unique_ptr<ItemInfo> item = mItems.Pop(templateId);
    if (item && item->GetItemType() == kPartItem) mSetAsideParts.Push(std::move(item));
}

void Role::AddItemIfAbsent(const ItemInfo& item) {
    if (!mItems.Contains(item.GetTemplateId())) mItems.PushCopy(item);
}

// The new item goes into whichever collection holds the old id, worn items first, so replacing a
// set-aside part does not put it on. An old id of 0 simply adds; an old id found in neither
// collection drops the new item. The argument must not be the stored old item, which is erased
// before the copy is made.
void Role::ReplaceItem(const ItemInfo& item, int32_t oldTemplateId) {
    if (oldTemplateId == 0) {
        mItems.PushCopy(item);
        return;
    }
    for (ItemInfos* collection : {&mItems, &mSetAsideParts}) {
        if (collection->Contains(oldTemplateId)) {
            collection->Erase(oldTemplateId);
            collection->PushCopy(item);
            return;
        }
    }
}

void Role::DelAnimation(int32_t templateId) {
    if (!mItems.Contains(templateId)) {
        TV_LOG_DEBUG("animation not found with " << TV_NV(templateId) << " ");
        return;
    }
    mItems.Erase(templateId);
}

template <class Test>
ItemInfo* Role::FirstItem(Test test) {
    ItemInfos::Iterator walk(mItems);
    while (ItemInfo* item = walk.Next()) {
        if (test(*item)) return item;
    }
    return nullptr;
}

// Adds to what the vector already holds; the caller clears it if needed.
template <class Test>
void Role::AppendIds(std::vector<int32_t>& ids, Test test) {
    ItemInfos::Iterator walk(mItems);
    while (ItemInfo* item = walk.Next()) {
        if (test(*item)) ids.push_back(item->GetTemplateId());
    }
}

ItemInfo* Role::GetItemInfo(const std::string& resName) {
    ItemInfo* item = FirstItem([&](const ItemInfo& i) { return i.GetResName() == resName; });
    if (!item) TV_LOG_DEBUG("iteminfo not found with " << FormatNameValue("resname", resName) << " ");
    return item;
}

ItemInfo* Role::GetItemInfoByItemId(int32_t itemId) {
    ItemInfo* item = FirstItem([&](const ItemInfo& i) { return i.GetId() == itemId; });
    if (!item) TV_LOG_DEBUG("iteminfo not found with " << TV_NV(itemId) << " ");
    return item;
}

ItemInfo* Role::GetBodycardItem() {
    return FirstItem([](const ItemInfo& i) { return i.GetItemType() == kBodycardItem; });
}

// Reads the worn card rather than mBodycardId, so it gives 0 when the id came from SetInfo alone
// and no card item is worn.
int32_t Role::GetBodycardId() {
    const ItemInfo* card = GetBodycardItem();
    return card ? card->GetTemplateId() : 0;
}

ItemInfo* Role::GetFaceItem() {
    return FirstItem([](const ItemInfo& i) { return i.GetItemType() == kFaceItem; });
}

int32_t Role::GetItemIdByPart(int32_t part) {
    const ItemInfo* item = FirstItem([&](const ItemInfo& i) { return i.GetType1Part() == part; });
    return item ? item->GetTemplateId() : 0;
}

int32_t Role::GetItemIdByAspectPart(int32_t part) {
    const ItemInfo* item = FirstItem([&](const ItemInfo& i) { return i.GetAspectPart() == part; });
    return item ? item->GetTemplateId() : 0;
}

int32_t Role::GetSuitId() { return GetItemIdByAspectPart(AspectPart::Suit); }

int32_t Role::GetType8ItemId() {
    const ItemInfo* item = FirstItem([](const ItemInfo& i) { return i.GetItemType() == kType8Item; });
    return item ? item->GetTemplateId() : 0;
}

void Role::GetAspectIds(std::vector<int32_t>& ids) {
    AppendIds(ids, [](const ItemInfo& i) { return i.GetItemType() == ItemType::Aspect; });
}

void Role::GetPartIds(std::vector<int32_t>& ids) {
    AppendIds(ids, [](const ItemInfo& i) { return i.GetItemType() == kPartItem; });
}

void Role::GetAnimationIds(std::vector<int32_t>& ids) {
    AppendIds(ids, [](const ItemInfo& i) { return i.GetItemType() == kAnimationItem || i.IsType12WithoutExtra(); });
}

bool Role::GetItemIdsByType(int32_t type, std::vector<int32_t>& ids) {
    AppendIds(ids, [&](const ItemInfo& i) { return i.GetItemType() == type; });
    return true;
}

// Copies are appended, worn items first and then the set-aside parts.
void Role::GetAllItems(ItemInfos& items) const {
    for (const ItemInfos* collection : {&mItems, &mSetAsideParts}) {
        ItemInfos::ConstIterator walk(*collection);
        while (const ItemInfo* item = walk.Next()) items.PushCopy(*item);
    }
}

// A face already worn keeps its id and other fields and only takes the new image path. The item
// stores the path in full, mFacePath without its first character.
void Role::SetFace(const ItemInfo& face) {
    if (ItemInfo* worn = GetFaceItem()) {
        worn->imagePath = face.GetImagePath();
    } else {
        mItems.PushCopy(face);
    }
    mFacePath = WithoutFirstCharacter(face.GetImagePath());
}

// A path set directly wins over the face item. With neither, the argument is left untouched, so
// callers should pass an empty string.
void Role::GetFacePath(std::string& path) {
    if (!mFacePath.empty()) {
        path = mFacePath;
        return;
    }
    const ItemInfo* face = GetFaceItem();
    if (face && !face->GetImagePath().empty()) path = WithoutFirstCharacter(face->GetImagePath());
}

}  // namespace tavlin
