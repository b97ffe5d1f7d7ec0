/*
 * Keeps two views of the bubbles it has shown: mPlaced holds each one until it goes back to the
 * pool, while mUserBubbles holds, per user, the stack that is laid out and follows the figure. A
 * bubble pushed out of a full stack leaves mUserBubbles at once but stays in mPlaced while it
 * fades. ShowBubbleFrame enters a bubble in both; the finish event, the overall limit and
 * RemoveUserBubbles take it out through GiveBack.
 */
#include "library/client/chat/ChatBubbleWndLogic.h"

#include <algorithm>
#include <vector>

#include "library/client/chat/BubbleFrameWnd.h"
#include "library/client/desktop/PetNotifyMsgWnd.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/TextHelpers.h"
#include "library/common/UEC.h"
#include "platform/dx/Vector.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kPublicShape = 0;
constexpr int32_t kPrivateShape = 1;

int32_t BubbleGap() {
    // Read once and kept for the life of the process, whereas HeadGap reads its setting at each
    // call.
    static const int32_t gap = gSysCfg->GetInt(gClientConst.DEBUG_SEC, "ChatBubbleWndGap", 4);
    return gap;
}

int32_t HeadGap() { return gSysCfg->GetInt(gClientConst.DEBUG_SEC, "BubbleHeadGap", 20); }

int32_t ClientHeight(BubbleFrameWnd* window) {
    const win::RECT rect = window->GetClientRect();
    return rect.bottom - rect.top;
}

}  // namespace

ChatBubbleWndLogic::ChatBubbleWndLogic() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher())
        dispatcher->Register(EventType::UserInterface, this);
}

ChatBubbleWndLogic::~ChatBubbleWndLogic() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    BubbbleWndManager* manager = Helper::GetBubbleWndManager();
    // Recycled directly rather than through GiveBack, which would erase from mPlaced during this
    // loop and lay out stacks that are about to vanish.
    for (BubbleFrameWnd* bubble : mPlaced) {
        if (manager) manager->RecycleBubbleWnd(bubble);
    }
    mPlaced.clear();
    mUserBubbles.clear();
    mUserColors.clear();
}

const std::list<BubbleFrameWnd*>* ChatBubbleWndLogic::GetUserBubbles(int32_t userId) const {
    const auto found = mUserBubbles.find(userId);
    return found == mUserBubbles.end() ? nullptr : &found->second;
}

BubbleWndIndex ChatBubbleWndLogic::MakeBubbleIndex(int32_t textLength, int32_t userId, bool isPrivate) {
    BubbbleWndManager* manager = Helper::GetBubbleWndManager();
    BubbleWndIndex index;
    if (isPrivate) {
        index.shapeId = kPrivateShape;
        index.colorId = 0;
    } else {
        index.shapeId = kPublicShape;
        // The colour is picked once per user and remembered, so that later bubbles of the same
        // user match. The client's own user gets 0; private bubbles use 0 as well, without
        // entering the map.
        auto color = mUserColors.find(userId);
        if (color == mUserColors.end()) {
            const int32_t id = userId == Helper::GetUserId() || !manager ? 0 : manager->RandomColorId();
            color = mUserColors.emplace(userId, id).first;
        }
        index.colorId = static_cast<uint8_t>(color->second);
    }
    index.sizeId = static_cast<uint8_t>(manager ? manager->GetIdFromTextLength(index.shapeId, textLength) : 0);
    return index;
}

