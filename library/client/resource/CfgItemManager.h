#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tavlin {

class CfgItem;
class RoleModelSet;

// The configuration items of one figure, in creation order, and which item waits for each
// resource name (one item a name: the first that asked). Main thread only.
class CfgItemManager {
public:
    explicit CfgItemManager(RoleModelSet* modelSet);
    // Deletes every item without unloading it.
    ~CfgItemManager();
    CfgItemManager(const CfgItemManager&) = delete;
    CfgItemManager& operator=(const CfgItemManager&) = delete;

    // The item of the name when there is one, of whatever kind; else a new item of the kind.
    CfgItem* AddBoneItem(const std::string& name, const std::string& stamp);
    CfgItem* AddMeshItem(const std::string& name, const std::string& stamp);
    CfgItem* AddAnimItem(const std::string& name, const std::string& stamp);
    CfgItem* AddInteractItem(const std::string& name, const std::string& stamp);
    CfgItem* AddInteractReplyItem(const std::string& name, const std::string& stamp);

    CfgItem* GetCfgItem(const std::string& name) const;
    const std::vector<std::unique_ptr<CfgItem>>& GetItems() const { return mItems; }
    // The first item named so or matching the name unloads and goes.
    void RemoveItem(const std::string& name);
    void DeleteItem(CfgItem* item);
    std::vector<CfgItem*> FindOwners(const std::string& resourceName) const;

    // A name already mapped keeps its first item (logged).
    void AddLoadMap(const std::string& resourceName, CfgItem* item);
    CfgItem* FindLoadMapItem(const std::string& resourceName) const;
    // Removes the entry when it maps the name to that item.
    void EraseLoadMap(const std::string& resourceName, const CfgItem* item);

private:
    template <class Kind, class... Extra>
    CfgItem* AddItem(const std::string& name, const std::string& stamp, Extra... extra);
    void Unload(std::vector<std::unique_ptr<CfgItem>>::iterator it);

    std::vector<std::unique_ptr<CfgItem>> mItems;
    std::map<std::string, CfgItem*> mLoadMap;
    RoleModelSet* mModelSet;
};

}  // namespace tavlin
