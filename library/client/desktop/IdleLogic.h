#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "library/client/desktop/IdlePlayerInfo.h"
#include "library/common/IEventHandler.h"
#include "library/common/SeqIdCounter.h"
#include "library/common/Task.h"

namespace tavlin {

class ItemInfo;
struct IdleAnimationRsp;
struct PlayerIdleAnimationRsp;

// Keeps the dressed desktop figures moving while nothing else plays on them: asks the presence
// server for each figure's idle animations, preloads them and, every frame, starts the next one on a
// shown figure whose previous animation has ended. Owned by the desktop logic. Main thread only.
class IdleLogic : public ITask, public IEventHandler, public SeqIdCounter {
public:
    // Registers on channels 1 and 2 and schedules the idle tick every frame.
    void Start();
    void Stop();
    // Drops the figure's entry and asks for its idle animations again.
    void AddIdleAnimation(int32_t userId);
    void RemoveIdleAnimation(int32_t userId);

    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;
    // The next frame while a retry waits, a start holds or a shown figure loads or plays nothing; else
    // none: a playing animation's end comes in its sprite's update, which wakes the loop for it.
    uint32_t FramesUntilWork() override;
    void Handle(Event* event) override;

    // The first entry of the user, or null.
    IdlePlayerInfo* Find(int32_t userId);

private:
    void OnNetIdleAnimation(const IdleAnimationRsp* rsp);
    void OnNetPlayIdleAnimation(const PlayerIdleAnimationRsp* rsp, const int32_t* seqId, const int32_t* result);
    void OnPlayerPreloadDone(const std::vector<int32_t>* ids, const int32_t* userId);
    void OnPlayerPreloadFailed(const std::vector<int32_t>* ids, const int32_t* userId);
    void OnGetInterpropIdleId(int32_t userId, int32_t* answer);
    // Appends the entry made from the reply and preloads each of its pending ids on its own.
    void AddEntry(int32_t userId, const ItemInfo& basic, const std::vector<ItemInfo>& extras);
    static void Preload(int32_t userId, int32_t id);
    void IdleTask(IdlePlayerInfo& info, uint32_t now);

    std::list<IdlePlayerInfo> mIdlePlayerInfos;
    int32_t mTaskId = 0;
};

}  // namespace tavlin
