#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/client/net/ItemInfos.h"

namespace tavlin {

struct RoleInfo;

// One figure of a scene: its owner, body, name and the items it wears; part items taken off are
// set aside so that a rebuild can put back those that fit the body.
class Role {
public:
    explicit Role(int32_t id = 0) : mId(id) {}
    explicit Role(const RoleInfo& info);
    Role(const RoleInfo& info, const std::vector<ItemInfo>& items);
    Role(const Role& other) : mId(other.mId) { Assign(other); }
    Role& operator=(const Role&) = delete;

    // Everything but the id.
    void Assign(const Role& other);
    void SetInfo(const RoleInfo& info);
    void Set(const RoleInfo& info, const std::vector<ItemInfo>& items);
    void SetItems(const ItemInfos& items);
    void ResetBody();

    void Wear(const ItemInfo& item);
    void TakeOff(int32_t templateId);
    void AddItemIfAbsent(const ItemInfo& item);
    void ReplaceItem(const ItemInfo& item, int32_t oldTemplateId);
    void DelAnimation(int32_t templateId);

    bool HasItem(int32_t templateId) const { return mItems.Contains(templateId); }
    ItemInfo* FindItemInfo(int32_t templateId) { return mItems.Get(templateId); }
    ItemInfo* GetItemInfo(const std::string& resName);
    ItemInfo* GetItemInfoByItemId(int32_t itemId);
    ItemInfo* GetBodycardItem();
    int32_t GetBodycardId();
    ItemInfo* GetFaceItem();
    int32_t GetItemIdByPart(int32_t part);
    int32_t GetItemIdByAspectPart(int32_t part);
    int32_t GetSuitId();
    int32_t GetType8ItemId();
    void GetAspectIds(std::vector<int32_t>& ids);
    void GetPartIds(std::vector<int32_t>& ids);
    void GetAnimationIds(std::vector<int32_t>& ids);
    bool GetItemIdsByType(int32_t type, std::vector<int32_t>& ids);
    void GetAllItems(ItemInfos& items) const;
    void ClearSetAsideParts() { mSetAsideParts.Clear(); }

    void SetFace(const ItemInfo& face);
    void SetFacePath(const std::string& path) { mFacePath = path; }
    void GetFacePath(std::string& path);

    int32_t mId;
    int32_t mBodyType = 0;
    int32_t mBodycardId = 0;
    std::string mName;
    ItemInfos mItems;
    ItemInfos mSetAsideParts;
    std::string mFacePath;

private:
    // The first worn item (lowest template id) that the test accepts.
    template <class Test>
    ItemInfo* FirstItem(Test test);
    template <class Test>
    void AppendIds(std::vector<int32_t>& ids, Test test);
    void AddWithRule(const ItemInfo& item);
};

}  // namespace tavlin