void ChatBubbleWndLogic::ShowBubbleFrame(int32_t userId, win::POINT head, const std::string& text, bool isPrivate,
                                         bool readable) {
    TV_LOG_FUNC();
    BubbbleWndManager* manager = Helper::GetBubbleWndManager();
    if (!manager) {
        TV_LOG_ERROR("manager is null ");
        return;
    }
    const win::SIZE screen = Helper::GetScreenSize();
    const std::string shown = Helper::CutText(text, kMostTextBytes);
    const int32_t textLength = static_cast<int32_t>(CountTextBytes(shown));
    while (mPlaced.size() >= kMostBubbles) GiveBack(mPlaced.front());
    BubbleFrameWnd* window = manager->GetBubbleWnd(MakeBubbleIndex(textLength, userId, isPrivate));
    if (!window) {
        TV_LOG_ERROR("no bubble for the chat line " << TV_NV(userId));
        return;
    }
    mPlaced.push_back(window);
    AddBubbleFrameWnds(userId, window);
    WndMethod::SetTopmost(window->GetSafeHwnd(), true, false);
    if (readable)
        window->SetText(shown);
    else
        window->SetPrivate(textLength);
    // Composes the picture and pushes it at alpha 0 before the window can become visible, so that
    // the fade-in starts from nothing.
    window->Redraw(0);

    const win::RECT client = window->GetClientRect();
    const int32_t w = client.right - client.left;
    const int32_t h = client.bottom - client.top;
    // The 64-bit sums keep extreme head positions from overflowing. With head.y 50, a height of 80
    // and a gap of 20, above is -50; a y larger than that tells the test below that KeepInside has
    // pushed the bubble down.
    const int64_t above = int64_t{head.y} - h - HeadGap();
    const int32_t y = WndMethod::KeepInside(above, h, 0, screen.cy);
    int64_t x = int64_t{head.x} - w / 2;
    // The own bubble pushed down by the screen's top leaves the pet notice its place beside the head.
    if (Helper::IsSelf(userId) && y > above)
        x = std::min<int64_t>(x, int64_t{head.x} + PetNotifyMsgWnd::kBesideHead.x - w);
    WndMethod::MoveTo(window->GetSafeHwnd(), WndMethod::KeepInside(x, w, 0, screen.cx), y);

    // The answer comes back through the pointer. If nothing answers, visible stays false and the
    // bubble is placed but not shown.
    bool visible = false;
    Helper::SendEvent(EventType::Logic, LEC::IsChatIsVisible, &visible);
    if (visible) window->ShowWindow(win::SW_SHOWNOACTIVATE);
    LayoutBubbles(userId);
    PlayBubbleSound(isPrivate ? "PrivateBubble.wav" : "PublicBubble.wav");
    if (!win::GetActiveWindow()) Helper::PostEvent(EventType::Logic, LEC::FlashMessage);
}

void ChatBubbleWndLogic::AddBubbleFrameWnds(int32_t userId, BubbleFrameWnd* window) {
    TV_LOG_FUNC();
    std::list<BubbleFrameWnd*>& bubbles = mUserBubbles[userId];
    bubbles.push_back(window);
    const size_t most = static_cast<size_t>(std::max(0, gClientConst.SCENE_BUBBLE_WND_NUM));
    // Dropped bubbles are just told to fade; they stay in mPlaced until they are given back. With
    // a limit of 0 or less the new bubble itself fades at once.
    while (bubbles.size() > most) {
        bubbles.front()->FadeOut();
        bubbles.pop_front();
    }
}

// Walks from the newest bubble to the oldest, adding up what lies below each one. With heights of
// 40, 60 and 50 in that order and a gap of 4, the moving lengths are 0, 44 and 108.
void ChatBubbleWndLogic::LayoutBubbles(int32_t userId) {
    const auto found = mUserBubbles.find(userId);
    if (found == mUserBubbles.end()) return;
    int32_t offset = 0;
    for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) {
        (*it)->SetMovingLength(offset);
        offset += ClientHeight(*it) + BubbleGap();
    }
}

void ChatBubbleWndLogic::RemoveUserBubbles(int32_t userId) {
    const auto found = mUserBubbles.find(userId);
    if (found == mUserBubbles.end()) return;
    // Moved out first: GiveBack would otherwise erase from the list being walked and lay the stack
    // out again after each bubble. Bubbles already pushed out of the stack are not in it and
    // finish on their own.
    const std::list<BubbleFrameWnd*> bubbles = std::move(found->second);
    found->second.clear();
    for (BubbleFrameWnd* bubble : bubbles) GiveBack(bubble);
}

