/*
 * Owns a figure's items and keeps a second, non-owning index from resource names to the item
 * waiting for each. Items are found by walking the list in creation order, so the earliest match
 * wins. Items call back into the manager while they unload or are destroyed, and the removal code
 * is ordered so that the list and the map are usable at that moment.
 */
#include "library/client/resource/CfgItemManager.h"

#include <algorithm>

#include "library/client/resource/CfgItemKinds.h"
#include "library/common/Logger.h"

namespace tavlin {

CfgItemManager::CfgItemManager(RoleModelSet* modelSet) : mModelSet(modelSet) {}

CfgItemManager::~CfgItemManager() {
    // Items erase their pending names from the map as they go.
    auto items = std::move(mItems);
    // The member list is already empty here, so a lookup made by a dying item finds nothing half
    // destroyed. The map is cleared afterwards because the items still erase from it.
    items.clear();
    mLoadMap.clear();
}

// An existing name wins whatever its kind or stamp, so the result need not be a Kind and must not
// be cast to it unchecked. Returned pointers survive growth of the list, which moves only the
// owning pointers.
template <class Kind, class... Extra>
CfgItem* CfgItemManager::AddItem(const std::string& name, const std::string& stamp, Extra... extra) {
    if (CfgItem* existing = GetCfgItem(name)) return existing;
    auto item = std::make_unique<Kind>(name, stamp, mModelSet, extra...);
    item->SetManager(this);
    mItems.push_back(std::move(item));
    return mItems.back().get();
}

CfgItem* CfgItemManager::AddBoneItem(const std::string& name, const std::string& stamp) {
    return AddItem<BoneCfgItem>(name, stamp);
}

CfgItem* CfgItemManager::AddMeshItem(const std::string& name, const std::string& stamp) {
    return AddItem<MeshCfgItem>(name, stamp);
}

CfgItem* CfgItemManager::AddAnimItem(const std::string& name, const std::string& stamp) {
    return AddItem<AnimCfgItem>(name, stamp);
}

CfgItem* CfgItemManager::AddInteractItem(const std::string& name, const std::string& stamp) {
    return AddItem<InteractCfgItem>(name, stamp);
}

CfgItem* CfgItemManager::AddInteractReplyItem(const std::string& name, const std::string& stamp) {
    return AddItem<InteractReplyCfgItem>(name, stamp, this);
}

CfgItem* CfgItemManager::GetCfgItem(const std::string& name) const {
    for (const auto& item : mItems) {
        if (item->GetName() == name) return item.get();
    }
    return nullptr;
}

void CfgItemManager::RemoveItem(const std::string& name) {
    Unload(std::find_if(mItems.begin(), mItems.end(),
                        [&](const auto& item) { return item->GetName() == name || item->Matches(name); }));
}

void CfgItemManager::DeleteItem(CfgItem* item) {
    // Compares addresses only, so null or a pointer not on the list ends at end() and does
    // nothing.
    Unload(std::find_if(mItems.begin(), mItems.end(), [&](const auto& own) { return own.get() == item; }));
}

void CfgItemManager::Unload(std::vector<std::unique_ptr<CfgItem>>::iterator it) {
    if (it == mItems.end()) return;
    // Off the list before unloading: a reply item's Unload deletes another item through this manager.
    std::unique_ptr<CfgItem> item = std::move(*it);
    mItems.erase(it);
    // A nested delete may change the list during this call, so the iterator is not used again. The
    // local pointer keeps the item alive until Unload has returned.
    item->Unload();
}

// Several items can own one resource, whereas the load map holds a single item for a name.
std::vector<CfgItem*> CfgItemManager::FindOwners(const std::string& resourceName) const {
    std::vector<CfgItem*> owners;
    for (const auto& item : mItems) {
        if (item->Matches(resourceName)) owners.push_back(item.get());
    }
    return owners;
}

void CfgItemManager::AddLoadMap(const std::string& resourceName, CfgItem* item) {
    // emplace leaves an existing entry as it is. The same item asking twice is silent; only a
    // different item is logged.
    auto [it, inserted] = mLoadMap.emplace(resourceName, item);
    if (!inserted && it->second != item) TV_LOG_ERROR("there are two item " << FormatNameValue("name", resourceName));
}

CfgItem* CfgItemManager::FindLoadMapItem(const std::string& resourceName) const {
    auto it = mLoadMap.find(resourceName);
    return it == mLoadMap.end() ? nullptr : it->second;
}

void CfgItemManager::EraseLoadMap(const std::string& resourceName, const CfgItem* item) {
    auto it = mLoadMap.find(resourceName);
    // An item that came second for a name has no entry, and the comparison stops it from removing
    // the first one's.
    if (it != mLoadMap.end() && it->second == item) mLoadMap.erase(it);
}

}  // namespace tavlin
