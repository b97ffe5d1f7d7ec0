#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tavlin {

// The members of the chat room the member is in, by user id, the member's own id among them.
class Room {
public:
    struct PlayerInfo {
        int32_t userId = 0;
        std::string name;
    };

    int32_t GetRoomId() const { return mRoomId; }
    void SetRoomId(int32_t roomId) { mRoomId = roomId; }
    const std::string& GetName() const { return mName; }
    void SetName(const std::string& name) { mName = name; }

    // An id already there keeps its first entry.
    void AddPlayerInfo(const PlayerInfo& info);
    // Null when the id is not in the room.
    const PlayerInfo* GetPlayerInfo(int32_t userId) const;
    // An absent id is reported and changes nothing.
    void DelPlayerInfo(int32_t userId);
    // Appends every id in ascending order.
    void GetPlayerIds(std::vector<int32_t>& ids) const;
    size_t GetPlayerCount() const { return mPlayerInfos.size(); }

private:
    int32_t mRoomId = 0;
    std::string mName;
    std::map<int32_t, PlayerInfo> mPlayerInfos;
};

}  // namespace tavlin
