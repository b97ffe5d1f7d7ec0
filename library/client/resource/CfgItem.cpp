/*
 * Keeps track of the named resources an item waits for. AddLoad lists a name and registers the
 * item for it with the manager; OnLoaded and OnFailed take the name off both, and OnAllLoaded
 * follows once nothing is loading.
 */
#include "library/client/resource/CfgItem.h"

#include <algorithm>

#include "library/client/resource/CfgItemManager.h"
#include "library/client/resource/ResourceNode.h"

namespace tavlin {

CfgItem::CfgItem(std::string name, std::string stamp, RoleModelSet* modelSet)
    : mModelSet(modelSet), mName(std::move(name)), mStamp(std::move(stamp)) {}

CfgItem::~CfgItem() {
    if (!mManager) return;
    // Names still waited for are unregistered so that the manager is not left with a pointer to a
    // dead item.
    for (const std::string& name : mPending) mManager->EraseLoadMap(name, this);
}

void CfgItem::AddLoad(const std::string& /*typeWord*/, const std::string& name) {
    mPending.push_back(name);
    if (mManager) mManager->AddLoadMap(name, this);
}

void CfgItem::AddLoading(const std::string& typeWord, const std::vector<std::string>& names) {
    for (const std::string& name : names) AddLoad(typeWord, name);
}

bool CfgItem::OnLoaded(ResourceNode* node) {
    if (!EndPending(node->GetName())) return false;
    DoOnLoaded(node);
    // Asked after DoOnLoaded, so loads added there put off OnAllLoaded.
    if (!IsLoading()) OnAllLoaded();
    return true;
}

bool CfgItem::OnFailed(const std::string& name) {
    if (!EndPending(name)) return false;
    // A failure also ends the wait, so OnAllLoaded does not mean that each resource arrived.
    if (!IsLoading()) OnAllLoaded();
    return true;
}

bool CfgItem::TakeContentOnce() {
    if (mContentRead) return false;
    mContentRead = true;
    return true;
}

bool CfgItem::EndPending(const std::string& name) {
    // A name listed twice is delivered once: every entry of it ends.
    const auto removed = std::erase(mPending, name);
    if (removed == 0) return false;
    if (mManager) mManager->EraseLoadMap(name, this);
    return true;
}

}  // namespace tavlin
