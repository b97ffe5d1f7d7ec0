/*
 * Runs one preload as a chain of requests and answers. Start asks for the pending items; each
 * answer comes to OnResourceLoaded, which marks the file and, for a configuration, has Expand add
 * and request the files it lists. The preload ends when an answer leaves nothing pending, or
 * through Fail.
 */
#include "library/client/resource/ResourcePreloadManager.h"

#include <vector>

#include "library/client/resource/ConfigContent.h"
#include "library/client/resource/PreloadRegistry.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/resource/ResourceNode.h"
#include "library/common/Assert.h"
#include "library/common/IniConfig.h"
#include "library/common/Logger.h"

namespace tavlin {

// Requests carry this object as a bare pointer, so it must be detached before it goes.
ResourcePreloadManager::~ResourcePreloadManager() { mManager.DetachListener(this); }

void ResourcePreloadManager::AddItem(const ItemInfo& record, std::optional<int32_t> bodyType) {
    mItems.AddFromItemInfo(record, bodyType);
}

void ResourcePreloadManager::Start() {
    if (mItems.GetPending().empty()) {
        mOwner.OnPreloadDone();
        return;
    }
    // The loads answer on later ticks, so the list does not change while it is walked.
    for (const PreloadItems::PreloadItem& item : mItems.GetPending()) {
        const int32_t type = item.item.GetItemType();
        if (type == 0) continue;
        if (type == 9) {
            mManager.PreloadModel2d(item.fileName, item.checksum, item.dateStamp, this);
        } else {
            mManager.LoadConfig(item.fileName, item.checksum, item.dateStamp, this);
        }
    }
}

void ResourcePreloadManager::OnResourceLoaded(ResourceNode* node) {
    const std::string name = node->GetName();
    // A second arrival of the same configuration is just marked, so two configurations that list
    // each other do not expand forever.
    if (node->GetConfigContent() && mExpanded.insert(name).second) {
        // The listed files are requested with the date stamp of the configuration that lists them.
        const std::string dateStamp = mItems.GetDate(name);
        mItems.SetLoaded(name);
        Expand(*node, dateStamp);
    } else {
        mItems.SetLoaded(name);
    }
    mManager.Recycle(node);
    // Fail clears the list too, so without mFailed a preload that failed in Expand would also be
    // reported as done.
    if (mFailed || !mItems.GetPending().empty()) return;
    mItems.Clear();
    mOwner.OnPreloadDone();
}

void ResourcePreloadManager::Expand(const ResourceNode& node, const std::string& dateStamp) {
    const IniConfig* store = node.GetConfigContent()->GetStore();
    if (!store) return;
    for (const PreloadWord& word : PreloadRegistry::Get()) {
        std::vector<std::string> keys;
        store->GetKeys(word.word, keys);
        for (const std::string& key : keys) {
            const std::string checksum = store->GetString(word.word, key.c_str(), "");
            mItems.AddListed(key, checksum, dateStamp);
            // A count of 1000 passes; at 1001 the preload fails before that file is requested.
            if (mItems.Count() > kMaxFiles) {
                TV_LOG_ERROR("too many files " << TV_NV(mItems.Count()));
                Fail();
                return;
            }
            (mManager.*word.entry)(key, checksum, dateStamp, this);
        }
    }
}

void ResourcePreloadManager::OnLoadedFailed(const std::string& name) {
    TV_LOG_ERROR(name);
    TV_ASSERT(0);
    Fail();
}

void ResourcePreloadManager::Fail() {
    mFailed = true;
    mManager.DetachListener(this);
    mItems.Clear();
    mOwner.OnPreloadFailed();
}

}  // namespace tavlin
