#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "library/client/resource/ResourcePreloadManager.h"
#include "library/common/IEventHandler.h"

namespace tavlin {

class ResourceManager;

// The preload of one player's items before the figure is shown: asks the presence server for the
// records it lacks (and for every interactive prop's), then fetches every file of the items and of
// their configurations, and posts channel 2 event 185 (done) or 186 (failed) for each request id
// waiting for it: the request id (int), a copy of the item ids (std::vector<int32_t>) and the player
// id (int) in the first, second and third payloads. Owned by the desktop figures. Main thread only.
class PlayerResPreloader : public IResourcePreloadManagerListener, public IEventHandler {
public:
    // manager: null for the process's resource manager.
    PlayerResPreloader(int32_t playerId, const std::vector<int32_t>& itemIds, int32_t seqId,
                       ResourceManager* manager = nullptr);
    ~PlayerResPreloader() override;

    bool IsForPlayer(int32_t playerId, const std::vector<int32_t>& itemIds) const;
    bool HasSeqId(int32_t seqId) const;
    void AddSeqId(int32_t seqId);

    void Handle(Event* event) override;
    void OnPreloadDone() override { PostVerdict(true); }
    void OnPreloadFailed() override { PostVerdict(false); }

private:
    void RequestItemInfos();
    void StartPreload();
    // The body type of the player's figure on the desktop, or 0.
    int32_t GetDesktopBodyType() const;
    void PostVerdict(bool done);

    std::unique_ptr<ResourcePreloadManager> mManager;
    int32_t mRequestSeqId = 0;
    std::vector<int32_t> mItemIds;
    std::vector<int32_t> mWaitingIds;
    int32_t mPlayerId;
    bool mStarted = false;
};

}  // namespace tavlin
