#pragma once

#include <string>
#include <vector>

namespace tavlin {

class CfgItemManager;
class ConfigContent;
class ResourceNode;
class RoleModelSet;

// One item of a figure, described by one configuration resource. The item loader registers every
// resource the configuration names as pending in the item; each arrival goes to OnLoaded, which
// ends the pending entry and lets the kind take the resource over; when nothing is pending any more
// the kind's OnAllLoaded runs. Owned by the manager. Main thread only.
class CfgItem {
public:
    CfgItem(std::string name, std::string stamp, RoleModelSet* modelSet);
    // Erases the names still pending from the manager's load map.
    virtual ~CfgItem();
    CfgItem(const CfgItem&) = delete;
    CfgItem& operator=(const CfgItem&) = delete;

    virtual bool IsLoading() const { return !mPending.empty(); }
    virtual void AddLoad(const std::string& typeWord, const std::string& name);
    virtual void AddLoading(const std::string& typeWord, const std::vector<std::string>& names);
    // False when the item did not wait for the resource.
    virtual bool OnLoaded(ResourceNode* node);
    // The resource will not come: its pending entries end without a payload; false when the item
    // did not wait for it.
    virtual bool OnFailed(const std::string& name);
    // Whether the resource name belongs to the item.
    virtual bool Matches(const std::string& name) const = 0;
    virtual void ReadContent(const ConfigContent& content) = 0;
    // Takes the item's models out of the model set.
    virtual void Unload() = 0;
    virtual void GetBoneNames(std::vector<std::string>& /*names*/) const {}
    virtual void GetMeshNames(std::vector<std::string>& /*names*/) const {}
    virtual void GetAnimationNames(std::vector<std::string>& /*names*/) const {}
    virtual void GetCameraNames(std::vector<std::string>& /*names*/) const {}
    virtual void SetManager(CfgItemManager* manager) { mManager = manager; }

    const std::string& GetName() const { return mName; }
    const std::string& GetStamp() const { return mStamp; }
    // A configuration is read into an item once; later copies are dropped.
    bool TakeContentOnce();

protected:
    virtual void DoOnLoaded(ResourceNode* node) = 0;
    virtual void OnAllLoaded() {}

    RoleModelSet* mModelSet;
    CfgItemManager* mManager = nullptr;

private:
    // Ends the pending entries of the name; false when the item does not wait for it.
    bool EndPending(const std::string& name);

    std::string mName;
    std::string mStamp;
    std::vector<std::string> mPending;
    bool mContentRead = false;
};

}  // namespace tavlin
