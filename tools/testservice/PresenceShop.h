#pragma once

// The member's possessions as the stand-in presence server keeps them while it runs: the items the
// member owns (with their item ids), what the desktop figure wears, the points, and the answers to
// the purchase, outfit, transform-card, default-body and face requests built on them.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "library/client/net/ItemInfo.h"
#include "library/client/net/PresenceLinkman.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "tools/testservice/RecordServer.h"

namespace tavlin::testservice {

struct ShopScript {
    std::vector<ItemInfo> owned;   // the member's items, item ids set
    std::vector<ItemInfo> outfit;  // what the desktop figure wears
    std::map<int32_t, std::vector<ItemInfo>> cardContents;  // by the card's template id
    std::vector<ItemInfo> defaultBody;  // the figure a card or face restore goes back to
    int32_t points = 0;
    int32_t nextItemId = 5000;
    int32_t coins = 0;
    bool tellsBalance = false;  // a balance notice (coins and points) follows every purchase
};

// The shop's state, shared by the server's thread and the test. Every operation locks.
class MemberShop {
public:
    explicit MemberShop(ShopScript script) : mState(std::move(script)) {}

    ShopScript Get() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mState;
    }
    template <class F>
    auto With(F f) {
        std::lock_guard<std::mutex> lock(mMutex);
        return f(mState);
    }

private:
    mutable std::mutex mMutex;
    ShopScript mState;
};

namespace shop {

inline const ItemInfo* FindTemplate(const std::vector<ItemInfo>& items, int32_t templateId) {
    auto found = std::find_if(items.begin(), items.end(), [&](const ItemInfo& i) { return i.templateId == templateId; });
    return found != items.end() ? &*found : nullptr;
}

inline const ItemInfo* FindItemId(const std::vector<ItemInfo>& items, int32_t itemId) {
    if (itemId == 0) return nullptr;
    auto found = std::find_if(items.begin(), items.end(), [&](const ItemInfo& i) { return i.id == itemId; });
    return found != items.end() ? &*found : nullptr;
}

inline void EraseTemplate(std::vector<ItemInfo>& items, int32_t templateId) {
    std::erase_if(items, [&](const ItemInfo& i) { return i.templateId == templateId; });
}

}  // namespace shop

// Answers the cart (10049), purchase (10047: result 4 when the points are short; a balance notice
// follows a purchase when the script tells it; the garments of a suit bought come with it, priced 0 in
// the cart and free in the purchase, which maps them too; a template the member owns is neither
// charged nor given again, only mapped to the owned item), outfit (10051),
// suit-piece (10103), dress-up restore notice (10061, no answer), card content (10057), card use
// (10055), card restore (10059), default body (10045) and face restore (10062) requests from the
// shop; catalogue gives the shop's record of a template id (null when unknown). A result scripted
// with SetResult is answered instead (nothing changes); HoldReplies keeps a reply back.
void AnswerShop(RecordServer& server, std::shared_ptr<MemberShop> memberShop,
                std::function<const ItemInfo*(int32_t)> catalogue);

}  // namespace tavlin::testservice
