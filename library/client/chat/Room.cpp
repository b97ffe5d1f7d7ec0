/*
 * Keeps a room's members in a map ordered by user id.
 */
#include "library/client/chat/Room.h"

#include "library/common/Assert.h"

namespace tavlin {

void Room::AddPlayerInfo(const PlayerInfo& info) { mPlayerInfos.try_emplace(info.userId, info); }

// The pointer leads into the map and stays valid until that id is deleted or the room goes.
const Room::PlayerInfo* Room::GetPlayerInfo(int32_t userId) const {
    const auto found = mPlayerInfos.find(userId);
    return found == mPlayerInfos.end() ? nullptr : &found->second;
}

void Room::DelPlayerInfo(int32_t userId) {
    TV_ASSERT(mPlayerInfos.count(userId) != 0);
    mPlayerInfos.erase(userId);
}

void Room::GetPlayerIds(std::vector<int32_t>& ids) const {
    for (const auto& [userId, info] : mPlayerInfos) ids.push_back(userId);
}

}  // namespace tavlin
