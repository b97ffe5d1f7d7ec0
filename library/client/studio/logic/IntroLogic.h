#pragma once

#include <cstdint>
#include <map>

#include "library/client/net/PresenceResponses.h"
#include "library/common/IEventHandler.h"
#include "library/common/SeqIdCounter.h"

namespace tavlin {

// Finds the introduction to show next to the figure in the shop and backpack tabs (of the selected
// category, or of the item tried on), asks the presence server for those it lacks, keeps every one
// received, and hands the current one to the introduction panel. Registered on channels 5, 2 and 1
// for its life. Main thread only.
class IntroLogic : public IEventHandler, public SeqIdCounter {
public:
    IntroLogic();
    ~IntroLogic() override;
    IntroLogic(const IntroLogic&) = delete;
    IntroLogic& operator=(const IntroLogic&) = delete;

    void Handle(Event* event) override;

    // The introduction of an item: the last integer of the item record.
    static int32_t GetItemIntroId(const ItemInfo& item) { return item.number5; }

    int32_t GetCurrentIntroId() const { return mCurrentIntroId; }
    // The cached record of an id, or null.
    const IntroInfo* FindCached(int32_t id) const;

private:
    void ShowIntro(int32_t id);
    void RequestIntro(int32_t id);
    void OnSelectCategoryItem(Event* event);
    void OnUIAddItemInfo(Event* event);
    void OnNetIntroInfo(Event* event);

    int32_t mCurrentIntroId = 0;
    std::map<int32_t, IntroInfo> mCache;
};

}  // namespace tavlin