// Being in mPlaced is the condition for going back, so a second call for the same bubble does
// nothing. A bubble sits in one stack at most, hence the break. The rest of that stack is laid out
// again before the window returns to the pool.
void ChatBubbleWndLogic::GiveBack(BubbleFrameWnd* window) {
    const auto placed = std::find(mPlaced.begin(), mPlaced.end(), window);
    if (placed == mPlaced.end()) return;
    mPlaced.erase(placed);
    for (auto& [userId, bubbles] : mUserBubbles) {
        const auto found = std::find(bubbles.begin(), bubbles.end(), window);
        if (found == bubbles.end()) continue;
        bubbles.erase(found);
        LayoutBubbles(userId);
        break;
    }
    if (BubbbleWndManager* manager = Helper::GetBubbleWndManager()) manager->RecycleBubbleWnd(window);
}

void ChatBubbleWndLogic::OnUIMovementStateFinish(Event* event) {
    BubbleFrameWnd* window = nullptr;
    if (BubbleFrameWnd** held = event->GetUserData().Get<BubbleFrameWnd*>()) window = *held;
    if (!window) {
        TV_LOG_ERROR("window is null ");
        return;
    }
    // Another owner's bubble (a figure's behaviour text) goes back through that owner.
    GiveBack(window);
}

void ChatBubbleWndLogic::OnUISceneSpriteViewCenterChange(Event* event) {
    SceneSprite** sprite = event->GetUserData().Get<SceneSprite*>();
    if (!sprite || !*sprite) {
        TV_LOG_ERROR("sprite " << "is null ");
        return;
    }
    // The sprite sends its position second and its move third.
    dx::D3DXVECTOR2** position = event->GetPayload2().Get<dx::D3DXVECTOR2*>();
    if (!position || !*position) {
        TV_LOG_ERROR("pos " << "is null ");
        return;
    }
    dx::D3DXVECTOR2** offset = event->GetPayload3().Get<dx::D3DXVECTOR2*>();
    if (!offset || !*offset) {
        TV_LOG_ERROR("offset " << "is null ");
        return;
    }
    const auto found = mUserBubbles.find((*sprite)->mId);
    if (found == mUserBubbles.end()) return;
    // The cast drops fractions toward zero: a move of -3.7 shifts the bubbles by -3.
    const int32_t dx = static_cast<int32_t>((*offset)->x);
    const int32_t dy = static_cast<int32_t>((*offset)->y);
    for (BubbleFrameWnd* bubble : found->second) {
        const win::POINT at = bubble->GetPosition();
        bubble->MoveTo(win::POINT{at.x + dx, at.y + dy});
    }
}

// Reaches just the stacks: a bubble already pushed out of one is neither shown nor hidden.
// SW_SHOWNOACTIVATE leaves the focus where it is.
void ChatBubbleWndLogic::ShowAll(bool shown) {
    for (auto& [userId, bubbles] : mUserBubbles) {
        for (BubbleFrameWnd* bubble : bubbles) bubble->ShowWindow(shown ? win::SW_SHOWNOACTIVATE : win::SW_HIDE);
    }
}

void ChatBubbleWndLogic::Handle(Event* event) {
    if (event->GetType() != EventType::UserInterface) return;
    switch (event->GetCode()) {
    case UEC::MovementStateFinish:
        TV_LOG_EVENT_BEGIN(UEC::MovementStateFinish);
        OnUIMovementStateFinish(event);
        TV_LOG_EVENT_END(UEC::MovementStateFinish);
        break;
    case UEC::SceneSpriteViewCenterChange: OnUISceneSpriteViewCenterChange(event); break;
    case UEC::ShowDesktop:
        TV_LOG_EVENT_BEGIN(UEC::ShowDesktop);
        ShowAll(true);
        TV_LOG_EVENT_END(UEC::ShowDesktop);
        break;
    case UEC::HideDesktop:
        TV_LOG_EVENT_BEGIN(UEC::HideDesktop);
        ShowAll(false);
        TV_LOG_EVENT_END(UEC::HideDesktop);
        break;
    default: break;
    }
}

}  // namespace tavlin
